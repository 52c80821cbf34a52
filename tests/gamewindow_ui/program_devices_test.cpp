// External devices in the running program: a simulated device on a pseudo-terminal,
// listed in the user's settings, acts on the game window (a new game, its clocks, the
// engine opponent, match offers, the end of a rated game), and a match against it
// ends after its game on the loop's stop button or the search display's stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "widgets/bmp_button.h"
#include "shell/long_jobs.h"
#include "app/ui/message_log.h"
#include "core/rules/board.h"
#include "engines/chess_engine.h"
#include "engines/device_manager.h"
#include "engines/devicehost/com_ports.h"
#include "engines/eval_watch.h"
#include "engines/time_control.h"
#include "engines/ui/device_dialogs.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/pty_peer.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

class ProgramDevices : public ::testing::Test {
 protected:
  ProgramDevices() {
    ComPortTable ports = DefaultComPortTable();
    ports[1] = peer.SlavePath();
    SetComPortTable(ports);
    const fs::path user = fs::path(play.config.folder.path()) / "zelkohome";
    fs::create_directories(user);
    std::ofstream(user / "Z5.ini") << "[Devices]\nNumDevices=1\nDevice1=Simulator\nComPort1=1\n";
  }
  ~ProgramDevices() override { ResetComPortTable(); }

  Device& TheDevice() { return *play.app->Devices()->GetDevice(0); }
  bool Attached() {
    return play.Wait([&] { return play.app->Devices()->Count() == 1 && TheDevice().HostThread() != 0; });
  }
  // The device's lines; back when the program has handled them and a marker behind them.
  void Hear(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) ASSERT_TRUE(peer.WriteLine(line));
    const std::string marker = "mark" + std::to_string(++marks_);
    ASSERT_TRUE(peer.WriteLine("name2 " + marker));
    ASSERT_TRUE(play.Wait([&] { return TheDevice().SecondName() == marker; })) << lines;
  }
  // Whether the program told the device `line`, skipping the lines before it.
  bool DeviceHeard(const std::string& line) {
    for (std::string got = peer.ReadLine(5000); got != "<none>"; got = peer.ReadLine(5000))
      if (got == line) return true;
    return false;
  }

  // How many lines of the message log read `line`.
  int Logged(const std::string& line) {
    MessageLogWindow* log = play.app->Log() ? play.app->Log()->Window() : nullptr;
    int n = 0;
    for (int i = 0; log && i < log->Lines().rowCount(); ++i) n += log->Lines().Line(i).toStdString() == line;
    return n;
  }
  // Accepts the match dialog when it is up, "Save the games" as asked; true when it was.
  static bool AcceptMatchDialog(bool save) {
    auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget());
    if (!dialog) return false;
    dialog->FlagBox()->setChecked(save);
    dialog->accept();
    return true;
  }
  // After `limit` ticks of a script the test ends the match itself; true when it did.
  bool EndOverdueMatch(int& ticks, bool& forced, int limit = 1500) {
    if (++ticks <= limit) return false;
    forced = true;
    play.game->StopDeviceMatch(true);
    return true;
  }

  // Runs `step` every 20 ms inside whatever loop the program runs, until it answers true.
  static void Script(std::function<bool()> step) {
    QTimer::singleShot(20, [step] {
      if (!step()) Script(step);
    });
  }

  // The facts of a device match that passes its checks.
  static DeviceMatchFacts GoodFacts() {
    DeviceMatchFacts facts;
    facts.deviceLoaded = facts.autoplayerFunctions = facts.treeWritable = true;
    facts.treeSize = int64_t{1} << 30;
    facts.hashSize = int64_t{1} << 30;
    return facts;
  }

  PtyPeer peer;
  ProgramPlay play;
  int marks_ = 0;
};

TEST_F(ProgramDevices, GameEventsActOnTheWindowItsModesAndItsClock) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    PlayingParams& playing = play.Playing();

    // New game: the game manager's new game switches engine play on, which ends
    // analysis; a second one keeps the engine opponent.
    play.Drag("e2", "e4");
    ASSERT_TRUE(play.WaitForPly(2));
    play.window->OnMenuCommand(4);
    ASSERT_NE(playing.analysis, 0);
    ASSERT_FALSE(playing.enginePlays);
    struct Step {
      bool analysis, enginePlays;
    } steps[] = {{false, true}, {false, true}};
    for (const Step& s : steps) {
      Hear("new");
      EXPECT_EQ(play.game->Cursor().LineEnd(), 0);
      EXPECT_EQ(playing.analysis != 0, s.analysis);
      EXPECT_EQ(playing.enginePlays, s.enginePlays);
    }

    // The device's clock on both displays, the engine's clock paused.
    Hear("clocks 65 3600");
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    ASSERT_NE(CurrentChessClock(), nullptr);
    EXPECT_EQ(CurrentChessClock()->WhiteTime(), 6500);
    EXPECT_EQ(CurrentChessClock()->BlackTime(), 360000);
    Hear("clocks none");
    EXPECT_EQ(CurrentChessClock()->WhiteTime(), ClockView::kTimeOver);
    EXPECT_EQ(CurrentChessClock()->BlackTime(), ClockView::kTimeOver);

    // The engine opponent follows a full partner only, in the settings and in the game.
    struct Opponent {
      const char* lines;
      bool on;
    } opponents[] = {{"off", true}, {"partner 7\noff", true}, {"partner 102\noff", false}, {"on", true}};
    for (const Opponent& o : opponents) {
      Hear(o.lines);
      EXPECT_EQ(playing.enginePlays, o.on) << o.lines;
      EXPECT_EQ(play.game->settings.enginePlays != 0, o.on) << o.lines;
    }

    // A match offer in a rated game is answered, and no match starts; "not ready" ends
    // the rated game.
    // Counts and cancels match dialogs until the run ends.
    struct Watch {
      int dialogs = 0;
      bool on = true;
    };
    auto watch = std::make_shared<Watch>();
    Script([watch] {
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        ++watch->dialogs;
        dialog->reject();
      }
      return !watch->on;
    });
    play.window->deviceFacts = GoodFacts;
    RatedGame().StartGame();
    ASSERT_TRUE(RatedGame().IsRunning());
    Hear("match 102");
    EXPECT_TRUE(DeviceHeard("ready"));
    EXPECT_EQ(watch->dialogs, 0);
    Hear("notready");
    EXPECT_FALSE(RatedGame().IsRunning());

    // Outside a rated game the offer opens the match dialog; cancelled, no match runs.
    Hear("match 102");
    EXPECT_TRUE(DeviceHeard("ready"));
    EXPECT_EQ(watch->dialogs, 1);
    EXPECT_FALSE(playing.matchRunning);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
    watch->on = false;
  });
}

