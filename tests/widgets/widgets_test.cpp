/*
 * Drives a button, a list dialog and a menu with synthetic events and checks what they report. The
 * button tests build RecordingServices first, because FakeTimers works on its ticks, and then move
 * time by hand, so held-button repeats need no real waiting. A modal dialog blocks its caller, so
 * the list tests queue their keys or measurements with a zero timer beforehand, and these run
 * inside the dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "widgets/bmp_button.h"
#include "widgets/dialogs.h"
#include "widgets/local_menu.h"
#include "app_ui/qt_app.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Counts the calls of each link. The buttons hold a pointer to it through Bind, so it must live
// while events are sent.
struct Links {
  int clicks = 0;
  int repeats = 0;
  int32_t Click(std::intptr_t) { return ++clicks; }
  int32_t Repeat(std::intptr_t) { return ++repeats; }
};

TEST(BMPButton, RepeatsWhileHeldAndClicksOnlyOnAReleaseInside) {
  test::RecordingServices rec;
  test::FakeTimers timers(rec.ticks);
  QImage bitmap(16, 16, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  BMPButton button(nullptr, bitmap);
  button.resize(40, 30);
  button.show();
  Links links;
  button.SetClickLink(CallbackLink::Bind<Links, &Links::Click>(&links));
  button.SetRepeatLink(CallbackLink::Bind<Links, &Links::Repeat>(&links));

  QTest::mousePress(&button, Qt::LeftButton, {}, {20, 15});
  timers.Advance(1000);
  EXPECT_EQ(links.repeats, 3);  // at 300, 600 and 900 ms
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {20, 15});
  EXPECT_EQ(links.clicks, 1);
  timers.Advance(1000);
  EXPECT_EQ(links.repeats, 3);  // released: no more repeats

  // The button is 40 wide, so a release at x = 80 falls outside it and the count of clicks stays
  // at 1.
  QTest::mousePress(&button, Qt::LeftButton, {}, {20, 15});
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {80, 15});
  EXPECT_EQ(links.clicks, 1);
}

TEST(BMPButton, TheClickLinkAlsoRepeatsWhenNoRepeatLinkIsSet) {
  test::RecordingServices rec;
  test::FakeTimers timers(rec.ticks);
  BMPButton button(nullptr, QImage());
  button.resize(40, 30);
  Links links;
  button.SetClickLink(CallbackLink::Bind<Links, &Links::Click>(&links));
  QTest::mousePress(&button, Qt::LeftButton, {}, {20, 15});
  // 700 ms covers the repeats at 300 and 600 ms; the release inside then adds the third call.
  timers.Advance(700);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {20, 15});
  EXPECT_EQ(links.clicks, 3);  // two repeats and the click
}

TEST(ListDialog, HasItsGeometryAndAnswersByKey) {
  class ListDialog dialog(nullptr, "Players", 16, 350);
  for (const char* line : {"Anand", "Carlsen", "Kasparov"}) dialog.AddLine(line);
  const int lineHeight = dialog.List().fontMetrics().height();
  EXPECT_EQ(dialog.List().geometry(), QRect(28, 26, 350, 16 * lineHeight));
  // The width is the 350 of the list plus 58 of margins.
  EXPECT_EQ(dialog.size(), QSize(408, 16 * lineHeight + 4 * 30 + 52));
  // g is 56, the equal gap beside and between the buttons: OK starts at 56, Cancel at 232 and ends
  // at 352, which leaves 56 again.
  const int g = (408 - 240) / 3;
  EXPECT_EQ(dialog.OkButton().geometry(), QRect(g, dialog.height() - 60, 120, 30));
  EXPECT_EQ(dialog.CancelButton().geometry(), QRect(2 * g + 120, dialog.height() - 60, 120, 30));
  EXPECT_EQ(dialog.SelectedLine(), 0);

  QTimer::singleShot(0, [&] {
    QTest::keyClick(&dialog.List(), Qt::Key_Down);
    QTest::keyClick(&dialog.List(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.SelectedLine(), 1);

  const std::vector<std::string> lines{"a", "b"};
  QTimer::singleShot(0, [] {
    if (auto* d = QApplication::activeModalWidget()) QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(RunListChoice(nullptr, "Players", lines), -1);
}

// A line longer than the list's 350 pixels (a database's full path in the pick list)
// widens the list and the dialog, so that the line shows whole; short lines keep 350.
TEST(ListDialog, WidensToItsLongestLine) {
  const std::string path = "/home/someone/chess/databases/correspondence/2019/club championship games.tqh";
  for (const bool longLine : {false, true}) {
    int listWidth = 0, needed = 0, dialogWidth = 0;
    // The sizes are taken while the dialog is up, since RunListChoice hands back only the choice;
    // reject then lets it return.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<class ListDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      listWidth = d->List().width();
      needed = d->List().sizeHintForColumn(0) + 2 * d->List().frameWidth();
      dialogWidth = d->width();
      d->reject();
    });
    RunListChoice(nullptr, "Pick list", {"/tmp/a.tqh", longLine ? path : "/tmp/b.tqh"});
    // Demands exactly 350 for the short lines and any other width for the long one.
    EXPECT_EQ(listWidth == 350, !longLine) << listWidth;
    EXPECT_GE(listWidth, needed) << longLine;
    EXPECT_EQ(dialogWidth, listWidth + 58) << longLine;
  }
}

TEST(LocalMenu, KeepsTheLastChosenId) {
  LocalMenu menu;
  QAction* first = menu.AddItem(4, "~Save");
  QAction* second = menu.AddItem(9, "Delete");
  EXPECT_EQ(first->text(), "&Save");
  // No item has been triggered yet, so the id is 0.
  EXPECT_EQ(menu.SelectedId(), 0);
  second->trigger();
  EXPECT_EQ(menu.SelectedId(), 9);
  first->trigger();
  EXPECT_EQ(menu.SelectedId(), 4);
}

}  // namespace
}  // namespace zh
