// What the shell asks of the running game window: status lines, the titled box of
// long jobs and the new texts after a language change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <fstream>

#include "app/ui/board_colors_dialog.h"
#include "app/ui/language_dialog.h"
#include "app/ui/sys_info_dialog.h"
#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "core/services.h"
#include "engines/engine_table.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

// One run of the program from its start-up; `act` works on its game window.
// `adjust` changes the start options first.
void WithGameWindow(const std::function<void(GameWindow&)>& act,
                    const std::function<void(AppStartOptions&)>& adjust = {}) {
  // The order matters: the options keep pointers and references into `services`, and the folder
  // must exist before they are built from it. Destruction runs backwards, so XDG_CONFIG_HOME gets
  // its old value last.
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions options = StartOptions(config, services, QSize(1024, 768));
  if (adjust) adjust(options);
  // `act` runs where the event loop would, inside ZelkoApp::Main. A failing ASSERT leaves only the
  // lambda, so the frame is still closed and the factories are taken out again.
  RunProgramOnce(options, [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_TRUE(window);
    act(*window);
  });
}

// The ampersand that marks the shortcut letter is dropped, so "&Language..." compares as
// "Language...". A missing action gives an empty text, which fails the comparison instead of
// crashing.
QString ItemText(GameWindow& window, int id) {
  QAction* action = window.MenuAction(id);
  return action ? action->text().remove('&') : QString();
}

// The handler has to be in place before the command is sent, because a modal dialog holds up its
// caller until it is closed. The reference cast throws if some other dialog appears.
void ChooseLanguageInDialog(GameWindow& window, int language) {
  OnNextModal([language](QWidget& modal) {
    auto& dialog = dynamic_cast<ModalDialogLANG&>(modal);
    dialog.SelectLanguage(language);
    dialog.accept();
  });
  window.OnMenuCommand(76);
}

TEST(ShellSlots, TheProgramRunsWithItsOwnFontAndGivesTheOldOneBack) {
  const QFont before = QApplication::font();
  WithGameWindow([](GameWindow&) {
    EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
  });
  // RunProgramOnce has destroyed the app by now, so this compares the font left behind with the
  // one from before the start.
  EXPECT_EQ(QApplication::font(), before);
}

TEST(ShellSlots, StatusLinesReachTheMessageLineAndAnEmptyOneClearsIt) {
  WithGameWindow([&](GameWindow& w) {
    ShowStatusMessage("B20 Sicilian Defence");
    EXPECT_EQ(w.MessageLine(), "B20 Sicilian Defence");
    ShowStatusMessage("Copied: 12 games");
    EXPECT_EQ(w.MessageLine(), "Copied: 12 games");
    ShowStatusMessage("");
    EXPECT_EQ(w.MessageLine(), "");
  });
}

TEST(ShellSlots, ALongJobShowsTheTitledBoxAndGivesBackTheBoxItReplaced) {
  WithGameWindow([&](GameWindow& w) {
    ASSERT_EQ(w.CurrentTouchBox(), &w.MainTouchBox());
    ASSERT_TRUE(BeginProcess("Mate search"));
    EXPECT_EQ(w.CurrentTouchBox(), &w.Titled());
    EXPECT_TRUE(w.Titled().isVisible());
    EXPECT_FALSE(w.MainTouchBox().isVisible());
    EXPECT_EQ(w.Titled().Title().Text().toStdString(), "Mate search");
    EndProcess();
    EXPECT_EQ(w.CurrentTouchBox(), &w.MainTouchBox());
    EXPECT_TRUE(w.MainTouchBox().isVisible());
    EXPECT_FALSE(w.Titled().isVisible());

    // In serious mode the job hands back the serious box, not the main one.
    w.SetSeriousMode(true);
    // The same round as above, but started from the serious box: a job that always went back to
    // the main box would pass the first part and fail here.
    ASSERT_EQ(w.CurrentTouchBox(), &w.SeriousTouchBox());
    ASSERT_TRUE(BeginProcess("Copy"));
    EXPECT_EQ(w.CurrentTouchBox(), &w.Titled());
    EndProcess();
    EXPECT_EQ(w.CurrentTouchBox(), &w.SeriousTouchBox());
    EXPECT_TRUE(w.SeriousTouchBox().isVisible());
    w.SetSeriousMode(false);

    // A touch box rebuilt while the job runs is the one that comes back.
    ASSERT_TRUE(BeginProcess("Copy"));
    // The expectations below ask for MainTouchBox() afresh, so they compare with the box as it is
    // after the rebuild and not with a pointer taken before the job.
    w.RebuildTouchBox();
    EndProcess();
    EXPECT_EQ(w.CurrentTouchBox(), &w.MainTouchBox());
    EXPECT_TRUE(w.MainTouchBox().isVisible());
  });
}

