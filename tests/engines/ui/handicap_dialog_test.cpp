// The handicap dialog offscreen: the ten presets, the stored record behind preset 10,
// the strength slider's range and the tolerance text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QtTest/QTest>

#include "engines/ui/handicap_dialog.h"
#include "support/recording_services.h"
#include "engines/ui/engine_dialog_test.h"

namespace zh::test {
namespace {

using D = ModalDialogHAND_OPT;

// No engine is loaded here, so the plain test base is enough. The recording services are built
// before the constructor body starts the application, and both exist before a test makes its
// dialog.
class HandicapDialog : public ::testing::Test {
 protected:
  HandicapDialog() { EngineDialogApp(); }
  RecordingServices services;
};

// A record with every control away from the defaults.
HandicapRecord Stored() {
  HandicapRecord r;
  r.PlayStrength = 1800;
  r.EvalRange = 12;
  r.KingAttack = 10;
  r.KingDefence = 20;
  r.TakeRate = 80;
  r.PlayDir1 = 90;
  r.PlayDir2 = 5;
  // Bits 3 and 4, together 24, stand for piece boxes 3 and 4; bit 0 stays clear so that a test can
  // add it.
  r.Pieces = 8 | 16;
  r.PiecePlay = 40;
  // A value other than 0 makes it visible that GetHandicap returns 0 here whatever was stored.
  r.FunScheme = 1;
  return r;
}

// Presets 1 to 6 replace all nine values, so nothing of the stored record may show through. Preset
// 10 gives all nine back unchanged.
TEST_F(HandicapDialog, PresetsGiveTheirTable) {
  // strength, EvalRange, KingAttack, KingDefence, TakeRate, PlayDir1, PlayDir2, Pieces, PiecePlay
  struct Row {
    int preset;
    std::array<int16_t, 9> values;
  };
  const Row rows[] = {
      {1, {1600, 5, 100, 50, 50, 50, 50, 0, 50}},  {2, {1600, 5, 50, 50, 50, 100, 50, 32, 70}},
      {3, {1600, 5, 50, 100, 50, 30, 50, 32, 30}}, {4, {1600, 25, 100, 50, 30, 50, 50, 32, 70}},
      {5, {1600, 5, 70, 50, 30, 80, 50, 32, 70}},  {6, {1600, 5, 50, 50, 100, 50, 50, 32, 60}},
      // Presets 7 to 9 keep the other controls of the stored record.
      {7, {1400, 50, 10, 20, 80, 90, 5, 1, 60}},   {8, {1300, 10, 10, 20, 80, 90, 5, 1, 70}},
      {9, {1300, 10, 10, 20, 80, 90, 5, 33, 100}}, {10, {1800, 12, 10, 20, 80, 90, 5, 24, 40}},
  };
  for (const Row& row : rows) {
    // Each preset gets a dialog of its own; otherwise the record stored by one choice would reach
    // the rows that keep values.
    D dialog(nullptr, nullptr);
    dialog.SetHandicap(Stored());
    dialog.ChoosePreset(row.preset);
    HandicapRecord r;
    dialog.GetHandicap(r);
    const std::array<int16_t, 9> got = {r.PlayStrength, r.EvalRange, r.KingAttack, r.KingDefence, r.TakeRate,
                                        r.PlayDir1,     r.PlayDir2,  r.Pieces,     r.PiecePlay};
    EXPECT_EQ(got, row.values) << "preset " << row.preset;
    EXPECT_EQ(r.FunScheme, 0) << row.preset;
    // Presets count from 1 and list rows from 0.
    EXPECT_EQ(dialog.PresetList()->currentRow(), row.preset - 1);
  }
}

TEST_F(HandicapDialog, PresetTenShowsTheRecordStoredBeforeTheLastPreset) {
  // The dialog reads this number when it is built, which selects row 2 for preset 3, and writes it
  // back as soon as another preset is chosen.
  int16_t last = 3;
  D dialog(nullptr, &last);
  EXPECT_EQ(dialog.PresetList()->currentRow(), 2);
  dialog.SetHandicap(Stored());
  dialog.PieceBox(0)->setChecked(true);  // the user's own change is stored by the next preset
  // Driven as the user does: a click on the list's entry.
  QListWidget* list = dialog.PresetList();
  // The list is shown first so that its entries are laid out. Their rectangles are in viewport
  // coordinates, so the click goes to the viewport and not to the list.
  dialog.show();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(last, 1);
  // Both values belong to preset 1: a king attack of 100 and no pieces, which clears the box
  // checked above.
  EXPECT_EQ(dialog.SliderAt(D::kKingAttack)->value(), 100);
  EXPECT_FALSE(dialog.PieceBox(0)->isChecked());
  dialog.ChoosePreset(10);
  EXPECT_EQ(last, 10);
  HandicapRecord r;
  dialog.GetHandicap(r);
  HandicapRecord expected = Stored();
  // The box the user checked adds bit 0 to the stored 24, giving 25.
  expected.Pieces = 1 | 8 | 16;
  expected.FunScheme = 0;
  EXPECT_EQ(r, expected);
  EXPECT_TRUE(dialog.PieceBox(0)->isChecked());
  EXPECT_TRUE(dialog.PieceBox(3)->isChecked());
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(HandicapDialog, StrengthRangeFollowsTheBaseAndToleranceReadsInPawns) {
  // The ranges are 1300 to 2100 and 900 to 1700. A strength of 1600 lies in both, so the slider
  // does not clamp it.
  for (int16_t base : {2400, 2000}) {
    D dialog(nullptr, nullptr);
    HandicapRecord r;
    r.BaseStrength = base;
    r.PlayStrength = 1600;
    dialog.SetHandicap(r);
    EXPECT_EQ(dialog.SliderAt(D::kStrength)->minimum(), base - 1100);
    EXPECT_EQ(dialog.SliderAt(D::kStrength)->maximum(), base - 300);
    EXPECT_EQ(dialog.StrengthLimit(0)->text(), QString::number(base - 1100));
    EXPECT_EQ(dialog.StrengthLimit(1)->text(), QString::number(base - 300));
    EXPECT_EQ(dialog.StrengthText()->text(), "1600");
    // The tolerance was not set in this record, so its default of 5 is shown, in tenths.
    EXPECT_EQ(dialog.EvalRangeText()->text(), "0.5");
  }
  D dialog(nullptr, nullptr);
  // Moving to 25 first makes the later 0 a real change, so the text is updated; it keeps its
  // decimal as \"0.0\".
  dialog.SliderAt(D::kEvalRange)->setValue(25);
  EXPECT_EQ(dialog.EvalRangeText()->text(), "2.5");
  dialog.SliderAt(D::kEvalRange)->setValue(0);
  EXPECT_EQ(dialog.EvalRangeText()->text(), "0.0");
}

}  // namespace
}  // namespace zh::test
