// close_soak: the program, started off screen again and again on one settings folder,
// plays engine tournaments of Pelta B22 (from a copy of the shipped tree) and Zelko Home 2 to
// their end, and is closed at random moments of further tournaments and engine
// matches by the session's termination request or the frame's close, while busy loops
// take the other processors. It counts the games played to the end, the games stored
// without a result, the closes and the starts after which the settings no longer held
// the user's own engine and level. A fault ends it (the sanitizers' report).
//
//   ZH_SOAK_GAMES=200 ZH_SOAK_CLOSES=100 ZH_SOAK_BUSY=4 ZH_SOAK_SEED=1 zh_close_soak
//
// Not run by the test suite: a long run for the sanitizer build, by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/rules/symbols.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"
#include "database/database_manager.h"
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
#include "gamewindow/command_registry.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/ui/window_factories.h"
#include "shell/long_jobs.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament/ui/tournament_commands.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback, but text without a leading number gives 0 through
// atoi. ZH_SOAK_GAMES=0 is therefore a valid way to ask for no tournaments played to the end.
int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// Runs `act` on the next modal dialog of type T. It must be called before the call that opens the
// dialog, since that call blocks; the zero timer then fires in the dialog's event loop. While no
// such dialog is up, or one of another type is, it queues itself again. `act` is copied into each
// timer, so what it captures by reference must still exist when it runs.
template <class T>
void WhenModal(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    WhenModal<T>(act);
  });
}

// The recording clock follows real time in every event loop of the program.
class RealTime {
 public:
  // Keeps a reference to the tick counter, which must outlive this object.
  explicit RealTime(uint64_t& ticks) : ticks_(ticks), last_(std::chrono::steady_clock::now()) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      // Adds the time that really passed and not a fixed 5 ms, so a timer held up under load
      // catches up: a tick that comes after 45 ms adds 45.
      ticks_ += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count());
      last_ = now;
    });
    timer_.start();
  }

 private:
  uint64_t& ticks_;
  std::chrono::steady_clock::time_point last_;
  QTimer timer_;
};

// Loops that keep processors busy while they live.
class BusyLoops {
 public:
  // Each thread multiplies until it is told to stop. A count of zero or less starts none.
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n * 6364136223846793005ull + 1;
        // Handing the result on gives the arithmetic a visible use, so that it is not dropped as
        // dead work.
        sink_.fetch_add(n, std::memory_order_relaxed);
      });
  }
  // The flag must be set before the joins, which would otherwise wait forever; the threads use
  // members of this object, so they have to end before it does.
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

// Totals over all starts. One game can raise gamesWithoutResult twice, once from the tournament's
// list of played games and once from its stored record.
struct Figures {
  int starts = 0, gamesToTheEnd = 0, gamesWithoutResult = 0, closes = 0, closesBySignal = 0, closesOfMatches = 0,
      settingsLost = 0, closesThatWaited = 0, engineStoppedSaid = 0;
};

// Owns the program under test and starts it anew for each tournament or match on the same settings
// folder. Both public runs go through Run, which sets the level, lets the body play and then
// checks the settings file.
class Soak {
 public:
  // The seed fixes the sequence of choices, but real time and load still decide where in a game a
  // close lands.
  Soak() : random_(static_cast<unsigned>(EnvNumber("ZH_SOAK_SEED", 1))) {
    InstallEngineTournaments();
  }
  // The program is destroyed first, so its teardown still finds the commands, windows and
  // factories that are taken away after it.
  ~Soak() {
    p_.app.reset();
    CommandRegistry::Program().Clear();
    SetTournamentWindows(nullptr, nullptr);
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetWorkWindowShell(nullptr);
  }

  // A tournament of `cycles` cycles played to its end.
  void PlayToTheEnd(int cycles) {
    // The body reads the results straight after StartTournament, so it relies on the menu command
    // not returning before play is over.
    Run([&] {
      StartTournament(cycles);
      EngineTournament* t = Held();
      if (t == nullptr) return;
      for (const EngineTournament::PlayedGame& played : t->played) {
        ++figures.gamesToTheEnd;
        if (played.result == kNoResult) ++figures.gamesWithoutResult;
      }
      if (t->complete == 0) std::cerr << "close_soak: a tournament did not end\n";
      // Besides the list in memory, the games are read back from the database, from firstGame to
      // lastGame inclusive. A record that cannot be read counts as one without a result.
      TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(2);
      if (database == nullptr) return;
      for (int n = t->firstGame; n <= t->lastGame; ++n) {
        TQGame game;
        if (database->ReadGame(n, game, true) != 0 || game.header.GetResult() == kNoResult) ++figures.gamesWithoutResult;
      }
      CurrentDatabaseManager()->Release(database);
    });
  }

