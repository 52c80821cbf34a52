// The adjudication question offscreen: preselection by outlook, OK and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include "engines/ui/adjudication_dialog.h"
#include "engines/ui/engine_dialog_test.h"

namespace zh {
namespace {

TEST(ModalADJUD, PreselectsByOutlook) {
  test::EngineDialogApp();
  ModalADJUD dialog("Adjudication", "Which result?");
  EXPECT_EQ(dialog.windowTitle(), "Adjudication");
  // Outlooks 0 to 3 each have their own radio; a value outside them, such as 7, gets the same
  // radio as outlook 1.
  const std::pair<int, int> cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 4}, {7, 2}};
  for (const auto& [outlook, radio] : cases) {
    dialog.Preselect(outlook);
    EXPECT_EQ(dialog.CheckedId(), radio) << outlook;
  }
}

// Runs the asker while a queued call picks a radio and presses a button.
int AskAndAnswer(int outlook, int32_t& code, int radio, QDialogButtonBox::StandardButton button,
                 int* preselected = nullptr) {
  test::EngineDialogApp();
  DialogAdjudicationAsker asker("Adjudication", "Which result?");
  // Queued before Ask blocks, so it runs inside the dialog's own event loop. The references stay
  // valid because Ask returns before this function's locals go.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<ModalADJUD*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (preselected) *preselected = dialog->CheckedId();
    // Radio 0 leaves the preselection as it is.
    if (radio) dialog->Radio(radio)->click();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
  });
  return asker.Ask(outlook, code);
}

TEST(ModalADJUD, OkStoresTheCodeOfTheCheckedRadio) {
  // Radio numbers and stored codes differ: radio 1 stores 2 and radio 3 stores 0. The code equals
  // the outlook that preselects that radio.
  const std::pair<int, int32_t> cases[] = {{1, 2}, {2, 1}, {3, 0}, {4, 3}};
  for (const auto& [radio, expected] : cases) {
    // 99 is no radio's code, so a match proves that OK wrote the value.
    int32_t code = 99;
    EXPECT_EQ(AskAndAnswer(1, code, radio, QDialogButtonBox::Ok), 1);
    EXPECT_EQ(code, expected) << radio;
  }
  // OK on the preselection: outlook 2 answers white's win.
  int32_t code = 99;
  int preselected = 0;
  EXPECT_EQ(AskAndAnswer(2, code, 0, QDialogButtonBox::Ok, &preselected), 1);
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(code, 2);
}

TEST(ModalADJUD, CancelChangesNothing) {
  int32_t code = 3;
  // Radio 3 would store 0, so a code still at 3 shows that nothing was written.
  EXPECT_EQ(AskAndAnswer(0, code, 3, QDialogButtonBox::Cancel), 0);
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace zh