// Each stop (the loop's tool button, the search display's, the job's) ends the match
// after the game it stops: one game played, the loop's job over and the search
// display's own stop back.
TEST_F(ProgramDevices, AMatchStopsAfterItsGameOnAnyOfItsStops) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    const CallbackLink displayStop = play.window->SearchStopLink();
    const std::function<void()> stops[] = {
        [&] { ClickCell(play.window->Titled(), kFirstToolButton + ToolPlace(play.window->ToolCount() - 1)); },
        [&] { QTest::mouseClick(&play.window->SearchDisplay()->StopButton(), Qt::LeftButton); },
        [&] { ClickCell(play.window->Titled(), kStopJobButton); },
    };
    for (size_t which = 0; which < std::size(stops); ++which) {
      struct Watch {
        bool on = true;
        bool synced = false;
        int enginePlaysAfterSync = -1;
        int ticksSinceSync = 0;
        int ticksSinceStop = -1;  // -1: not stopped yet
        bool forced = false;      // the stop did not end the match: the test ended it
      };
      auto watch = std::make_shared<Watch>();
      Script([this, watch, stop = stops[which]] {
        if (!watch->on) return true;
        if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
          dialog->accept();
          return false;
        }
        if (watch->ticksSinceStop >= 0) {
          if (++watch->ticksSinceStop < 500 || !play.game->IsDeviceMatchRunning()) return false;
          watch->forced = true;
          play.game->StopDeviceMatch(true);
          return true;
        }
        // The engine plays White in the first game: its move is on the board. A settings
        // sync keeps the game from starting the engine itself; the device answers and
        // the engine replies once.
        if (!play.game->IsDeviceMatchRunning() || play.game->Cursor().Ply() < 1) return false;
        if (!watch->synced) {
          watch->synced = true;
          play.window->SyncGameSettings();
          watch->enginePlaysAfterSync = play.game->settings.enginePlays;
          const GameMove& first = *play.game->Cursor().GetMove(0);
          peer.WriteLine(first.from / 8 == 4 ? "move d7d5" : "move e7e5");
          return false;
        }
        if (play.game->Cursor().Ply() < 3) {
          if (++watch->ticksSinceSync < 500) return false;
          watch->forced = true;
          play.game->StopDeviceMatch(true);
          return true;
        }
        // Marked first: a stop waits with events running.
        watch->ticksSinceStop = 0;
        stop();
        return false;
      });
      Hear("match 102");
      watch->on = false;
      EXPECT_GE(watch->ticksSinceStop, 0) << which;
      EXPECT_EQ(watch->enginePlaysAfterSync, 0) << which;
      EXPECT_FALSE(watch->forced) << which;
      EXPECT_FALSE(play.game->IsDeviceMatchRunning()) << which;
      EXPECT_FALSE(play.app->Jobs().IsProcessRunning()) << which;
      // The title counts the stopped game for neither side, as one unfinished.
      EXPECT_NE(play.window->jobTitle.find(":   0-0,"), std::string::npos) << play.window->jobTitle;
      EXPECT_NE(play.window->jobTitle.find(",  1 " + GetMessageText(msg::M_DEVMATCH_UNFINISHED)), std::string::npos)
          << play.window->jobTitle;
      EXPECT_EQ(play.window->SearchStopLink(), displayStop) << which;
      // The match is over: neither side's clock runs on.
      ASSERT_NE(EngineManager::Current(), nullptr);
      EXPECT_TRUE(EngineManager::Current()->IsPaused()) << which;
    }
  });
}

