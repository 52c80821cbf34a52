// From the program's start-up: a new rating list on a full disk. The box keeps its
// heading with the list's path and names the full disk with the file after it; no
// file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_ui/qt_app.h"
#include "core/services.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/game_window_startup.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_size_limit.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_commands.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The program runs with its event loop replaced by a lambda that scripts the file dialog, sends
// menu command 12 under a file size limit and closes the frame. The box is checked inside that
// loop, the folder after the program has ended, so a file written during the close would be found
// too.
TEST(ProgramRatingListFullDisk, ANewListOnAFullDiskNamesTheCauseAndTheFile) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  InstallTournamentWindows();
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  std::unique_ptr<ZelkoApp> app;
  bool ran = false;
  const fs::path folder = config.folder.path();
  const fs::path written = folder / "club.elo";
  // The lambda holds app by reference: the pointer is still null here and is set before Main()
  // runs the loop.
  options.runEventLoop = [&] {
    Services dialogs;
    dialogs.fileDialogs = &services;
    ScopedServices scripted(dialogs);
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    if (!window || !app->EloRatings()) {
      ADD_FAILURE() << "no game window or rating list";
      return app->Frame()->close() ? 0 : 1;
    }
    ran = true;
    FileDialogAnswer answer;
    // The chosen name has no extension, yet the box must name club.elo, so the command adds it.
    answer.ok = true;
    answer.path = (folder / "club").string();
    services.fileDialogAnswers.push_back(answer);
    services.calls.clear();
    {
      // The zero-byte limit ends with this block, so the close below runs without it.
      ScopedFileSizeLimit full(0);
      EXPECT_TRUE(full.Active());
      window->OnMenuCommand(12);
    }
    // Comparing the whole vector also fails on a second box.
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_ELO_LIST_NOT_SAVED) + " " +
                                       written.string() + "\n" + GetMessageText(msg::M_FILE_NO_SPACE) + ": " +
                                       written.string()});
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
  EXPECT_FALSE(fs::exists(written));
  // Searching for "club" anywhere in the name also catches an extensionless or temporary leftover.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("club"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace zh::test
