// What the shell asks of the running game window: status lines, the titled box of
// long jobs and the new texts after a language change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/ui/board_colors_dialog.h"
#include "app/ui/language_dialog.h"
#include "app/ui/sys_info_dialog.h"
#include "app/ui/widgets/touch_box.h"
#include "app/ui/zelko_app.h"
#include "core/services.h"
#include "engines/engine_table.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

GameWindow* TheGameWindow(ZelkoApp& app) {
  auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
  EXPECT_TRUE(window);
  return window;
}

QString ItemText(GameWindow& window, int id) {
  QAction* action = window.MenuAction(id);
  return action ? action->text().remove('&') : QString();
}

void ChooseLanguageInDialog(GameWindow& window, int language) {
  OnNextModal([language](QWidget& modal) {
    auto& dialog = dynamic_cast<ModalDialogLANG&>(modal);
    dialog.SelectLanguage(language);
    dialog.accept();
  });
  window.OnMenuCommand(76);
}

TEST(ShellSlots, TheProgramRunsWithItsOwnFontAndGivesTheOldOneBack) {
  ConfigFolder config;
  RecordingServices services;
  const QFont before = QApplication::font();
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp&) {
    EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
  });
  EXPECT_EQ(QApplication::font(), before);
}

TEST(ShellSlots, StatusLinesReachTheMessageLineAndAnEmptyOneClearsIt) {
  ConfigFolder config;
  RecordingServices services;
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp& app) {
    GameWindow* window = TheGameWindow(app);
    if (!window) return;
    ShowStatusMessage("B20 Sicilian Defence");
    EXPECT_EQ(window->MessageLine(), "B20 Sicilian Defence");
    ShowStatusMessage("Copied: 12 games");
    EXPECT_EQ(window->MessageLine(), "Copied: 12 games");
    ShowStatusMessage("");
    EXPECT_EQ(window->MessageLine(), "");
  });
}

TEST(ShellSlots, ALongJobShowsTheTitledBoxAndGivesBackTheBoxItReplaced) {
  ConfigFolder config;
  RecordingServices services;
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp& app) {
    GameWindow* window = TheGameWindow(app);
    if (!window) return;
    ASSERT_EQ(window->CurrentTouchBox(), &window->MainTouchBox());
    ASSERT_TRUE(BeginProcess("Mate search"));
    EXPECT_EQ(window->CurrentTouchBox(), &window->Titled());
    EXPECT_TRUE(window->Titled().isVisible());
    EXPECT_FALSE(window->MainTouchBox().isVisible());
    EXPECT_EQ(window->Titled().Title().Text().toStdString(), "Mate search");
    EndProcess();
    EXPECT_EQ(window->CurrentTouchBox(), &window->MainTouchBox());
    EXPECT_TRUE(window->MainTouchBox().isVisible());
    EXPECT_FALSE(window->Titled().isVisible());

    // In serious mode the job hands back the serious box, not the main one.
    window->SetSeriousMode(true);
    ASSERT_EQ(window->CurrentTouchBox(), &window->SeriousTouchBox());
    ASSERT_TRUE(BeginProcess("Copy"));
    EXPECT_EQ(window->CurrentTouchBox(), &window->Titled());
    EndProcess();
    EXPECT_EQ(window->CurrentTouchBox(), &window->SeriousTouchBox());
    EXPECT_TRUE(window->SeriousTouchBox().isVisible());
    window->SetSeriousMode(false);

    // A touch box rebuilt while the job runs is the one that comes back.
    ASSERT_TRUE(BeginProcess("Copy"));
    window->RebuildTouchBox();
    EndProcess();
    EXPECT_EQ(window->CurrentTouchBox(), &window->MainTouchBox());
    EXPECT_TRUE(window->MainTouchBox().isVisible());
  });
}

TEST(ShellSlots, TheLanguageDialogChangesMenusAndTouchBitmapsAtOnce) {
  ConfigFolder config;
  RecordingServices services;
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp& app) {
    GameWindow* window = TheGameWindow(app);
    if (!window) return;
    EXPECT_EQ(ItemText(*window, 76), "Language...");
    TouchBox& box = window->MainTouchBox();
    const QImage before = box.grab().toImage();
    // A cell painted over: only loading the bitmaps again brings it back.
    int cell = -1;
    for (int i = 0; i < box.Count() && cell < 0; ++i) cell = box.Cell(i).Id();
    ASSERT_GE(cell, 0);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(box.ReplaceBitmaps(cell, red, red, red));
    ASSERT_NE(box.grab().toImage(), before);

    ChooseLanguageInDialog(*window, 1);
    EXPECT_EQ(ItemText(*window, 76), "Sprache...");
    EXPECT_EQ(window->MainTouchBox().grab().toImage(), before);

    ChooseLanguageInDialog(*window, 0);
    EXPECT_EQ(ItemText(*window, 76), "Language...");
  });
}

// MemTotal of /proc/meminfo, in KB.
int64_t MemTotalKb() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  int64_t kb = -1;
  while (in >> key && key != "MemTotal:") in.ignore(1 << 10, '\n');
  in >> kb;
  return kb;
}

TEST(ShellSlots, SystemInformationOpensFilledWithMemoryAndHash) {
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions options = StartOptions(config, services, QSize(1024, 768));
  options.physicalMemoryKb.reset();  // the machine's own memory
  RunProgramOnce(options, [&](ZelkoApp& app) {
    GameWindow* window = TheGameWindow(app);
    ASSERT_TRUE(window && EngineTable::Current());
    EngineTable::Current()->SetDefaultHashKb(98304);
    std::string memory, hash;
    OnNextModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<ModalDialogSYS_INFO&>(modal);
      memory = dialog.ControlAs<QLabel>(ControlKind::FixedText, 2)->text().toStdString();
      hash = dialog.ControlAs<QLabel>(ControlKind::FixedText, 8)->text().toStdString();
      dialog.reject();
    });
    window->OnMenuCommand(50);
    EXPECT_EQ(memory, std::to_string(MemTotalKb()) + "KB");
    EXPECT_EQ(hash, "98304KB");
  });
}

TEST(ShellSlots, ARightClickOnTheBoardOpensTheColoursDialogAfterTheEvent) {
  ConfigFolder config;
  RecordingServices services;
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp& app) {
    GameWindow* window = TheGameWindow(app);
    ASSERT_TRUE(window && window->BoardWidget());
    bool insideClick = false, shown = false, shownInside = false;
    OnNextModal([&](QWidget& modal) {
      shown = dynamic_cast<ModalPIECECOLS*>(&modal) != nullptr;
      shownInside = insideClick;
      static_cast<QDialog&>(modal).reject();
    });
    QWidget* board = window->BoardWidget();
    insideClick = true;
    QTest::mouseClick(board, Qt::RightButton, {}, board->rect().center());
    insideClick = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 2000));
    EXPECT_FALSE(shownInside);
  });
}

}  // namespace
}  // namespace zh::test
