// The program closed while engines play for a job, as a desktop session closes it (the
// termination request) or as the user closes its frame, at several moments of an
// engine tournament (Pelta B22 with a tree as its book against Zelko Home 2) and of an
// engine match, and the other ends of such a job. The job ends as its stop ends it,
// the frame goes without a fault, without "Engine stopped" and without a question
// after the event loop, the finished games keep their results while the game that was
// cut off stays to be played, and the settings keep the user's own engine, engine
// choice and level.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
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
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "engines/tournament/tournament_controller.h"
#include "engines/ui/adjudication_dialog.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/match_dialog.h"
#include "engines/ui/participant_dialog.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/search_display_window.h"
#include "shell/shell_hooks.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/ui/window_factories.h"
#include "shell/long_jobs.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament/ui/tournament_commands.h"
#include "tournament_windows/window_support.h"
#include "support/test_fen.h"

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

// What the settings file keeps of the user's engine object, and whether the records
// written after the engine setup are there too.
struct KeptSetup {
  std::string engine;
  std::optional<std::string> book;
  int16_t engineType = -1, searchType = -1, searchDepth = -1;
  bool permBrain = false;
  int32_t blitzTime = -1, blitzTimePerMove = -1, clockTime = -1;
  bool blitzMode = true;
  int32_t life = -1;
};

KeptSetup ReadSetup(const fs::path& ini) {
  KeptSetup kept;
  ProfileFile file;
  EXPECT_TRUE(file.Open(ini)) << ini;
  file.SelectGroup("EngineSetup");
  kept.engine = fs::path(file.ReadText("TacticalEngine").value_or("")).filename().string();
  kept.book = file.ReadText("OpeningBook");
  file.SelectGroup("Search");
  file.ReadShort("SearchType", kept.searchType);
  file.ReadShort("EngineType", kept.engineType);
  file.ReadShort("SearchDepth", kept.searchDepth);
  file.ReadFlag("PermBrain", kept.permBrain);
  file.SelectGroup("Time");
  file.ReadLong("BlitzTime", kept.blitzTime);
  file.ReadLong("BlitzTimePerMove", kept.blitzTimePerMove);
  file.ReadLong("TC0Time", kept.clockTime);
  file.SelectGroup("Playing");
  file.ReadFlag("Blitz", kept.blitzMode);
  file.SelectGroup("General");
  file.ReadLong("Life", kept.life);
  return kept;
}

// The user's own engine choice and level (see SetUsersLevel), as the file keeps them.
// With `matchClock` the level is the blitz clock that the match dialog's clock button
// set (1 min + 1 s), which stays when the match ends.
void ExpectUsersSetup(const fs::path& ini, bool matchClock = false) {
  const KeptSetup kept = ReadSetup(ini);
  EXPECT_EQ(kept.engine, "ZelkoHome2.eng");
  // The user plays without a book: none of the participants' books becomes his.
  EXPECT_EQ(kept.book, std::nullopt);
  EXPECT_EQ(kept.engineType, 0);  // the automatic choice
  EXPECT_EQ(kept.searchType, matchClock ? kLevelClock : kLevelFixedDepth);
  EXPECT_EQ(kept.searchDepth, 2);
  EXPECT_TRUE(kept.permBrain);
  EXPECT_EQ(kept.blitzTime, matchClock ? 6000 : 30000);
  EXPECT_EQ(kept.blitzTimePerMove, matchClock ? 100 : 150);
  EXPECT_EQ(kept.clockTime, matchClock ? 6000 : 90000);
  EXPECT_EQ(kept.blitzMode, matchClock);
  // The records written after the engine setup: the file is whole.
  EXPECT_GT(kept.life, 0);
}

