/*
 * Tests the Qt implementation of the program's services: message boxes, list dialog, settings,
 * clock, event pump and wait state. Constructing the service object installs it, so calls through
 * the free functions reach it until it is destroyed. Tests of blocking boxes queue their answer
 * first and then open the box, whose own event loop delivers that answer. The wait tests send
 * input directly to widgets and count what gets through.
 */
#include "app/ui/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string_view>

#include "app/ui/feedback_dialog.h"

#include "core/careful_question.h"
#include "core/info_box.h"
#include "shell/message_ids.h"
#include "widgets/dialogs.h"

#include "qt_app.h"

namespace zh {
namespace {

// Only two ids have a text here; the rest give the no-text marker, so a test can tell a found
// message from a missing one.
struct FixedTexts : TextService {
  std::string GetMessageText(int id) override {
    if (id == msg::M_PROBABLY_NOT_ENOUGH_SPACE) return "Not enough space. Copy anyway?";
    return id == 23 ? "KQNBRP.x+" : std::string(kNoText);
  }
};

TEST(QtServices, InstallsItselfAndRestoresOnDestruction) {
  FixedTexts texts;
  AppSettings settings;
  settings.programFolder = "/opt/zh";
  {
    // The inner scope ends the service object while its texts and settings still live, so the
    // checks after it see the state that destruction restores.
    QtServices qt(&texts, &settings);
    EXPECT_EQ(&Boxes(), static_cast<MessageBoxService*>(&qt));
    EXPECT_EQ(zh::GetMessageText(23), "KQNBRP.x+");
    EXPECT_EQ(zh::GetMessageText(24), "NOTEXT");
    EXPECT_EQ(Settings().programFolder, "/opt/zh");
    uint64_t t = Clock().TicksMs();
    // Two readings may fall in the same millisecond, so equal values are allowed; the clock just
    // may not run backwards.
    EXPECT_GE(Clock().TicksMs(), t);
  }
  EXPECT_EQ(zh::GetMessageText(23), "NOTEXT");
  EXPECT_EQ(Settings().programFolder, "");
}

TEST(QtServices, BoxesAnswerWithLibraryCodes) {
  QtServices qt;
  // Each queued answer serves one box and must come before the call that opens it, because that
  // call returns only once the box is closed.
  test::AnswerNextModal("OK");
  EXPECT_EQ(qt.OkCancelBox("Proceed?"), QtServices::kOk);
  test::AnswerNextModal("Cancel");
  EXPECT_EQ(qt.OkCancelBox("Proceed?"), QtServices::kCancel);
  test::AnswerNextModal("Yes");
  EXPECT_TRUE(AskYesNo("Overwrite?"));
  test::AnswerNextModal("No");
  EXPECT_EQ(qt.YesNoBox("Overwrite?"), QtServices::kNo);
  test::AnswerNextModal("OK");
  zh::ErrorBox("boom");
}

// Runs `drive` on the next modal widget of type D that opens.
template <class D>
void DriveNextModal(std::function<void(D&)> drive) {
  // Fires inside the box's own event loop. While no modal widget of the wanted type is active it
  // queues itself again, so a box of another type is left untouched.
  QTimer::singleShot(0, [drive] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) return drive(*d);
    DriveNextModal<D>(drive);
  });
}

TEST(QtServices, BoxNamedByMessageSymbolShowsTheMessage) {
  FixedTexts texts;
  QtServices qt(&texts);
  QString shown;
  DriveNextModal<QMessageBox>([&](QMessageBox& box) {
    // The text is copied while the box is open, since the check runs after the call has returned.
    shown = box.text();
    box.button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(AskOkCancel("M_PROBABLY_NOT_ENOUGH_SPACE"));
  EXPECT_EQ(shown, "Not enough space. Copy anyway?");
  DriveNextModal<QMessageBox>([&](QMessageBox& box) {
    shown = box.text();
    box.button(QMessageBox::Ok)->click();
  });
  // A name that matches no message is not an error: it is shown as it stands.
  EXPECT_TRUE(AskOkCancel("M_NO_SUCH_SYMBOL"));
  EXPECT_EQ(shown, "M_NO_SUCH_SYMBOL");
}

// The question whose Yes loses data has No as its default button: Return keeps the
// data. The plain Yes/No question keeps Yes as its default.
TEST(QtServices, ACarefulQuestionAnswersNoOnReturn) {
  QtServices qt;
  for (const bool careful : {true, false}) {
    QString defaultButton;
    DriveNextModal<QMessageBox>([&](QMessageBox& box) {
      if (box.defaultButton()) defaultButton = box.defaultButton()->text();
      // Return is sent to the box and not to a button, so it is the default button that decides:
      // No gives false for the careful question, Yes gives true for the plain one.
      QTest::keyClick(&box, Qt::Key_Return);
    });
    const bool yes = careful ? AskYesNoDefaultNo("Empty these files?") : AskYesNo("Overwrite?");
    EXPECT_EQ(yes, !careful);
    EXPECT_EQ(defaultButton.remove('&'), careful ? "No" : "Yes");
  }
}

// Each kind of box carries its own icon: a job done as asked is told, not warned of.
TEST(QtServices, EachBoxCarriesTheIconOfItsKind) {
  QtServices qt;
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*show)(std::string_view);
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {[](std::string_view text) { zh::ErrorBox(text); }, QMessageBox::Critical},
      {[](std::string_view text) { zh::WarningBox(text); }, QMessageBox::Warning},
      {[](std::string_view text) { zh::InfoBox(text); }, QMessageBox::Information},
  };
  for (const Case& c : cases) {
    // Reset for each case, so an icon seen in the previous round cannot satisfy this one.
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QString text;
    DriveNextModal<QMessageBox>([&](QMessageBox& box) {
      shown = box.icon();
      text = box.text();
      box.button(QMessageBox::Ok)->click();
    });
    c.show("8147 new positions.");
    EXPECT_EQ(shown, c.icon);
    EXPECT_EQ(text, "8147 new positions.");
  }
}

