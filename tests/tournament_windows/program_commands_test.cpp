// From the program's start-up: the game window's rating-list commands with the file
// dialog scripted, the enabled state of the show item, and a crosstable over the
// running program.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <fstream>

#include "shell/app_params.h"
#include "shell/shell_hooks.h"
#include "app/symbol_keys.h"
#include "program/zelko_app.h"
#include "app_ui/qt_app.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/start_up_support.h"
#include "tournament/crosstable_events.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/elo_list_dialogs.h"
#include "tournament/ui/table_dialog.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

bool ShowItemEnabled(GameWindow& window) {
  window.OnTouch(6, QPoint(0, 0));
  if (QMenu* menu = window.PopupMenu(GameMenu::kEngine)) menu->close();
  QAction* action = window.MenuAction(14);
  return action && action->isEnabled();
}

FileDialogAnswer ChosenProgram(const std::filesystem::path& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path.string();
  return answer;
}

TEST(TournamentWindowsStartUp, RatingListCommandsAndACrosstableInTheRunningProgram) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  InstallTournamentWindows();
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  std::unique_ptr<ZelkoApp> app;
  bool ran = false;
  options.runEventLoop = [&] {
    Services dialogs;
    dialogs.fileDialogs = &services;
    ScopedServices scripted(dialogs);
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    EloRatingList* list = app->EloRatings();
    EXPECT_TRUE(window && list);
    if (!window || !list) return app->Frame()->close() ? 0 : 1;
    ran = true;
    const std::filesystem::path folder = config.folder.path();
    // No list file yet: the show item is disabled.
    EXPECT_FALSE(list->HasFile());
    EXPECT_FALSE(ShowItemEnabled(*window));

    // 12: the name is asked, an empty list written, which loads again.
    const auto fresh = folder / "club";
    services.fileDialogAnswers.push_back(ChosenProgram(fresh));
    window->OnMenuCommand(12);
    const auto written = folder / "club.elo";
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(list->path, written);
    EXPECT_EQ(app->App()->eloList, written.string());
    EloRatingList reread;
    EXPECT_EQ(reread.Load(written), EloRatingList::kDone);
    EXPECT_TRUE(reread.rankings.empty());
    EXPECT_TRUE(ShowItemEnabled(*window));

    // 13: a stored list is loaded and its dialog shown.
    const auto stored = folder / "three.elo";
    std::filesystem::copy_file(
        std::string(ZH_SOURCE_DIR) + "/tests/tournament/data/three_rankings.elo", stored);
    services.fileDialogAnswers.push_back(ChosenProgram(stored));
    int rows = -1;
    OnNextModal<ModalEloList>([&rows](ModalEloList& d) {
      rows = d.Rows().count();
      d.accept();
    });
    window->OnMenuCommand(13);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(list->path, stored);
    EXPECT_EQ(list->rankings.size(), 3u);

    // A list that cannot be read is reported and the loaded one stays.
    const auto broken = folder / "broken.elo";
    std::ofstream(broken) << "not a list";
    services.fileDialogAnswers.push_back(ChosenProgram(broken));
    window->OnMenuCommand(13);
    EXPECT_EQ(list->path, stored);
    EXPECT_EQ(list->rankings.size(), 3u);
    EXPECT_NE(services.calls.back().find("ErrorBox"), std::string::npos);

    // 14 by its key: the dialog of the loaded list.
    rows = -1;
    OnNextModal<ModalEloList>([&rows](ModalEloList& d) {
      rows = d.Rows().count();
      d.accept();
    });
    EXPECT_TRUE(window->KeyInput(key::kCtrl | key::kShift | key::Letter('V')));  // Ctrl+Shift+V: 14
    EXPECT_EQ(rows, 3);
    std::filesystem::remove(stored);
    EXPECT_FALSE(ShowItemEnabled(*window));
    // Without its file the key asks for one first; cancelled, nothing more happens.
    services.fileDialogAnswers.push_back(FileDialogAnswer{});
    const size_t asked = services.calls.size();
    EXPECT_TRUE(window->KeyInput(key::kCtrl | key::kShift | key::Letter('V')));
    EXPECT_EQ(services.calls.size(), asked + 1);
    EXPECT_EQ(services.calls.back(), "FileDialog: Rating list");

    // A crosstable over the game window.
    LoadEnglishMessages(services);
    auto db = GeneratedEvents::Get().Import({"simul"}, "simul-app");
    QSize parentSize;
    OnNextModal<TableDialog>([&parentSize](TableDialog& d) {
      parentSize = d.size();
      d.Print().click();  // on the program's printer, or refused with a box
      d.CloseButton().click();
    });
    int32_t picked = -3;
    EXPECT_EQ(ShowTournamentCrosstable(*db, 2, &picked, true), 2);
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(parentSize, window->size() - QSize(20, 20));
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_TRUE(ran);
  app.reset();
  CommandRegistry::Program().Clear();
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test