// The modal dialogs that the program shows from the moment `armed` is set: each is
// noted, with whether the event loop still ran, and answered by Cancel, so that a
// question asked where nobody can answer it does not hang the test.
class ModalWatch {
 public:
  explicit ModalWatch(const std::function<bool()>& loopRunning) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, loopRunning] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!armed || modal == nullptr) return;
      const bool running = loopRunning();
      (running ? during : after).push_back(modal->metaObject()->className());
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    });
    timer_.start();
  }

  bool armed = false;
  std::vector<std::string> during, after;

 private:
  QTimer timer_;
};

class ClosingThePlayingProgram : public ::testing::Test {
 protected:
  ClosingThePlayingProgram() {
    InstallEngineTournaments();
    // The program's own question about an unfinished game, as main installs it.
    hooks.adjudication = &adjudication;
    installedHooks.emplace(hooks);
  }
  ~ClosingThePlayingProgram() override {
    p.app.reset();
    CommandRegistry::Program().Clear();
    SetTournamentWindows(nullptr, nullptr);
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetWorkWindowShell(nullptr);
  }

  // The user's own choice and level: the automatic choice of his engines, a fixed
  // depth with thinking on the opponent's time, and clocks of his own.
  void SetUsersLevel() {
    SearchParams level = p.engine->Params;
    level.SearchType = kLevelFixedDepth;
    level.SearchDepth = 2;
    level.PermBrain = 1;
    level.EngineType = 0;
    p.engine->SetSearchParams(level);
    p.engine->Params.PermBrain = 1;
    p.engine->GameParams = p.engine->Params;
    p.engine->BlitzControl[0].Time = 30000;
    p.engine->BlitzControl[0].TimePerMove = 150;
    p.engine->Clock.SetPeriod(TimePeriod{90000, 0, 40, 1}, 0);
    p.Playing().Play().blitz = p.Playing().Play().startModes.blitz = false;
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
    ExpectUsersSetup(Settings());
  }

  fs::path Settings() const { return fs::path(p.config.folder.path()) / "zelkohome" / "Z5.ini"; }

  // A copy of the shipped tree: other programs may have the shipped one open.
  fs::path CopyTree() {
    const fs::path tree = fs::path(p.config.folder.path()) / "tree" / "General.ctg";
    if (fs::exists(tree)) return tree;
    fs::create_directories(tree.parent_path());
    for (const char* extension : {".ctg", ".ctb", ".cto"})
      fs::copy_file(fs::path(ZH_DATA_DIR) / fs::path("General").replace_extension(extension),
                    fs::path(tree).replace_extension(extension));
    return tree;
  }

  // The tournament command: a new tournament file, Pelta B22 (playing from `tree`) and
  // Zelko Home 2, `cycles` cycles at 1 s + 0.01 s a move, Play. Returns when the run
  // ends.
  // The games are at `clock` a side (1 s + 0.01 s a move unless the caller gives more).
  void PlayTournament(const fs::path& file, const fs::path& tree, int cycles,
                      TimePeriod clock = TimePeriod{100, 1, 1000, 3}) {
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    FileDialogAnswer named;
    named.ok = true;
    named.path = fs::path(file).replace_extension().string();
    p.services.fileDialogAnswers.push_back(named);
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      const std::pair<std::string, std::string> engines[] = {{ZH_PELTA_MODULE, "Pelta"}, {"ZelkoHome2.eng", "Zelko"}};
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
      d.Cycles()->setValue(cycles);
      d.Working().blitz[0] = clock;
      d.Working().timeControlType = 0;
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
  }