  // A tournament or a match closed after a random time of play.
  void CloseAtRandom() {
    // One run in three is a match, one close in two goes by signal, and the delay is 0 to 7000 ms.
    // The three draws are made before the start, so each call takes the same draws whatever
    // happens in it.
    const bool match = std::uniform_int_distribution<int>(0, 2)(random_) == 0;
    const bool signal = std::uniform_int_distribution<int>(0, 1)(random_) == 0;
    const int afterMs = std::uniform_int_distribution<int>(0, 7000)(random_);
    Run([&] {
      auto begun = std::chrono::steady_clock::time_point{};
      bool asked = false;
      QTimer watch;
      watch.setInterval(2);
      // Ticks inside the event loops of the running command, which has not returned yet. The delay
      // counts from the first tick that sees a running job, not from the opening of the dialog,
      // and `asked` keeps a later tick from closing again.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (asked || !p_.app->Jobs().IsProcessRunning()) return;
        const auto now = std::chrono::steady_clock::now();
        if (begun == std::chrono::steady_clock::time_point{}) begun = now;
        if (now - begun < std::chrono::milliseconds(afterMs)) return;
        asked = true;
        // The signal reaches this very process and relies on a handler being installed, since the
        // default action of SIGTERM would end the whole run.
        if (signal)
          std::raise(SIGTERM);
        else
          p_.app->Frame()->close();
      });
      watch.start();
      if (match)
        StartMatch();
      else
        StartTournament(2);
      // Stopped here so that no close is sent once the command has returned.
      watch.stop();
      if (!match) {
        // Games finished before the close count towards the wanted number of games as well.
        if (EngineTournament* t = Held())
          for (const EngineTournament::PlayedGame& played : t->played) {
            ++figures.gamesToTheEnd;
            if (played.result == kNoResult) ++figures.gamesWithoutResult;
          }
      }
      if (!asked) return;  // the job ended before its moment: a close like any other
      ++figures.closes;
      figures.closesBySignal += signal ? 1 : 0;
      figures.closesOfMatches += match ? 1 : 0;
      // A frame still visible after the command returned means that the close has not finished; it
      // gets up to 20 seconds to do so.
      if (p_.app->Frame()->isVisible()) ++figures.closesThatWaited;
      p_.Wait([&] { return !p_.app->Frame()->isVisible(); }, std::chrono::seconds(20));
    });
  }

  Figures figures;

 private:
  // Null when no tournament is held or when it is of another type, so callers test it.
  EngineTournament* Held() { return dynamic_cast<EngineTournament*>(p_.app->Tournament()->Tournament()); }

  void Run(const std::function<void()>& body) {
    ++figures.starts;
    // The recorded calls are cleared so that the search for "Engine stopped" below sees this start
    // alone.
    p_.services.calls.clear();
    p_.Run([&] {
      RealTime clock(p_.services.ticks);
      // Sets the level that the check after the run expects to find again: fixed depth 2,
      // PermBrain on and 30000 of blitz time. GameParams is copied after Params is complete, so
      // that both agree.
      SearchParams level = p_.engine->Params;
      level.SearchType = kLevelFixedDepth;
      level.SearchDepth = 2;
      level.PermBrain = 1;
      p_.engine->SetSearchParams(level);
      p_.engine->Params.PermBrain = 1;
      p_.engine->GameParams = p_.engine->Params;
      p_.engine->BlitzControl[0].Time = 30000;
      body();
      for (const std::string& call : p_.services.calls)
        if (call.find("Engine stopped") != std::string::npos) ++figures.engineStoppedSaid;
    });
    // Read only after p_.Run has returned, so this sees what the program left on disk. Once `kept`
    // is false the later reads are skipped, and a start adds at most one to settingsLost however
    // many values differ.
    ProfileFile file;
    bool kept = file.Open(fs::path(p_.config.folder.path()) / "zelkohome" / "Z5.ini");
    file.SelectGroup("EngineSetup");
    // Only the file name is compared, so the folder in the stored path does not matter.
    kept = kept && fs::path(file.ReadText("TacticalEngine").value_or("")).filename() == "ZelkoHome2.eng";
    int16_t type = 0, depth = 0;
    int32_t blitz = 0;
    bool permBrain = false;
    file.SelectGroup("Search");
    kept = kept && file.ReadShort("SearchType", type) && type == kLevelFixedDepth;
    kept = kept && file.ReadShort("SearchDepth", depth) && depth == 2;
    kept = kept && file.ReadFlag("PermBrain", permBrain) && permBrain;
    file.SelectGroup("Time");
    kept = kept && file.ReadLong("BlitzTime", blitz) && blitz == 30000;
    if (!kept) ++figures.settingsLost;
  }

  void StartTournament(int cycles) {
    // The scripted file dialog is installed for this call only. Its queued answer names a new
    // database, soak1, soak2 and so on, so no tournament writes into an earlier one.
    Services dialogs;
    dialogs.fileDialogs = &p_.services;
    ScopedServices scripted(dialogs);
    FileDialogAnswer named;
    named.ok = true;
    named.path = (fs::path(p_.config.folder.path()) / ("soak" + std::to_string(++tournaments_))).string();
    p_.services.fileDialogAnswers.push_back(named);
    // A copy of the shipped tree: other programs may have the shipped one open.
    const fs::path copy = fs::path(p_.config.folder.path()) / "tree" / "General.ctg";
    // The settings folder stays the same between starts, so the copy is made once and reused.
    if (!fs::exists(copy)) {
      fs::create_directories(copy.parent_path());
      for (const char* extension : {".ctg", ".ctb", ".cto"})
        fs::copy_file(fs::path(ZH_DATA_DIR) / fs::path("General").replace_extension(extension),
                      fs::path(copy).replace_extension(extension));
    }
    const std::string tree = copy.string();
    // Armed before the menu command at the end, which opens the dialog. `cycles` and `tree` are
    // captured by value.
    WhenModal<ModalENGTOURN>([&, cycles, tree](ModalENGTOURN& d) {
      const std::pair<std::string, std::string> engines[] = {{ZH_PELTA_MODULE, "Pelta"}, {"ZelkoHome2.eng", "Zelko"}};
      for (const auto& [module, title] : engines) {
        // Clicking the add button opens the participant dialog and blocks, so its handler is armed
        // before each click. Only Pelta is given the tree as its book.
        WhenModal<ModalENGSPEC>([module, title, tree](ModalENGSPEC& participant) {
          EngineSpec picked;
          picked.path = module;
          picked.name = title;
          if (title == "Pelta") picked.book = tree;
          participant.SetSpec(picked);
          participant.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText(QString::fromStdString(title));
          participant.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
        });
        d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
      }
      d.Cycles()->setValue(cycles);
      d.Working().blitz[0] = TimePeriod{100, 1, 1000, 3};
      d.Working().timeControlType = 0;
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p_.window->OnMenuCommand(9);
  }

  void StartMatch() {
    // Without the module no match starts; the watch in CloseAtRandom then never sees a job, and no
    // close is counted.
    if (EngineManager::Current()->LoadModule(ZH_PELTA_MODULE) == nullptr) return;
    WhenModal<ModalDialogCOMP_COMP>([](ModalDialogCOMP_COMP& d) {
      d.SingleGameBox()->setChecked(true);
      d.accept();
    });
    p_.window->OnMenuCommand(6);
  }

  ProgramPlay p_;
  std::mt19937 random_;
  int tournaments_ = 0;
};

TEST(CloseSoak, Run) {
  const int games = EnvNumber("ZH_SOAK_GAMES", 200);
  const int closes = EnvNumber("ZH_SOAK_CLOSES", 100);
  const int cycles = 4;
  // Declared before `soak` and so destroyed after it: the processors stay busy while the program
  // is torn down.
  BusyLoops busy(EnvNumber("ZH_SOAK_BUSY", 4));
  Soak soak;
  const auto report = [&] {
    const Figures& f = soak.figures;
    std::cout << "close_soak: starts " << f.starts << ", games to the end " << f.gamesToTheEnd
              << ", games without a result " << f.gamesWithoutResult << ", closes " << f.closes << " (by signal "
              << f.closesBySignal << ", of matches " << f.closesOfMatches << ", that waited for the job "
              << f.closesThatWaited << "), settings lost " << f.settingsLost << ", \"Engine stopped\" said "
              << f.engineStoppedSaid << std::endl;
  };
  int played = 0, closed = 0;
  // Alternates the two kinds of run until both goals are met. With the defaults, once 200 games
  // are played only closes follow. The counts come from the figures and not from the number of
  // calls, because a job that ended before its moment adds no close.
  while (played < games || closed < closes) {
    if (played < games) {
      soak.PlayToTheEnd(cycles);
      played = soak.figures.gamesToTheEnd;
    }
    if (closed < closes) {
      soak.CloseAtRandom();
      closed = soak.figures.closes;
    }
    // Printed and flushed each round, so a run that a fault ends still shows how far it came.
    report();
  }
  EXPECT_EQ(soak.figures.gamesWithoutResult, 0);
  EXPECT_EQ(soak.figures.settingsLost, 0);
  EXPECT_EQ(soak.figures.engineStoppedSaid, 0);
}

}  // namespace
}  // namespace zh::test