TEST(QtServices, ListDialogAnswersTheChosenLine) {
  QtServices qt;
  const std::vector<std::string> lines{"Linares 1994", "Wijk aan Zee 2001", "Dortmund"};
  // The class keyword makes the name mean the dialog type even where a function of the same name
  // is in scope.
  DriveNextModal<class ListDialog>([](class ListDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Select tournament");
    EXPECT_EQ(d.List().count(), 3);
    EXPECT_EQ(d.SelectedLine(), 0);  // the first line starts selected
    d.List().setCurrentRow(2);
    d.accept();
  });
  // The answer is the zero-based row: the third line, Dortmund, gives 2.
  EXPECT_EQ(CurrentServices().lists->ListDialog("Select tournament", lines), 2);
  DriveNextModal<class ListDialog>([](class ListDialog& d) {
    d.List().setCurrentRow(1);
    // Row 1 is selected before rejecting, so the -1 shows that a cancelled dialog does not report
    // its selection.
    d.reject();
  });
  EXPECT_EQ(qt.ListDialog("Select player", lines), -1);
  // Nothing is queued to close a dialog here; if one opened, this call would wait for an answer.
  EXPECT_EQ(qt.ListDialog("Select player", {}), -1);  // no lines: no dialog
}

TEST(QtServices, EventPumpRunsWhatIsPendingOnce) {
  QtServices qt;
  int runs = 0;
  // A handler that posts another: one pass runs the first, not the one it posts.
  QMetaObject::invokeMethod(
      &qt, [&] {
        ++runs;
        QMetaObject::invokeMethod(&qt, [&] { ++runs; }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  Reschedule();
  EXPECT_EQ(runs, 1);
  // The handler posted during the first pass stayed in the queue and runs now. A handler that
  // keeps posting itself therefore cannot hold one pass forever.
  Reschedule();
  EXPECT_EQ(runs, 2);
}

TEST(QtServices, WaitStateNestsAndBlocksInput) {
  QtServices qt;
  QLineEdit edit;
  edit.show();
  // Sends the key press through the application object to the edit field, without needing keyboard
  // focus. The key is counted from A, so 'b' gives Key_A + 1.
  auto type = [&](char c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(&edit, &press);
  };
  {
    WaitCursor outer;
    WaitCursor inner;
    EXPECT_EQ(qt.WaitDepth(), 1);  // the core guard reports only its edges
    // A direct call adds its own level to the one held by the two guards, and needs its own
    // LeaveWait. The guards give up theirs at the closing brace.
    qt.EnterWait();
    EXPECT_EQ(qt.WaitDepth(), 2);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    type('a');
    qt.LeaveWait();
  }
  EXPECT_EQ(qt.WaitDepth(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  type('b');
  // The 'a' typed during the wait was dropped, not kept for later, so only the 'b' arrives.
  EXPECT_EQ(edit.text(), "b");
}

// During a wait the user's clicks reach a box that came up in it and the progress
// dialog's Stop, and nothing else: not a window beside them, not a modal dialog that
// was up before the wait began.
TEST(QtServices, WaitLetsClicksThroughOnlyToItsBoxesAndToStop) {
  QtServices qt;
  int stops = 0;
  FeedBackDialog progress(nullptr, 100, false, QStringLiteral("Arial"), [&] { ++stops; });
  progress.show();
  QPushButton beside(QStringLiteral("beside"));
  int besideClicks = 0;
  QObject::connect(&beside, &QPushButton::clicked, [&] { ++besideClicks; });
  beside.show();
  QDialog before;
  before.setModal(true);
  QPushButton* beforeButton = new QPushButton(QStringLiteral("before"), &before);
  int beforeClicks = 0;
  QObject::connect(beforeButton, &QPushButton::clicked, [&] { ++beforeClicks; });
  // Shown without blocking, and before the wait starts, which is what makes it a dialog the wait
  // must shut out.
  before.show();
  qt.EnterWait();
  QTest::mouseClick(beforeButton, Qt::LeftButton);
  // With this dialog hidden no modal window is up, so a refused click on the next button can be
  // put down to the wait.
  before.hide();
  QTest::mouseClick(&beside, Qt::LeftButton);
  bool boxTookClick = false;
  // Queued before the error box opens, because that call blocks until the box is answered.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
    boxTookClick = !box->isVisible();
    // If the mouse click was swallowed, the button is pressed from code so that the box closes and
    // the test can report the failure instead of hanging.
    if (!boxTookClick) box->defaultButton()->click();
  });
  qt.ErrorBox("came up in the wait");
  QTest::mouseClick(&progress.StopButton(), Qt::LeftButton);
  qt.LeaveWait();
  EXPECT_EQ(beforeClicks, 0);
  EXPECT_EQ(besideClicks, 0);
  EXPECT_TRUE(boxTookClick);
  EXPECT_EQ(stops, 1);
  // The same click now counts, which shows that the button works and that the wait alone held back
  // the earlier one.
  QTest::mouseClick(&beside, Qt::LeftButton);
  EXPECT_EQ(besideClicks, 1);
}

}  // namespace
}  // namespace zh