  // The match command: one game of the user's engine object (Zelko Home 2) against
  // Pelta B22, which the user has loaded; with `clock`, the match dialog's blitz clock
  // button sets 1 min + 1 s for it first. Returns when the match ends.
  void PlayMatch(bool clock) {
    if (!EngineManager::Current()->Table().FindByName(ZH_PELTA_MODULE)) {
      ASSERT_NE(EngineManager::Current()->LoadModule(ZH_PELTA_MODULE), nullptr);
    }
    OnNextModal<ModalDialogCOMP_COMP>([clock](ModalDialogCOMP_COMP& d) {
      if (clock) {
        OnNextModal<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& c) {
          c.Field(0)->setValue(1);
          c.Field(1)->setValue(1);
          c.accept();
        });
        d.ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
      }
      d.SingleGameBox()->setChecked(true);
      d.accept();
    });
    p.window->OnMenuCommand(6);
  }

  // The program's end or its engine's, while a tournament or match game runs.
  enum class End { kToTheEnd, kStop, kEscape, kEngineEnds, kExitButton, kCloseBox, kSignal };
  enum class Job { kTournament, kMatch };
  struct EndCase {
    const char* name;
    Job job;
    End end;
    int ply;     // the end comes once the first game has reached it
    bool clock;  // a match on the clock of its dialog's clock button
  };

  // Runs the job and ends it as the case says. No dialog shows once the event loop
  // has ended; a close of the program asks nothing at all and ends it within seconds;
  // the settings file is whole and keeps the user's engine, choice and level, or the
  // clock that the match dialog set.
  void EndJob(const EndCase& c) {
    SCOPED_TRACE(c.name);
    const bool closes = c.end == End::kCloseBox || c.end == End::kSignal;
    ModalWatch modals([this] { return p.app && p.app->IsLoopRunning(); });
    std::chrono::steady_clock::time_point endedAt;
    bool ended = false;
    p.Run([&] {
      RealTimeTicks clock(p.services.ticks);
      SetUsersLevel();
      TournamentController& controller = *p.app->Tournament();
      QTimer watch;
      watch.setInterval(2);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended || c.end == End::kToTheEnd || !p.app->Jobs().IsProcessRunning()) return;
        if (!controller.RunningGame() || p.game->Cursor().Ply() < c.ply) return;
        ended = true;
        endedAt = std::chrono::steady_clock::now();
        modals.armed = true;
        switch (c.end) {
          case End::kStop: p.app->Jobs().StopProcess(); break;
          case End::kEscape: QTest::keyClick(p.window, Qt::Key_Escape); break;
          case End::kEngineEnds: {
            EngineTable& table = EngineManager::Current()->Table();
            for (int i = 0; i < table.Count(); ++i)
              if (EngineInstance* e = table.GetInstance(i); e && e->GetPath().find("Pelta") != std::string::npos) {
                e->PostExit();
                break;
              }
            break;
          }
          case End::kExitButton: p.window->Close(); break;
          case End::kCloseBox: p.app->Frame()->close(); break;
          case End::kSignal: std::raise(SIGTERM); break;
          case End::kToTheEnd: break;
        }
      });
      // A match played to its end continues the user's game: one with a mate in one.
      if (c.job == Job::kMatch && c.end == End::kToTheEnd)
        p.game->NewPosition(ParseFenForTest("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), 1);
      watch.start();
      if (c.job == Job::kTournament)
        // 4 s + 0.05 s a side: on a busy machine no flag falls before the cut-off ply.
        // A game may still end sooner (a quick mate, a repetition): a cut-off row plays
        // three cycles, so that one of its games reaches the ply; the row ends there.
        PlayTournament(fs::path(p.config.folder.path()) / ("ends" + std::to_string(++runs_) + ".trn"), CopyTree(),
                       c.end == End::kToTheEnd ? 1 : 3, TimePeriod{400, 5, 1000, 3});
      else
        PlayMatch(c.clock);
      watch.stop();
      EXPECT_FALSE(p.app->Jobs().IsProcessRunning());
      if (c.end == End::kToTheEnd) {
        EXPECT_NE(p.game->Game().header.GetResult(), kNoResult);
      } else {
        EXPECT_TRUE(ended);
      }
      if (closes) {
        EXPECT_TRUE(p.Wait([&] { return !p.app->Frame()->isVisible(); }, std::chrono::seconds(20)));
      }
      // The program's own close follows: a question about the game that was cut off
      // comes while the window is still there.
      modals.armed = true;
    });
    if (closes && ended) {
      EXPECT_LT(std::chrono::steady_clock::now() - endedAt, std::chrono::seconds(20));
    }
    EXPECT_EQ(modals.after, std::vector<std::string>{});
    if (closes) {
      EXPECT_EQ(modals.during, std::vector<std::string>{});
    }
    ExpectUsersSetup(Settings(), c.clock);
  }

  int runs_ = 0;
  ShellHooks hooks;
  DialogAdjudicationAsker adjudication;
  std::optional<ScopedHooks> installedHooks;
  ProgramPlay p;
};