// The end of a device game: the device hears of it after a pause, and is told to save
// the game first when the match dialog's "Save the games" box is ticked; the save waits
// for the device until the match is stopped. Without the box only the reset follows.
TEST_F(ProgramDevices, AFinishedGameIsSavedOnTheDeviceWhenAskedAndTheDeviceIsReset) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    const std::string saveLine = "Send 'Save game' and wait...";
    auto logged = [&](const std::string& line) { return Logged(line); };
    for (const bool save : {true, false}) {
      struct Watch {
        bool on = true;
        bool resultSent = false;
        bool forced = false;
        int ticks = 0;
        std::vector<std::string> heardWhileSaving;  // during the save's wait, before the stop
      };
      auto watch = std::make_shared<Watch>();
      const int drawsBefore = logged("Game #1: draw.");
      Script([&, watch, save] {
        if (!watch->on) return true;
        if (AcceptMatchDialog(save)) return false;
        if (EndOverdueMatch(watch->ticks, watch->forced)) return true;
        // The engine has White: after its first move the device declares a draw.
        if (!watch->resultSent) {
          if (!play.game->IsDeviceMatchRunning() || play.game->Cursor().Ply() < 1) return false;
          peer.Read(50);  // the lines of the game so far
          watch->resultSent = peer.WriteLine("result 1");
          return false;
        }
        if (save) {
          if (logged(saveLine) == 0) return false;
          // The device was told to save and is waited for: no reset yet.
          watch->heardWhileSaving = peer.Read(300);
        } else if (logged("Game #1: draw.") == drawsBefore) {
          return false;
        }
        ClickCell(play.window->Titled(), kFirstToolButton + ToolPlace(play.window->ToolCount() - 1));
        return true;
      });
      Hear("match 102");
      watch->on = false;
      EXPECT_FALSE(watch->forced) << save;
      EXPECT_FALSE(play.game->IsDeviceMatchRunning()) << save;
      EXPECT_EQ(logged("Game #1: draw."), drawsBefore + 1) << save;
      std::vector<std::string> heard = watch->heardWhileSaving;
      for (const std::string& line : peer.Read(1000)) heard.push_back(line);
      // The first game's lines from the draw on: save then new with the box, new alone
      // without it.
      const auto end = std::find(heard.begin(), heard.end(), "new");
      ASSERT_NE(end, heard.end()) << save;
      const std::vector<std::string> tail(std::find_if(heard.begin(), end, [](const std::string& l) {
        return l == "save";
      }), end + 1);
      if (save) {
        EXPECT_EQ(tail, (std::vector<std::string>{"save", "new"}));
        EXPECT_NE(std::find(watch->heardWhileSaving.begin(), watch->heardWhileSaving.end(), "save"),
                  watch->heardWhileSaving.end());
        EXPECT_EQ(std::find(watch->heardWhileSaving.begin(), watch->heardWhileSaving.end(), "new"),
                  watch->heardWhileSaving.end());
        EXPECT_EQ(logged(saveLine), 1);
      } else {
        EXPECT_EQ(tail, (std::vector<std::string>{"new"}));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "save"), 0);
        EXPECT_EQ(logged(saveLine), 1);  // only the first run's
      }
    }
  });
}

// The second game of a match starts with an empty evaluation profile: the first game's
// bars, drawn while the device thought, are gone from its picture and from the screen
// the moment the new game is set up (the engine's scores during the new game would
// otherwise keep putting the redraw off until that game's end).
TEST_F(ProgramDevices, TheSecondGameOfAMatchStartsWithAnEmptyProfile) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    EvalProfileWindow* profile = play.window->Profile();
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->isVisible());
    struct Watch {
      bool on = true;
      bool scored = false;
      bool resultSent = false;
      bool seen = false;  // game 2 was caught at its start
      bool forced = false;
      int ticks = 0;
      size_t firstGameBars = 0;
      size_t barsAtStart = 0;
      int entriesAtStart = 0;
      QImage shown, redrawn;
    };
    auto watch = std::make_shared<Watch>();
    Script([&, watch] {
      if (!watch->on) return true;
      if (AcceptMatchDialog(false)) return false;
      if (EndOverdueMatch(watch->ticks, watch->forced)) return true;
      if (!play.game->IsDeviceMatchRunning()) return false;
      // Game 1: the engine has White. The quick search's score of the opening is too
      // small for a bar, so the watch is given a clear one for the engine's move (as a
      // report of the engine would); once it is drawn the device declares a draw.
      if (!watch->resultSent) {
        if (play.game->Cursor().Ply() < 1 || EvalWatch::Current() == nullptr) return false;
        if (!watch->scored) {
          watch->scored = true;
          EvalWatch::Current()->Check(EvalValue{kEvalCentipawns, 150, 0}, false, 10);
        }
        if (profile->Picture().bars.empty()) return false;
        watch->firstGameBars = profile->Picture().bars.size();
        peer.Read(50);
        watch->resultSent = peer.WriteLine("result 1");
        return false;
      }
      if (Logged("Game #1: draw.") == 0 || play.game->Game().header.GetRound() != 2 ||
          play.game->Cursor().LineEnd() != 0)
        return false;
      watch->seen = true;
      watch->barsAtStart = profile->Picture().bars.size();
      for (int p = 0; p < EvalHistory::kPlies; ++p)
        watch->entriesAtStart += profile->Model().History().GetItem(p).kind != kEvalNone;
      // What the screen shows is what the profile draws of its own history now.
      watch->shown = profile->grab().toImage();
      profile->RedrawNow();
      watch->redrawn = profile->grab().toImage();
      play.game->StopDeviceMatch(true);
      return true;
    });
    Hear("match 102");
    watch->on = false;
    EXPECT_FALSE(watch->forced);
    ASSERT_TRUE(watch->seen);
    EXPECT_GT(watch->firstGameBars, 0u);
    EXPECT_EQ(watch->entriesAtStart, 0);
    EXPECT_EQ(watch->barsAtStart, 0u);
    EXPECT_TRUE(watch->shown == watch->redrawn);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
  });
}

