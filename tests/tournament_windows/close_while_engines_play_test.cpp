// The program closed while engines play for a job, as a desktop session closes it (the
// termination request) or as the user closes its frame, at several moments of an
// engine tournament (Pelta B22 with a tree as its book against Zelko Home 2) and of an
// engine match. The job ends as its stop ends it, the frame goes without a fault and
// without "Engine stopped", the finished games keep their results while the game that
// was cut off stays to be played, and the settings keep the user's own engine and
// level.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/rules/symbols.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"
#include "database/database_manager.h"
#include "gamewindow/command_registry.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "engines/chess_engine.h"
#include "engines/engine_entry.h"
#include "engines/engine_manager.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "engines/tournament/tournament_controller.h"
#include "engines/ui/match_dialog.h"
#include "engines/ui/participant_dialog.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/ui/window_factories.h"
#include "shell/long_jobs.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament/ui/tournament_commands.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

enum class CloseBy { kSignal, kWindow };

// When the close comes: in game `game` (counted by the controller; 0 while the job
// loads its first engines) once the game has reached `ply`.
struct Moment {
  CloseBy by;
  int game;
  int ply;
};

std::string Describe(const Moment& m) {
  return std::string(m.by == CloseBy::kSignal ? "termination request" : "frame closed") + " in game " +
         std::to_string(m.game) + " at ply " + std::to_string(m.ply);
}

// What the settings file keeps of the user's engine object.
struct KeptSetup {
  std::string engine;
  int16_t searchType = -1, searchDepth = -1;
  bool permBrain = false;
  int32_t blitzTime = -1;
};

KeptSetup ReadSetup(const fs::path& ini) {
  KeptSetup kept;
  ProfileFile file;
  EXPECT_TRUE(file.Open(ini)) << ini;
  file.SelectGroup("EngineSetup");
  kept.engine = fs::path(file.ReadText("TacticalEngine").value_or("")).filename().string();
  file.SelectGroup("Search");
  file.ReadShort("SearchType", kept.searchType);
  file.ReadShort("SearchDepth", kept.searchDepth);
  file.ReadFlag("PermBrain", kept.permBrain);
  file.SelectGroup("Time");
  file.ReadLong("BlitzTime", kept.blitzTime);
  return kept;
}

class ClosingThePlayingProgram : public ::testing::Test {
 protected:
  ClosingThePlayingProgram() { InstallEngineTournaments(); }
  ~ClosingThePlayingProgram() override {
    p.app.reset();
    CommandRegistry::Program().Clear();
    SetTournamentWindows(nullptr, nullptr);
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetWorkWindowShell(nullptr);
  }

  // The user's own level: a fixed depth, with thinking on the opponent's time.
  void SetUsersLevel() {
    SearchParams level = p.engine->Params;
    level.SearchType = kLevelFixedDepth;
    level.SearchDepth = 2;
    level.PermBrain = 1;
    p.engine->SetSearchParams(level);
    p.engine->Params.PermBrain = 1;
    p.engine->GameParams = p.engine->Params;
    p.engine->BlitzControl[0].Time = 30000;
  }

  // Starts the program, lets `start` begin the job and closes the program at the
  // moment; the job's command returns, the frame goes by itself, and `after` checks
  // what the job left. Then the settings file keeps the user's engine and level.
  void CloseDuring(const Moment& m, const std::function<void()>& start, const std::function<void()>& after) {
    SCOPED_TRACE(Describe(m));
    p.Run([&] {
      RealTimeTicks clock(p.services.ticks);
      SetUsersLevel();
      TournamentController& controller = *p.app->Tournament();
      const int gamesBefore = controller.gameCounter;
      bool asked = false;
      QTimer watch;
      watch.setInterval(2);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (asked || !p.app->Jobs().IsProcessRunning()) return;
        const int game = controller.gameCounter - gamesBefore;
        if (m.game > 0 && (game < m.game || !controller.RunningGame() || p.game->Cursor().Ply() < m.ply)) return;
        asked = true;
        if (m.by == CloseBy::kSignal)
          std::raise(SIGTERM);
        else
          p.app->Frame()->close();
      });
      watch.start();
      start();
      watch.stop();
      EXPECT_TRUE(asked);
      EXPECT_FALSE(p.app->Jobs().IsProcessRunning());
      // The close that waited for the job goes on by itself.
      EXPECT_TRUE(p.Wait([&] { return !p.app->Frame()->isVisible(); }, std::chrono::seconds(20)));
      for (const std::string& call : p.services.calls) EXPECT_EQ(call.find("Engine stopped"), std::string::npos) << call;
      after();
    });
    const KeptSetup kept = ReadSetup(fs::path(p.config.folder.path()) / "zelkohome" / "Z5.ini");
    EXPECT_EQ(kept.engine, "ZelkoHome2.eng");
    EXPECT_EQ(kept.searchType, kLevelFixedDepth);
    EXPECT_EQ(kept.searchDepth, 2);
    EXPECT_TRUE(kept.permBrain);
    EXPECT_EQ(kept.blitzTime, 30000);
  }

  ProgramPlay p;
};