EngineTournament* Held(ZelkoApp& app) { return dynamic_cast<EngineTournament*>(app.Tournament()->Tournament()); }

// Every end of a tournament or a match game: played to its end, the job's stop,
// Escape, the opponent's engine ending, the game window's exit button, the frame's
// close box, the session's termination request. The cut-off games are past ply 16,
// where an unfinished game asks for its result, except the matches on their dialog's
// clock (1 min + 1 s), which end at their first move; that clock stays the user's
// level.
TEST_F(ClosingThePlayingProgram, EveryEndOfATournamentOrMatchKeepsTheUsersEngineChoiceAndLevel) {
  using enum End;
  const EndCase cases[] = {
      {"tournament to the end", Job::kTournament, kToTheEnd, 0, false},
      {"tournament stopped", Job::kTournament, kStop, 20, false},
      {"tournament by Escape", Job::kTournament, kEscape, 20, false},
      {"tournament, an engine ends", Job::kTournament, kEngineEnds, 20, false},
      {"tournament, the exit button", Job::kTournament, kExitButton, 20, false},
      {"tournament, the close box", Job::kTournament, kCloseBox, 20, false},
      {"tournament, the termination request", Job::kTournament, kSignal, 20, false},
      {"match to the end", Job::kMatch, kToTheEnd, 0, false},
      {"match on its clock stopped", Job::kMatch, kStop, 1, true},
      {"match on its clock by Escape", Job::kMatch, kEscape, 1, true},
      {"match on its clock, an engine ends", Job::kMatch, kEngineEnds, 1, true},
      {"match on its clock, the exit button", Job::kMatch, kExitButton, 1, true},
      {"match, the close box", Job::kMatch, kCloseBox, 20, false},
      {"match on its clock, the close box", Job::kMatch, kCloseBox, 1, true},
      {"match on its clock, the termination request", Job::kMatch, kSignal, 1, true},
  };
  for (const EndCase& c : cases) EndJob(c);
}

// A new tournament of two cycles at 1 s + 0.01 s a move: Pelta B22 plays from the
// shipped tree, Zelko Home 2 (the user's own module) without a book.
TEST_F(ClosingThePlayingProgram, ATournamentEndsAsStoppedAndKeepsItsFinishedGames) {
  const fs::path folder = p.config.folder.path();
  const fs::path tree = CopyTree();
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
        m, [&] { PlayTournament(file, tree, 2); },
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
  // The next start: the user's engine without a participant's book, its name on the
  // search display.
  p.Run([&] {
    EXPECT_EQ(p.engine->GetPlayerEngineName(), "Zelko Home 2");
    EXPECT_EQ(p.engine->Book, nullptr);
    EXPECT_EQ(p.window->SearchDisplay()->NameLine().Text().toStdString(), "Zelko Home 2");
  });
}

// A match of one game between the user's engine object (Zelko Home 2) and Pelta B22,
// which the user has loaded, on the user's own level.
TEST_F(ClosingThePlayingProgram, AMatchEndsAsStoppedAndLeavesTheUsersEngineObjectAsItWas) {
  const Moment moments[] = {{CloseBy::kWindow, 1, 3}, {CloseBy::kSignal, 1, 6}};
  for (const Moment& m : moments) {
    CloseDuring(
        m,
        [&] { PlayMatch(false); },
        [&] {
          // The game that the close cut off has no result.
          EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);
        });
  }
}

}  // namespace
}  // namespace zh::test