// The device's line goes while the device is to move (its far end closed, as when it
// is unplugged): the match ends at once as without a line, with the word, neither
// clock running and the engine's move still on the board.
TEST_F(ProgramDevices, ALineGoneWhileTheDeviceIsToMoveEndsTheMatchWithAWord) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    struct Watch {
      bool on = true;
      bool closed = false;
      int ticks = 0;
      int heard = 0;        // looks since the device heard the engine's move
      bool forced = false;  // the match did not end of itself: the test ended it
    };
    auto watch = std::make_shared<Watch>();
    Script([this, watch] {
      if (!watch->on) return true;
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        dialog->accept();
        return false;
      }
      if (!watch->closed) {
        // The engine plays White in the first game: once the device has heard its move
        // the program waits for the device's; a few looks later the line goes.
        if (!play.game->IsDeviceMatchRunning() || play.game->Cursor().Ply() < 1) return false;
        if (watch->heard == 0) {
          for (const std::string& line : peer.Read(20))
            if (line.rfind("move ", 0) == 0) watch->heard = 1;
          return false;
        }
        if (++watch->heard < 10) return false;
        peer.Close();
        watch->closed = true;
        return false;
      }
      if (++watch->ticks < 400) return !play.game->IsDeviceMatchRunning();
      watch->forced = true;
      play.game->StopDeviceMatch(true);
      return true;
    });
    play.services.calls.clear();
    Hear("match 102");
    watch->on = false;
    EXPECT_TRUE(watch->closed);
    EXPECT_FALSE(watch->forced);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
    EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
    EXPECT_EQ(play.game->Cursor().Ply(), 1);
    EXPECT_EQ(play.services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_DEVICE_NO_LINE)).size(), 1u)
        << ::testing::PrintToString(play.services.calls);
    ASSERT_NE(EngineManager::Current(), nullptr);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
  });
}

// The engine plays Black, the default tree its book; the device plays 1.e4 and the
// match's tool button is clicked at the engine's turn: once with the book off while
// the engine thinks, once with the book on where the stop and the device's move cross
// (the move reaches the program only after the match has ended, and the book would
// answer it at once). The match ends with the device's move the last on the board:
// no engine move is entered after the stop, no clock runs for either side, and a
// minute later neither face has moved and no result is written.
TEST_F(ProgramDevices, AStopAtTheEnginesTurnEntersNoMoveAndRunsNoClock) {
  // The default tree as the engine's book, copied: a book may learn.
  const fs::path folder = play.config.folder.path();
  for (const char* ext : {".ctg", ".ctb", ".cto"})
    fs::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
  play.options.defaultBook = (folder / "General.ctg").string();
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    ASSERT_NE(play.engine->Book, nullptr);
    for (const bool book : {false, true}) {
      SCOPED_TRACE(book ? "a book move to come" : "the engine thinking");
      play.engine->Params.BookOn = play.engine->GameParams.BookOn = book ? 1 : 0;
      struct Watch {
        bool on = true, sent = false, stopped = false;
        int ticks = 0;
        bool forced = false;
      };
      auto watch = std::make_shared<Watch>();
      Script([this, watch, book] {
        if (!watch->on) return true;
        if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
          dialog->List()->setCurrentRow(2);  // the engine plays Black
          dialog->accept();
          return false;
        }
        if (++watch->ticks > 1500) {
          watch->forced = true;
          play.game->StopDeviceMatch(true);
          return true;
        }
        if (!play.game->IsDeviceMatchRunning() || play.game->EngineSide() != 1) return false;
        if (book) {
          // The device has moved as the stop goes out: its move is handled after the
          // click, when the match has ended.
          ClickCell(play.window->Titled(), kFirstToolButton + ToolPlace(play.window->ToolCount() - 1));
          watch->stopped = peer.WriteLine("move e2e4");
          return true;
        }
        if (!watch->sent) {
          watch->sent = peer.WriteLine("move e2e4");
          return false;
        }
        if (play.game->Cursor().Ply() != 1 || !play.engine->Searching) return false;
        ClickCell(play.window->Titled(), kFirstToolButton + ToolPlace(play.window->ToolCount() - 1));
        watch->stopped = true;
        return true;
      });
      Hear("match 102");
      watch->on = false;
      ASSERT_TRUE(watch->stopped);
      EXPECT_FALSE(watch->forced);
      EXPECT_FALSE(play.game->IsDeviceMatchRunning());
      // Whatever the device and the engine still send has come in.
      Hear("name2 after");
      for (int i = 0; i < 100; ++i) play.Step();
      EXPECT_EQ(play.game->Cursor().Ply(), 1);
      ASSERT_NE(EngineManager::Current(), nullptr);
      EXPECT_TRUE(EngineManager::Current()->IsPaused());
      ChessClock* clock = CurrentChessClock();
      ASSERT_NE(clock, nullptr);
      const int32_t white = clock->WhiteTime(), black = clock->BlackTime();
      play.services.ticks += 60000;
      // The clock's next tick, as its timer gives it.
      EngineManager::Current()->OnClockTick();
      for (int i = 0; i < 20; ++i) play.Step();
      EXPECT_EQ(clock->WhiteTime(), white);
      EXPECT_EQ(clock->BlackTime(), black);
      EXPECT_LE(play.game->Cursor().Ply(), 1);
      EXPECT_EQ(play.game->ResultCode(), kNoResult);
    }
    // The device's new game takes the board up again: the engine answers its move.
    Hear("new\nmove e2e4");
    EXPECT_TRUE(play.WaitForPly(2));
  });
}