TEST(ShellSlots, TheLanguageDialogChangesMenusAndTouchBitmapsAtOnce) {
  WithGameWindow([&](GameWindow& w) {
    EXPECT_EQ(ItemText(w, 76), "Language...");
    TouchBox& box = w.MainTouchBox();
    const QImage before = box.grab().toImage();
    // A cell painted over: only loading the bitmaps again brings it back.
    int cell = -1;
    // Takes the first cell whose id is not negative; ids of -1, -1, 5 would give 5. With no such
    // cell the value stays -1 and the next check stops the test.
    for (int i = 0; i < box.Count() && cell < 0; ++i) cell = box.Cell(i).Id();
    ASSERT_GE(cell, 0);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(box.ReplaceBitmaps(cell, red, red, red));
    // Shows that the red cell is really visible. Without this, the later comparison with `before`
    // would also pass if no bitmap had been loaded again.
    ASSERT_NE(box.grab().toImage(), before);

    ChooseLanguageInDialog(w, 1);
    EXPECT_EQ(ItemText(w, 76), "Sprache...");
    EXPECT_EQ(w.MainTouchBox().grab().toImage(), before);

    ChooseLanguageInDialog(w, 0);
    EXPECT_EQ(ItemText(w, 76), "Language...");
  });
}

// MemTotal of /proc/meminfo, in KB.
int64_t MemTotalKb() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  // Stays -1 if the file cannot be opened or has no MemTotal line, since reading from a failed
  // stream leaves the number alone. A line "MemTotal: 16384 kB" gives 16384; the unit is not read.
  int64_t kb = -1;
  while (in >> key && key != "MemTotal:") in.ignore(1 << 10, '\n');
  in >> kb;
  return kb;
}

// Dropping the fixed 524288 KB of StartOptions lets the dialog's figure be compared with
// /proc/meminfo.
TEST(ShellSlots, SystemInformationOpensFilledWithMemoryAndHash) {
  // The memory is the machine's own.
  const auto machineMemory = [](AppStartOptions& options) { options.physicalMemoryKb.reset(); };
  WithGameWindow(
      [&](GameWindow& w) {
        ASSERT_TRUE(EngineTable::Current());
        EngineTable::Current()->SetDefaultHashKb(98304);
        // Filled by the handler while the dialog is open and checked after the command returns. If
        // no dialog came up, both stay empty and both checks fail.
        std::string memory, hash;
        OnNextModal([&](QWidget& modal) {
          auto& dialog = dynamic_cast<ModalDialogSYS_INFO&>(modal);
          memory = dialog.ControlAs<QLabel>(ControlKind::FixedText, 2)->text().toStdString();
          hash = dialog.ControlAs<QLabel>(ControlKind::FixedText, 8)->text().toStdString();
          dialog.reject();
        });
        w.OnMenuCommand(50);
        EXPECT_EQ(memory, std::to_string(MemTotalKb()) + "KB");
        EXPECT_EQ(hash, "98304KB");
      },
      machineMemory);
}

TEST(ShellSlots, ARightClickOnTheBoardOpensTheColoursDialogAfterTheEvent) {
  WithGameWindow([&](GameWindow& w) {
    ASSERT_TRUE(w.BoardWidget());
    // `insideClick` is true only while mouseClick runs, and the handler copies it. A dialog opened
    // from within the mouse event would therefore set `shownInside`.
    bool insideClick = false, shown = false, shownInside = false;
    OnNextModal([&](QWidget& modal) {
      // The pointer cast gives null for another dialog, so `shown` stays false and the wait below
      // fails; the dialog is rejected either way, so that it cannot block the test.
      shown = dynamic_cast<ModalPIECECOLS*>(&modal) != nullptr;
      shownInside = insideClick;
      static_cast<QDialog&>(modal).reject();
    });
    QWidget* board = w.BoardWidget();
    insideClick = true;
    QTest::mouseClick(board, Qt::RightButton, {}, board->rect().center());
    insideClick = false;
    // Runs the event loop for up to two seconds, which gives a postponed dialog its chance to
    // open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 2000));
    EXPECT_FALSE(shownInside);
  });
}

}  // namespace
}  // namespace zh::test
