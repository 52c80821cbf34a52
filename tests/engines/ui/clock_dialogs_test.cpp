// The clock dialogs offscreen: fields filled from a record, presets, reading back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include "engines/ui/clock_dialogs.h"
#include "engines/ui/engine_dialog_test.h"
#include "engines/ui/handicap_dialog.h"

namespace zh {
namespace {

// The labels of the dialog that show a picture, by the picture's width.
std::vector<int> PictureWidths(const QDialog& dialog) {
  std::vector<int> widths;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->pixmap().isNull()) widths.push_back(label->pixmap().width());
  return widths;
}

// The handicap dialog shows bitmap 5 of the library, both clock dialogs bitmap 10.
TEST(ClockDialogs, TheDialogsShowTheirPictures) {
  test::EngineDialogApp();
  std::vector<int> asked;
  // Each picture is as wide as 100 + its index, so the label tells which one it shows.
  ModalWithPalette::SetPictureSource([&asked](int index) {
    asked.push_back(index);
    QImage picture(100 + index, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture;
  });
  {
    int16_t preset = 0;
    ModalDialogHAND_OPT handicap(nullptr, &preset);
    EXPECT_EQ(PictureWidths(handicap), std::vector<int>{105});
    ModalDialogTOURN_CLOCK tournament;
    EXPECT_EQ(PictureWidths(tournament), std::vector<int>{110});
    ModalDialogBLITZ_CLOCK blitz;
    EXPECT_EQ(PictureWidths(blitz), std::vector<int>{110});
  }
  ModalWithPalette::SetPictureSource({});
  EXPECT_EQ(asked, (std::vector<int>{5, 10, 10}));
}

TEST(ClockDialogs, TournamentShowsAndReadsBack) {
  test::EngineDialogApp();
  ModalDialogTOURN_CLOCK dialog;
  const ClockPeriods periods{TimePeriod{720000, 0, 40, 1}, TimePeriod{360000, 0, 20, 1}, TimePeriod{180000, 0, 1000, 0}};
  dialog.SetTimeControl(periods);
  const int shown[8] = {2, 0, 40, 1, 0, 20, 0, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dialog.Field(i)->value(), shown[i]) << i;
  ClockPeriods back{};
  dialog.GetTimeControl(back);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].Time, periods[i].Time);
    EXPECT_EQ(back[i].Moves, periods[i].Moves);
    EXPECT_EQ(back[i].ControlType, periods[i].ControlType);
  }
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST(ClockDialogs, BlitzPresetsOnlySetTheFields) {
  test::EngineDialogApp();
  ModalDialogBLITZ_CLOCK dialog;
  ClockPeriods periods{TimePeriod{720000, 0, 40, 1}, TimePeriod{}, TimePeriod{}};
  dialog.SetTimeControl(periods);
  EXPECT_EQ(dialog.Field(0)->value(), 4);
  EXPECT_EQ(dialog.Field(1)->value(), 2);
  dialog.Field(2)->setValue(7);
  QTest::mouseClick(dialog.Preset(6), Qt::LeftButton);
  EXPECT_EQ(dialog.Field(0)->value(), 2);
  EXPECT_EQ(dialog.Field(1)->value(), 12);
  EXPECT_EQ(dialog.Field(2)->value(), 0);
  EXPECT_EQ(periods[0].ControlType, 1);  // unchanged until read back
  QTest::mouseClick(dialog.Preset(2), Qt::LeftButton);
  dialog.GetTimeControl(periods);
  EXPECT_EQ(periods[0].Time, 60000);
  EXPECT_EQ(periods[0].ControlType, 0);
  EXPECT_EQ(periods[1].ControlType, 5);
}

}  // namespace
}  // namespace zh