// The Autoplayer dialog's "The engine plays" set to Black and its engine name field:
// the engine plays Black in every game under that name, the device moving first.
TEST_F(ProgramDevices, TheEngineTakesTheColourAndTheNameChosenInTheAutoplayerDialog) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    struct Watch {
      bool on = true;
      int engineSide = -1;
      std::string white, black;
      int ticks = 0;
    };
    auto watch = std::make_shared<Watch>();
    Script([this, watch] {
      if (!watch->on) return true;
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        dialog->List()->setCurrentRow(2);  // Black
        dialog->FirstNameField()->setText("Engine A");
        dialog->SecondNameField()->setText("Board B");
        dialog->accept();
        return false;
      }
      if (!play.game->IsDeviceMatchRunning()) return false;
      if (play.game->Game().header.white.LastName().empty() && ++watch->ticks < 500) return false;
      watch->engineSide = play.game->EngineSide();
      watch->white = play.game->Game().header.white.LastName();
      watch->black = play.game->Game().header.black.LastName();
      play.game->StopDeviceMatch(true);
      return true;
    });
    Hear("match 102");
    watch->on = false;
    EXPECT_EQ(watch->engineSide, 1);
    EXPECT_EQ(watch->white, "Board B");
    EXPECT_EQ(watch->black, "Engine A");
    // The device was asked for the first move; the engine played none.
    EXPECT_EQ(play.game->Cursor().Ply(), 0);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
  });
}

// The Autoplayer dialog shows the choices of the last setup again: "Save the games",
// the games field and the engine's colour. A match for which 2 games were typed ends
// by itself after its second game (the device declaring each drawn).
TEST_F(ProgramDevices, TheMatchDialogKeepsItsChoicesAndTheMatchPlaysTheGamesTyped) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    struct Watch {
      bool on = true;
      int dialogs = 0;
      bool savedShown = false;
      int gamesShown = -1, lineShown = -1;
      int drawnRound = 0;  // the last round that the device declared drawn
      int looks = 0;       // looks since the round began
      int ticks = 0;
      bool forced = false;
    };
    auto watch = std::make_shared<Watch>();
    Script([this, watch] {
      if (!watch->on) return true;
      // The first setup: the box ticked, 5 games, the engine Black. The match is only
      // set up: it ends at once.
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        ++watch->dialogs;
        dialog->FlagBox()->setChecked(true);
        dialog->NumberField()->setValue(5);
        dialog->List()->setCurrentRow(2);  // Black
        dialog->accept();
        return false;
      }
      if (EndOverdueMatch(watch->ticks, watch->forced, 3000)) return true;
      if (!play.game->IsDeviceMatchRunning()) return false;
      play.game->StopDeviceMatch(true);
      return true;
    });
    Hear("match 102");
    ASSERT_EQ(watch->dialogs, 1);
    ASSERT_FALSE(play.game->IsDeviceMatchRunning());
    // The second: the choices shown, then no save on the device (each game goes on to
    // the next at once) and 2 games; the device declares each game drawn.
    Script([this, watch] {
      if (!watch->on) return true;
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        ++watch->dialogs;
        watch->savedShown = dialog->FlagBox()->isChecked();
        watch->gamesShown = dialog->NumberField()->value();
        watch->lineShown = dialog->List()->currentRow();
        dialog->FlagBox()->setChecked(false);
        dialog->NumberField()->setValue(2);
        dialog->accept();
        return false;
      }
      if (EndOverdueMatch(watch->ticks, watch->forced, 3000)) return true;
      if (!play.game->IsDeviceMatchRunning()) return watch->drawnRound > 0;
      const int round = play.game->Game().header.GetRound();
      if (round <= watch->drawnRound || play.game->Cursor().LineEnd() != 0) return false;
      if (++watch->looks < 10) return false;
      watch->looks = 0;
      peer.Read(50);
      if (peer.WriteLine("result 1")) watch->drawnRound = round;
      return false;
    });
    Hear("match 102");
    if (play.game->IsDeviceMatchRunning() || watch->drawnRound == 0) {
      ASSERT_TRUE(play.Wait([&] { return !play.game->IsDeviceMatchRunning() && watch->drawnRound > 0; },
                            std::chrono::seconds(60)));
    }
    watch->on = false;
    EXPECT_EQ(watch->dialogs, 2);
    EXPECT_TRUE(watch->savedShown);
    EXPECT_EQ(watch->gamesShown, 5);
    EXPECT_EQ(watch->lineShown, 2);
    EXPECT_FALSE(watch->forced);
    EXPECT_EQ(watch->drawnRound, 2);
    EXPECT_EQ(Logged("Game #1: draw."), 1);
    EXPECT_EQ(Logged("Game #2: draw."), 1);
    EXPECT_EQ(Logged("Game #3: unexpected end."), 0);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
  });
}

// The device's clock faces, white's and black's, as they stand.
struct Faces {
  int32_t white = 0, black = 0;
};
Faces ShownFaces() {
  ChessClock* clock = CurrentChessClock();
  return clock ? Faces{clock->WhiteTime(), clock->BlackTime()} : Faces{-2, -2};
}