EngineTournament* Held(ZelkoApp& app) { return dynamic_cast<EngineTournament*>(app.Tournament()->Tournament()); }

// A new tournament of two cycles at 1 s + 0.01 s a move: Pelta B22 plays from the
// shipped tree, Zelko Home 2 (the user's own module) without a book.
TEST_F(ClosingThePlayingProgram, ATournamentEndsAsStoppedAndKeepsItsFinishedGames) {
  const fs::path folder = p.config.folder.path();
  // A copy of the shipped tree: other programs may have the shipped one open.
  const fs::path tree = folder / "tree" / "General.ctg";
  fs::create_directories(tree.parent_path());
  for (const char* extension : {".ctg", ".ctb", ".cto"})
    fs::copy_file(fs::path(ZH_DATA_DIR) / fs::path("General").replace_extension(extension),
                  fs::path(tree).replace_extension(extension));
  const Moment moments[] = {
      {CloseBy::kSignal, 0, 0},  // while the first engines load
      {CloseBy::kWindow, 1, 2},  // Pelta B22 to move
      {CloseBy::kSignal, 1, 5},  // Zelko Home 2 to move
      {CloseBy::kSignal, 2, 2},  // the second game, colours changed
      {CloseBy::kWindow, 2, 5},
  };
  int n = 0;
  for (const Moment& m : moments) {
    const fs::path file = folder / ("close" + std::to_string(n++) + ".trn");
    CloseDuring(
        m,
        [&] {
          Services dialogs;
          dialogs.fileDialogs = &p.services;
          ScopedServices scripted(dialogs);
          FileDialogAnswer named;
          named.ok = true;
          named.path = fs::path(file).replace_extension().string();
          p.services.fileDialogAnswers.push_back(named);
          OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
            const std::pair<std::string, std::string> engines[] = {{ZH_PELTA_MODULE, "Pelta"},
                                                                   {"ZelkoHome2.eng", "Zelko"}};
            for (const auto& [module, title] : engines) {
              OnNextModal<ModalENGSPEC>([&, module, title](ModalENGSPEC& participant) {
                EngineSpec picked;
                picked.path = module;
                picked.name = title;
                if (title == "Pelta") picked.book = tree.string();
                participant.SetSpec(picked);
                participant.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText(QString::fromStdString(title));
                participant.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
              });
              d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
            }
            d.Cycles()->setValue(2);
            d.Working().blitz[0] = TimePeriod{100, 1, 1000, 3};
            d.Working().timeControlType = 0;
            d.ButtonAt(ModalENGTOURN::kPlay)->click();
          });
          p.window->OnMenuCommand(9);
        },
        [&] {
          EngineTournament* t = Held(*p.app);
          ASSERT_NE(t, nullptr);
          EXPECT_EQ(t->created, 1);
          EXPECT_EQ(t->complete, 0);
          ASSERT_EQ(t->lastGame - t->firstGame + 1, 2);
          // The games before the close have results; the one it cut off waits in its
          // scheduled record, for the next Play.
          EXPECT_EQ(static_cast<int>(t->played.size()), std::max(m.game - 1, 0));
          TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(2);
          ASSERT_NE(database, nullptr);
          for (int k = 0; k < static_cast<int>(t->played.size()); ++k) {
            TQGame game;
            ASSERT_EQ(database->ReadGame(t->firstGame + k, game, true), 0);
            EXPECT_NE(game.header.GetResult(), kNoResult) << k;
          }
          CurrentDatabaseManager()->Release(database);
          EXPECT_EQ(t->FindNextUnplayed(t->firstGame), t->firstGame + static_cast<int>(t->played.size()));
        });
    // The tournament file, read as the next start reads it, continues there.
    EngineTournament kept(file);
    EXPECT_EQ(kept.created, 1);
    EXPECT_EQ(kept.complete, 0);
    EXPECT_EQ(kept.lastGame - kept.firstGame + 1, 2);
  }
}

// A match of one game between the user's engine object (Zelko Home 2) and Pelta B22,
// which the user has loaded, on the user's own level.
TEST_F(ClosingThePlayingProgram, AMatchEndsAsStoppedAndLeavesTheUsersEngineObjectAsItWas) {
  const Moment moments[] = {{CloseBy::kWindow, 1, 3}, {CloseBy::kSignal, 1, 6}};
  for (const Moment& m : moments) {
    CloseDuring(
        m,
        [&] {
          ASSERT_NE(EngineManager::Current()->LoadModule(ZH_PELTA_MODULE), nullptr);
          OnNextModal<ModalDialogCOMP_COMP>([](ModalDialogCOMP_COMP& d) {
            d.SingleGameBox()->setChecked(true);
            d.accept();
          });
          p.window->OnMenuCommand(6);
        },
        [&] {
          // The game that the close cut off has no result.
          EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);
        });
  }
}

}  // namespace
}  // namespace zh::test