// A match at a minute's blitz, the engine white, the device black; each side thinks
// on the fake clock alone. The device takes back at the engine's turn (while it
// thinks) and at its own, one ply and two, and the user takes back one ply from the
// Moves menu while the engine thinks: the engine's search of the position taken
// back ends without a move, the side now to move is asked (the engine searches, the
// device's clock runs), every second each side used stays on its face and in the
// record, and the game goes on and is kept as the board holds it, with no box.
TEST_F(ProgramDevices, TakeBacksFromTheDeviceGoOnWithTheGameAndKeepEachSidesTime) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    play.window->deviceFacts = GoodFacts;
    const TimePeriod blitz[2] = {{6000, 0, 1000, 3}, {}};
    ASSERT_TRUE(play.engine->SetTimeControl(blitz, kBlitzControl));
    play.engine->Params.BookOn = play.engine->GameParams.BookOn = 0;
    play.engine->Params.PermBrain = play.engine->GameParams.PermBrain = 0;
    constexpr int32_t kMinute = 6030;  // a minute's budget with its margin
    const TimeControl& record = play.engine->Clock;
    const auto used = [&](int side, int plies) {
      int32_t total = 0;
      for (int p = side; p < plies; p += 2) total += record.GetMoveTime(p);
      return total;
    };
    struct Step {
      const char* name;
      int atPly;            // the step comes when the game stands here
      bool engineThinking;  // and the engine searches there
      int32_t thinkMs;      // the side to move's thinking before the line
      const char* line;     // the device's line; empty: the take-back of the engine's last move;
                            // null: the user's Take back (the Moves menu)
    };
    const Step steps[] = {
        {"the device's first move", 1, false, 2000, "move e7e6"},
        {"the user's take-back while the engine thinks", 2, true, 800, nullptr},
        {"the device moves after the user's take-back", 1, false, 400, "move e7e6"},
        {"one ply back while the engine thinks", 2, true, 1000, "takeback e7e6"},
        {"the device moves again", 1, false, 1000, "move d7d6"},
        {"two plies back at the device's turn", 3, false, 500, "takeback d7d6"},
        {"the device moves once more", 1, false, 1000, "move d7d5"},
        {"one ply back at the device's turn", 3, false, 300, ""},
        {"the device's next move", 3, false, 300, "move b8c6"},
        {"two plies back while the engine thinks", 4, true, 700, ""},
        {"the device's last move", 3, false, 300, "move b8c6"},
    };
    struct Watch {
      bool on = true, forced = false;
      size_t step = 0;
      int ticks = 0, settle = 0;
      // After a take-back the next step waits until the game has gone back below here.
      int backBelow = -1;
      std::vector<std::string> failures;
      // Each side's thinking so far, by the fake clock: white (the engine), black.
      int32_t thought[2] = {0, 0};
    };
    auto watch = std::make_shared<Watch>();
    const auto check = [&, watch](const std::string& what) {
      EngineManager& clocks = *EngineManager::Current();
      const int ply = play.game->Cursor().Ply();
      const int mover = ply & 1;
      // The record up to the ply on the board, and the move the clock counts.
      int32_t total[2] = {used(0, ply), used(1, ply)};
      total[mover] += clocks.Elapsed();
      const Faces faces = ShownFaces();
      std::ostringstream out;
      if (std::abs(total[0] - watch->thought[0]) > 30 || std::abs(total[1] - watch->thought[1]) > 30)
        out << what << ": the record holds " << total[0] << "/" << total[1] << " for " << watch->thought[0] << "/"
            << watch->thought[1] << "; ";
      if (std::abs(faces.white - (kMinute - watch->thought[0])) > 30 ||
          std::abs(faces.black - (kMinute - watch->thought[1])) > 30)
        out << what << ": the faces show " << faces.white << "/" << faces.black << "; ";
      if (!out.str().empty()) watch->failures.push_back(out.str());
    };
    Script([&, watch, check] {
      if (!watch->on) return true;
      if (AcceptMatchDialog(false)) return false;
      if (EndOverdueMatch(watch->ticks, watch->forced, 3000)) return true;
      if (!play.game->IsDeviceMatchRunning()) return false;
      EngineManager& clocks = *EngineManager::Current();
      GameCursor& cursor = play.game->Cursor();
      if (watch->step == std::size(steps)) {
        // The engine's answer to the last move, then the end of the match.
        if (cursor.Ply() != 5) return false;
        check("at the end");
        play.game->StopDeviceMatch(true);
        return true;
      }
      if (watch->backBelow >= 0) {
        if (cursor.Ply() >= watch->backBelow) return false;
        watch->backBelow = -1;
      }
      const Step& step = steps[watch->step];
      if (cursor.Ply() != step.atPly) return false;
      if (step.engineThinking != clocks.IsEngineThinkingAt(step.atPly)) return false;
      if (step.engineThinking && !play.engine->Searching) return false;
      // The engine's move is in (its clock stands) or its search runs.
      if (!step.engineThinking && clocks.IsEngineThinkingAt(step.atPly - 1)) return false;
      if (watch->settle++ < 3) return false;
      watch->settle = 0;
      check(std::string("before ") + step.name);
      play.services.ticks += static_cast<uint64_t>(step.thinkMs);
      clocks.OnClockTick();
      watch->thought[step.atPly & 1] += step.thinkMs / 10;
      ++watch->step;
      if (!step.line || std::string_view(step.line).empty() || std::string_view(step.line).starts_with("takeback"))
        watch->backBelow = step.atPly;
      if (!step.line) {
        play.window->OnMenuCommand(22);  // Moves > Take back
        return false;
      }
      std::string line = step.line;
      if (line.empty()) {
        // The engine's own last move, taken back (while it thinks, with the device's).
        const GameMove& move = *cursor.GetMove(step.atPly - (step.engineThinking ? 2 : 1));
        line = "takeback " + SquareName(move.from) + SquareName(move.to);
      }
      peer.WriteLine(line);
      return false;
    });
    play.services.calls.clear();
    Hear("match 102");
    watch->on = false;
    EXPECT_FALSE(watch->forced) << "stopped at step " << watch->step;
    EXPECT_EQ(watch->step, std::size(steps));
    EXPECT_TRUE(watch->failures.empty()) << ::testing::PrintToString(watch->failures);
    EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(play.services.calls);
    // The game as the board held it: the device's last moves, no move taken back.
    GameCursor& cursor = play.game->Cursor();
    ASSERT_GE(cursor.LineEnd(), 4);
    EXPECT_EQ(SquareName(cursor.GetMove(1)->from) + SquareName(cursor.GetMove(1)->to), "d7d5");
    EXPECT_EQ(SquareName(cursor.GetMove(3)->from) + SquareName(cursor.GetMove(3)->to), "b8c6");
  });
}

// The device's line goes (it is unplugged) and comes back on the same port (plugged
// in again): the devices dialog says the line has gone, and its OK opens the port
// again; the next match plays against the device without the no-line word.
TEST_F(ProgramDevices, ADeviceUnpluggedAndPluggedBackIsOpenedAgain) {
  play.Run([&] {
    ASSERT_TRUE(Attached());
    DeviceManager& devices = *play.app->Devices();
    std::vector<std::unique_ptr<PtyPeer>> lines;
    PtyPeer* current = &peer;
    for (const bool byDialog : {true, false}) {
      SCOPED_TRACE(byDialog ? "the dialog's OK" : "a new match");
      current->Close();
      ASSERT_TRUE(play.Wait([&] { return devices.Count() == 1 && TheDevice().HostThread() == 0; }));
      // Plugged back: the same port, a new line on it.
      lines.push_back(std::make_unique<PtyPeer>());
      PtyPeer& back = *lines.back();
      current = &back;
      ComPortTable ports = DefaultComPortTable();
      ports[1] = back.SlavePath();
      SetComPortTable(ports);
      if (byDialog) {
        std::string status;
        QTimer names;
        QObject::connect(&names, &QTimer::timeout, [&] { play.services.ticks += 100; });
        names.start(20);
        OnNextModal([&](QWidget& modal) {
          auto& d = dynamic_cast<ModalDialogDEV_LOAD&>(modal);
          d.LoadedList()->setCurrentRow(0);
          status = d.PortStatus()->text().toStdString();
          d.accept();
        });
        play.Key(Qt::Key_J, Qt::ShiftModifier | Qt::AltModifier);
        names.stop();
        EXPECT_EQ(status, GetMessageTextPlain(msg::M_PORT_LINE_GONE));
        ASSERT_EQ(devices.Count(), 1);
        EXPECT_TRUE(play.Wait([&] { return devices.Count() == 1 && TheDevice().HostThread() != 0; }));
        EXPECT_TRUE(devices.HasLine());
        continue;
      }
      play.window->deviceFacts = GoodFacts;
      struct Watch {
        bool on = true, forced = false, heard = false;
        int ticks = 0;
      };
      auto watch = std::make_shared<Watch>();
      PtyPeer* line = &back;
      Script([&, watch, line] {
        if (!watch->on) return true;
        if (AcceptMatchDialog(false)) return false;
        if (EndOverdueMatch(watch->ticks, watch->forced, 1000)) return true;
        play.services.ticks += 20;  // the wait for the device's names goes by
        if (!play.game->IsDeviceMatchRunning() || play.game->Cursor().Ply() < 1) return false;
        // The device hears the engine's move on its new line.
        for (const std::string& heard : line->Read(20))
          if (heard.rfind("move ", 0) == 0) watch->heard = true;
        if (!watch->heard) return false;
        play.game->StopDeviceMatch(true);
        return true;
      });
      play.services.calls.clear();
      play.Key(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
      watch->on = false;
      EXPECT_TRUE(watch->heard);
      EXPECT_FALSE(watch->forced);
      EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_DEVICE_NO_LINE)).empty())
          << ::testing::PrintToString(play.services.calls);
      EXPECT_FALSE(play.game->IsDeviceMatchRunning());
    }
  });
}

// A device on "No port" has no line and never answers: when the match comes to its
// move, the user is told, no clock runs for it and the match ends.
TEST(ProgramDeviceWithoutPort, TheMatchSaysTheDeviceCannotAnswerAndNoClockRuns) {
  ProgramPlay play;
  play.Run([&] {
    // The device dialog's OK loads the Simulator on "No port" so.
    ASSERT_EQ(play.app->Devices()->AddDevice("Simulator", 0), 0);
    ASSERT_EQ(play.app->Devices()->GetDevice(0)->Port(), 0);
    play.window->deviceFacts = [] {
      DeviceMatchFacts facts;
      facts.deviceLoaded = facts.autoplayerFunctions = facts.treeWritable = true;
      facts.treeSize = facts.hashSize = int64_t{1} << 30;
      return facts;
    };
    struct Watch {
      bool on = true;
      int ticks = 0;
      bool forced = false;  // the match did not end of itself: the test ended it
    };
    auto watch = std::make_shared<Watch>();
    std::function<void()> step = [&, watch] {
      if (!watch->on) return;
      if (auto* dialog = qobject_cast<ModalDialogCOMP_DEV*>(QApplication::activeModalWidget())) {
        dialog->accept();
      } else if (play.game->IsDeviceMatchRunning() && ++watch->ticks > 400) {
        watch->forced = true;
        play.game->StopDeviceMatch(true);
        return;
      }
      QTimer::singleShot(20, step);
    };
    QTimer::singleShot(20, step);
    play.services.calls.clear();
    play.Key(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);  // the device match
    watch->on = false;
    EXPECT_FALSE(watch->forced);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
    EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
    // The engine's first move is on the board; then the word, and no clock running.
    EXPECT_EQ(play.game->Cursor().Ply(), 1);
    EXPECT_EQ(play.services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_DEVICE_NO_LINE)).size(), 1u)
        << ::testing::PrintToString(play.services.calls);
    ASSERT_NE(EngineManager::Current(), nullptr);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
  });
}

// Shift+Alt+J, the Simulator added on "No port", OK: while the program still waits for
// the new device's names, the user's Ctrl+Alt+J reaches the game window and opens the
// device match once the devices are loaded; the keys are the game window's again.
TEST(ProgramDeviceWithoutPort, CtrlAltJRightAfterTheDevicesCloseOpensTheMatch) {
  ProgramPlay play;
  play.Run([&] {
    play.window->deviceFacts = [] {
      DeviceMatchFacts facts;
      facts.deviceLoaded = facts.autoplayerFunctions = facts.treeWritable = true;
      facts.treeSize = facts.hashSize = int64_t{1} << 30;
      return facts;
    };
    struct Seen {
      bool on = true, loaded = false, keySent = false, match = false;
      bool keysToGameWindow = false;
      int looks = 0;
    };
    auto seen = std::make_shared<Seen>();
    std::function<void()> step = [&, seen] {
      if (!seen->on) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* devices = qobject_cast<ModalDialogDEV_LOAD*>(modal); devices && !seen->loaded) {
        seen->loaded = true;
        devices->AvailableList()->setCurrentRow(0);
        devices->PortList()->setCurrentRow(0);
        QTest::mouseClick(devices->AddButton(), Qt::LeftButton);
        devices->accept();
      } else if (seen->loaded && !seen->keySent && modal == nullptr &&
                 (QApplication::activeWindow() == play.window->window() || ++seen->looks > 10)) {
        // The user's next key, pressed while the new device's names are waited for (a
        // busy machine takes a look or two to hand the game window the keys; the key
        // comes at the latest a second of waiting for the names after the close).
        QWidget* focus = QApplication::focusWidget();
        seen->keysToGameWindow = focus == play.window || (focus && play.window->isAncestorOf(focus));
        seen->keySent = true;
        QTest::keyClick(focus ? focus : play.window, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
      } else if (auto* match = qobject_cast<ModalDialogCOMP_DEV*>(modal)) {
        seen->match = true;
        match->reject();
      }
      play.services.ticks += 100;  // the wait for names goes by
      QTimer::singleShot(20, step);
    };
    QTimer::singleShot(20, step);
    play.Key(Qt::Key_J, Qt::ShiftModifier | Qt::AltModifier);  // the devices
    ASSERT_EQ(play.app->Devices()->Count(), 1);
    ASSERT_TRUE(seen->keySent) << "the devices were loaded before the key came";
    EXPECT_TRUE(play.Wait([&] { return seen->match; }, std::chrono::seconds(10)))
        << "the first Ctrl+Alt+J went nowhere" << ::testing::PrintToString(play.services.calls);
    seen->on = false;
    EXPECT_TRUE(seen->keysToGameWindow);
    EXPECT_FALSE(play.game->IsDeviceMatchRunning());
  });
}

// Shift+Alt+J with the Simulator loaded on "No port": it is listed once, among the
// loaded devices; COM1 chosen for it and OK loads it again on COM1, where its line
// answers. Removed in the next dialog it is listed once among the drivers.
TEST(ProgramDeviceWithoutPort, AnotherPortForALoadedDeviceLoadsItThere) {
  PtyPeer peer;
  ComPortTable ports = DefaultComPortTable();
  ports[1] = peer.SlavePath();
  SetComPortTable(ports);
  ProgramPlay play;
  play.Run([&] {
    DeviceManager& devices = *play.app->Devices();
    ASSERT_EQ(devices.AddDevice("Simulator", 0), 0);
    const auto lines = [](const QListWidget& list) {
      std::vector<std::string> texts;
      for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
      return texts;
    };
    const auto count = [](const std::vector<std::string>& texts, const std::string& text) {
      return std::count(texts.begin(), texts.end(), text);
    };
    std::vector<std::string> loaded, available;
    // The waits for the devices' names go by.
    QTimer names;
    QObject::connect(&names, &QTimer::timeout, [&] { play.services.ticks += 100; });
    names.start(20);
    OnNextModal([&](QWidget& modal) {
      auto& d = dynamic_cast<ModalDialogDEV_LOAD&>(modal);
      loaded = lines(*d.LoadedList());
      available = lines(*d.AvailableList());
      d.LoadedList()->setCurrentRow(0);
      d.PortList()->setCurrentRow(1);
      d.accept();
    });
    play.Key(Qt::Key_J, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(count(loaded, "Simulator") + count(available, "Simulator"), 1)
        << ::testing::PrintToString(loaded) << ::testing::PrintToString(available);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices.GetDevice(0)->Port(), 1);
    EXPECT_TRUE(play.Wait([&] { return devices.Count() == 1 && devices.GetDevice(0)->HostThread() != 0; }));
    EXPECT_TRUE(devices.HasLine());

    OnNextModal([&](QWidget& modal) {
      auto& d = dynamic_cast<ModalDialogDEV_LOAD&>(modal);
      d.LoadedList()->setCurrentRow(0);
      QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
      loaded = lines(*d.LoadedList());
      available = lines(*d.AvailableList());
      d.reject();
    });
    play.Key(Qt::Key_J, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(count(loaded, "Simulator"), 0);
    EXPECT_EQ(count(available, "Simulator"), 1) << ::testing::PrintToString(available);
    names.stop();
    devices.UnloadAll();
  });
  ResetComPortTable();
}

}  // namespace
}  // namespace zh::test
