// The clocks of a game against the engine in the running program charge each side its
// own thinking time and run for no side that will not move: a refused engine move,
// browsing and take-backs, a change of level in the middle of a game, the
// engine's resignation, a loaded game that has its result and a game without an engine.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/levels_choice.h"
#include "app/ui/commands/levels_dialog.h"
#include "core/rules/position.h"
#include "core/rules/symbols.h"
#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_database.h"
#include "engines/time_control.h"
#include "engines/ui/handicap_dialog.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/selectors.h"
#include "gamewindow_ui/panel_sight_support.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "support/boxes_seen.h"
#include "support/test_fen.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

constexpr int kMoveNowCell = 11;
constexpr int32_t kMinute = 6030;  // a minute's budget with its margin

size_t Boxes(ProgramPlay& p, int text) {
  return p.services.CallsStartingWith("WarningBox: " + GetMessageText(text)).size();
}

// The side to move has waited `ms` on the program's clock, and a clock tick came.
void Wait(ProgramPlay& p, uint64_t ms) {
  p.services.ticks += ms;
  EngineManager::Current()->OnClockTick();
}

// A blitz game of a minute without the book or thinking on the user's time, from the
// start position or `start`.
void NewBlitzGame(ProgramPlay& p, const Position* start = nullptr) {
  const TimePeriod blitz[2] = {{6000, 0, 1000, 3}, {}};
  ASSERT_TRUE(p.engine->SetTimeControl(blitz, kBlitzControl));
  p.engine->Params.BookOn = 0;
  p.engine->Params.PermBrain = 0;
  p.engine->GameParams = p.engine->Params;
  if (start != nullptr)
    p.game->NewGame(start);
  else
    p.Key(Qt::Key_N, Qt::ControlModifier);
  ASSERT_FALSE(EngineManager::Current()->IsCountUp());
}

void Press(ProgramPlay& p, ReplayButton button) {
  QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(button), Qt::LeftButton);
}

// The user thinks `ms`, then plays his move; the engine answers.
void Play(ProgramPlay& p, const char* from, const char* to, uint64_t ms) {
  const int ply = p.game->Cursor().Ply();
  if (ms > 0) Wait(p, ms);
  p.Drag(from, to);
  ASSERT_TRUE(p.WaitForPly(ply + 2)) << from << to;
}

struct Clocks {
  int32_t white, black;
};
Clocks Shown() {
  ChessClock* clock = CurrentChessClock();
  return clock ? Clocks{clock->WhiteTime(), clock->BlackTime()} : Clocks{-2, -2};
}

void ExpectClocks(const Clocks& shown, const Clocks& expected, int32_t tolerance, const std::string& what) {
  EXPECT_NEAR(shown.white, expected.white, tolerance) << what << ": white";
  EXPECT_NEAR(shown.black, expected.black, tolerance) << what << ": black";
}

// What the game's record holds of its header and its own comment.
std::string Record(GameManager& game) {
  const GameHeader& h = game.Game().header;
  std::string text = h.white.LastName() + "|" + h.black.LastName() + "|" + h.tournament.Title() + "|" +
                     h.tournament.Place() + "|" + std::to_string(h.GetDate()) + "|" + std::to_string(h.GetResult());
  if (const AnnotationSet* own = game.Game().body.GameAnnotations()) text += "|" + std::to_string(own->Count());
  return text;
}

// Space, and the touch button "Move now", each with Cancel in the box that asks where
// the engine's move goes (the box leaves the clocks and the notation's title in
// sight): in a game played at a clock level and in a loaded game, the
// game keeps its moves, its header and its result, the engine's clock does not run (no
// flag falls), and back at the end the user's clock runs on from where it stood.
TEST(ProgramClocks, ARefusedEngineMoveChangesNothingOfTheGame) {
  TempDir folder;
  std::ofstream(folder / "loaded.pgn") << "[Event \"Club\"]\n[Site \"Town\"]\n[Date \"1999.01.02\"]\n"
                                          "[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"*\"]\n\n"
                                          "1. e4 e5 2. Nf3 Nc6 *\n";
  PgnDatabase database((folder / "loaded").string(), false, false);
  ASSERT_EQ(database.GetCount(), 1);
  struct Ask {
    const char* name;
    std::function<void(ProgramPlay&)> press;
  };
  const Ask asks[] = {
      {"Space", [](ProgramPlay& p) { p.Key(Qt::Key_Space); }},
      {"Move now", [](ProgramPlay& p) { ClickCell(p.window->MainTouchBox(), kMoveNowCell); }},
  };
  ProgramPlay p;
  p.Run([&] {
    for (const bool loaded : {false, true}) {
      for (const Ask& ask : asks) {
        SCOPED_TRACE(std::string(ask.name) + (loaded ? " in a loaded game" : " in a blitz game"));
        NewBlitzGame(p);
        if (loaded) {
          ASSERT_EQ(p.game->LoadGame(&database, 1, 4, false), 0);
          p.SyncSettings();
        } else {
          Play(p, "e2", "e4", 3000);
          Play(p, "d2", "d4", 4000);
        }
        ASSERT_EQ(p.game->Cursor().Ply(), 4);
        Wait(p, 2000);
        Press(p, kReplayBack);
        ASSERT_EQ(p.game->Cursor().Ply(), 3);
        const std::string record = Record(*p.game);
        const Clocks before = Shown();
        std::vector<int32_t> times;
        for (int ply = 0; ply < 4; ++ply) times.push_back(p.engine->Clock.GetMoveTime(ply));
        const size_t overs = Boxes(p, msg::M_GAME_TIME_OVER);

        bool asked = false;
        OnNextModal([&](QWidget& modal) {
          auto* selector = dynamic_cast<MoveSelector*>(&modal);
          if (selector == nullptr) return;
          asked = true;
          EXPECT_EQ(CoveredPanelParts(*selector, *p.window), "");
          QTest::mouseClick(&selector->Button(3), Qt::LeftButton);
        });
        ask.press(p);
        ASSERT_TRUE(p.Wait([&] { return asked && !p.engine->Searching; }));
        EXPECT_EQ(p.game->Cursor().Ply(), 3);
        EXPECT_EQ(p.game->Cursor().LineEnd(), 4);
        EXPECT_LE(p.game->Cursor().VariationCount(3), 0);
        EXPECT_EQ(Record(*p.game), record);
        EXPECT_TRUE(EngineManager::Current()->IsPaused()) << "no clock runs for the engine";
        Wait(p, 90000);
        ExpectClocks(Shown(), before, 2, "after the refused move");
        EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), overs);
        EXPECT_EQ(p.game->ResultCode(), kNoResult);
        for (int ply = 0; ply < 4; ++ply) EXPECT_EQ(p.engine->Clock.GetMoveTime(ply), times[ply]) << ply;
        if (!loaded) {
          // Back at the end the user's clock runs on from where it stood, and his move
          // is charged with all his thinking.
          Press(p, kReplayForward);
          ASSERT_EQ(p.game->Cursor().Ply(), 4);
          Wait(p, 5000);
          ExpectClocks(Shown(), {before.white - 500, before.black}, 60, "back at the end");
          Play(p, "g1", "f3", 0);
          EXPECT_NEAR(p.engine->Clock.GetMoveTime(4), 700, 60);
        }
      }
    }
  });
}

// Browsing back and forward, and to the start and the end, changes no clock and gives
// no time back: while browsed the clock stands, back at the end it runs on. A take-back
// sets the clocks at that ply's times and the user's thinking from there is charged to
// his next move; taken back to the engine's turn no clock runs until it is asked.
TEST(ProgramClocks, BrowsingGivesNoTimeBackAndATakeBackChargesTheNextMove) {
  struct Row {
    const char* name;
    std::vector<ReplayButton> steps;
    bool takeBack;  // the steps take moves back: the game goes on from there
    bool runsOn;    // the clock ran on meanwhile (going to the start stops no clock)
  };
  const Row rows[] = {
      {"back, back, forward, forward", {kReplayBack, kReplayBack, kReplayForward, kReplayForward}, false, false},
      {"to the start, to the end", {kReplayToStart, kReplayToEnd}, false, true},
      {"back twice, to the end", {kReplayBack, kReplayBack, kReplayToEnd}, false, false},
      {"one take-back", {kReplayTakeBack}, true, false},
      {"two take-backs", {kReplayTakeBack, kReplayTakeBack}, true, false},
  };
  ProgramPlay p;
  p.Run([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      NewBlitzGame(p);
      Play(p, "e2", "e4", 3000);
      Play(p, "g1", "f3", 4000);
      const TimeControl& times = p.engine->Clock;
      Wait(p, 6000);
      const Clocks atEnd = Shown();
      // White's clock starts with his first move.
      ASSERT_EQ(times.GetMoveTime(0), 0);
      ASSERT_NEAR(atEnd.white, kMinute - 400 - 600, 60);
      for (const ReplayButton step : row.steps) {
        Press(p, step);
        // Time while browsed or after a take-back.
        Wait(p, 2000);
      }
      const int ply = p.game->Cursor().Ply();
      if (!row.takeBack) {
        ASSERT_EQ(ply, 4);
        // The clocks show what they showed, the user's having stood while browsed back
        // or run on.
        // (The 2 s after the last step pass at the end.)
        const int32_t browsed = 200 * (row.runsOn ? static_cast<int32_t>(row.steps.size()) : 1);
        ExpectClocks(Shown(), {atEnd.white - browsed, atEnd.black}, 60, "back at the end");
        Wait(p, 3000);
        ExpectClocks(Shown(), {atEnd.white - browsed - 300, atEnd.black}, 60, "running on");
        Play(p, "d2", "d4", 0);
        EXPECT_NEAR(times.GetMoveTime(4), 600 + browsed + 300, 60) << "the time before and after browsing";
      } else if (ply == 3) {
        // The engine's turn: its clock stands at its time before its move.
        ExpectClocks(Shown(), {kMinute - times.GetMoveTime(2), kMinute - times.GetMoveTime(1)}, 2,
                     "taken back to the engine");
        EXPECT_TRUE(EngineManager::Current()->IsPaused());
        Wait(p, 70000);
        EXPECT_EQ(p.game->ResultCode(), kNoResult);
        p.Key(Qt::Key_Space);
        ASSERT_TRUE(p.WaitForPly(4));
      } else {
        ASSERT_EQ(ply, 2);
        // The user's turn: each side keeps every second it used, the moves taken back
        // charged to its last move kept (white's 4 s on Nf3 and 6 s on the next), and
        // the user's 2 s since.
        EXPECT_NEAR(times.GetMoveTime(0), 1000, 60) << "white's time on the moves taken back";
        ExpectClocks(Shown(), {kMinute - times.GetMoveTime(0) - 200, kMinute - times.GetMoveTime(1)}, 60,
                     "taken back to the user");
        Wait(p, 3000);
        Play(p, "d2", "d4", 0);
        EXPECT_NEAR(times.GetMoveTime(2), 500, 60) << "the time since the take-back";
        EXPECT_NEAR(Shown().white, kMinute - 1000 - 500, 60);
      }
    }
  });
}

// A change of level in the middle of a game, from each of a clock level, seconds a
// move and a fixed depth to each other, in a game white began and in one black began
// (the user has the first move): the game keeps its moves, each side keeps its own
// clock, a level that counts up starts each side from the time it has used, a clock
// level charges that time against its own, and the user's clock runs on after the
// change.
TEST(ProgramClocks, AChangeOfLevelInTheMiddleOfAGameKeepsTheGameAndItsSides) {
  struct Level {
    const char* name;
    bool clock;
    std::function<void(ModalLEVELS&)> choose;
  };
  const Level levels[] = {
      {"blitz", true, [](ModalLEVELS& l) { l.Radio(kRadioBlitz)->click(); }},
      {"seconds per move", false,
       [](ModalLEVELS& l) {
         l.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(1);
         l.Radio(kRadioTimePerMove)->click();
       }},
      {"depth", false, [](ModalLEVELS& l) { l.Radio(kRadioDepth)->click(); }},
  };
  ProgramPlay p;
  p.Run([&] {
    p.engine->BlitzControl = {TimePeriod{6000, 0, 1000, 0}, TimePeriod{0, 0, 1000, 5}};
    p.engine->Params.BookOn = 0;
    p.engine->Params.PermBrain = 0;
    EngineManager& engines = *EngineManager::Current();
    for (const bool blackFirst : {false, true}) {
      for (const Level& from : levels) {
        for (const Level& to : levels) {
          if (&from == &to) continue;
          SCOPED_TRACE(std::string(blackFirst ? "black first: " : "white first: ") + from.name + " to " + to.name);
          RunLevels(p, from.choose);
          p.engine->Params.BookOn = 0;
          p.engine->Params.PermBrain = 0;
          p.engine->GameParams = p.engine->Params;
          const Position afterE4 = ParseFenForTest("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
          if (blackFirst)
            p.game->NewGame(&afterE4);
          else
            p.Key(Qt::Key_N, Qt::ControlModifier);
          ASSERT_EQ(engines.IsCountUp(), !from.clock);
          Play(p, blackFirst ? "e7" : "e2", blackFirst ? "e5" : "e4", 3000);
          Play(p, blackFirst ? "g8" : "g1", blackFirst ? "f6" : "f3", 4000);
          Wait(p, 2000);
          const TimeControl& times = p.engine->Clock;
          int32_t engineUsed = 0;
          for (int ply = 1; ply < 4; ply += 2) engineUsed += times.GetMoveTime(ply);
          const Clocks before = Shown();
          auto user = [&](const Clocks& c) { return blackFirst ? c.black : c.white; };
          auto engine = [&](const Clocks& c) { return blackFirst ? c.white : c.black; };

          RunLevels(p, to.choose);
          EXPECT_EQ(engines.IsCountUp(), !to.clock);
          EXPECT_EQ(p.game->Cursor().Ply(), 4);
          EXPECT_EQ(p.game->Cursor().LineEnd(), 4);
          EXPECT_EQ(p.game->IsBlackToMove(), blackFirst);
          const Clocks changed = Shown();
          if (to.clock) {
            // The first move of the game took no time: the clock starts with it.
            EXPECT_NEAR(user(changed), kMinute - 400 - 200, 60);
          } else if (!from.clock) {
            // Count-up to count-up: the clocks go on as they were.
            EXPECT_NEAR(user(changed), user(before), 60);
            EXPECT_NEAR(engine(changed), engine(before), 60);
          } else {
            // The first move of the game took no time: the clock starts with it.
            EXPECT_NEAR(user(changed), 400 + 200, 60);
            EXPECT_NEAR(engine(changed), engineUsed, 60);
          }
          Wait(p, 5000);
          const Clocks later = Shown();
          EXPECT_NEAR(user(later), user(changed) + (to.clock ? -500 : 500), 60) << "the user's own clock runs";
          EXPECT_EQ(engine(later), engine(changed)) << "the engine's clock stands";
          EXPECT_EQ(p.game->ResultCode(), kNoResult);
        }
      }
    }
  });
}

// The time each side has used before `ply` by the game's time record; `blackFirst`:
// the side of ply 0 is black.
Clocks UsedBefore(const TimeControl& times, int ply, bool blackFirst) {
  Clocks used{0, 0};
  for (int p = 0; p < ply; ++p) (((p + (blackFirst ? 1 : 0)) & 1) == 0 ? used.white : used.black) += times.GetMoveTime(p);
  return used;
}

// The profile's redraw, as its timer does it after each step: it shows the clocks at
// the chosen ply.
void RedrawProfile(ProgramPlay& p) {
  EvalProfileWindow* profile = p.window->Profile();
  ASSERT_TRUE(profile != nullptr && profile->isVisible());
  profile->RedrawNow();
}

// Ctrl+H in the middle of a game, in a game white began and in one black began (the
// user has the first move): the game keeps its moves, its sides and its time record,
// each side's clock counts up from the time it has used, and the user's clock runs on
// and charges his move with his thinking before and after the box.
TEST(ProgramClocks, AHandicapChosenInTheMiddleOfAGameKeepsTheGameAndEachSidesTime) {
  ProgramPlay p;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    const Position afterE4 = ParseFenForTest("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    for (const bool blackFirst : {false, true}) {
      SCOPED_TRACE(blackFirst ? "black first" : "white first");
      NewBlitzGame(p, blackFirst ? &afterE4 : nullptr);
      Play(p, blackFirst ? "e7" : "e2", blackFirst ? "e5" : "e4", 3000);
      Play(p, blackFirst ? "g8" : "g1", blackFirst ? "f6" : "f3", 4000);
      Wait(p, 2000);
      const TimeControl& times = p.engine->Clock;
      std::vector<int32_t> record;
      for (int ply = 0; ply < 4; ++ply) record.push_back(times.GetMoveTime(ply));
      const Clocks used = UsedBefore(times, 4, blackFirst);
      auto user = [&](const Clocks& c) { return blackFirst ? c.black : c.white; };
      auto engine = [&](const Clocks& c) { return blackFirst ? c.white : c.black; };

      bool asked = false, runningInBox = false;
      OnNextModal([&](QWidget& modal) {
        auto* handicap = qobject_cast<ModalDialogHAND_OPT*>(&modal);
        if (handicap == nullptr) return;
        asked = true;
        runningInBox = !engines.IsPaused();
        handicap->accept();
      });
      p.Key(Qt::Key_H, Qt::ControlModifier);
      ASSERT_TRUE(asked);
      EXPECT_FALSE(runningInBox) << "a clock ran while the box was up";
      EXPECT_EQ(p.engine->Params.SearchType, kLevelHandicap);
      EXPECT_TRUE(engines.IsCountUp());
      EXPECT_EQ(p.game->Cursor().Ply(), 4);
      EXPECT_EQ(p.game->Cursor().LineEnd(), 4);
      EXPECT_EQ(p.game->IsBlackToMove(), blackFirst);
      for (int ply = 0; ply < 4; ++ply) EXPECT_EQ(times.GetMoveTime(ply), record[ply]) << ply;
      const Clocks changed = Shown();
      EXPECT_NEAR(user(changed), user(used) + 200, 60);
      EXPECT_NEAR(engine(changed), engine(used), 60);
      Wait(p, 5000);
      const Clocks later = Shown();
      EXPECT_NEAR(user(later), user(changed) + 500, 60) << "the user's own clock runs";
      EXPECT_EQ(engine(later), engine(changed)) << "the engine's clock stands";
      // The user's move: his thinking before and after the box is his move's time.
      p.Drag(blackFirst ? "d7" : "d2", blackFirst ? "d5" : "d4");
      ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 5; }));
      EXPECT_NEAR(times.GetMoveTime(4), 700, 60);
      EXPECT_EQ(p.game->ResultCode(), kNoResult);
    }
  });
}

// Two moves in a minute, then a minute for the rest: once a side has played its second
// move its face shows the time it has for its third, the new minute included, while the
// other side's clock runs; the engine answers at once with what it has found.
TEST(ProgramClocks, AfterAControlTheWaitingSidesFaceHoldsTheNewPeriod) {
  ProgramPlay p;
  p.Run([&] {
    const TimePeriod periods[3] = {{6000, 0, 2, 1}, {6000, 0, 1000, 1}, {}};
    ASSERT_TRUE(p.engine->SetTimeControl(periods, kTournamentControl));
    p.engine->Params.BookOn = 0;
    p.engine->Params.PermBrain = 0;
    p.engine->GameParams = p.engine->Params;
    p.Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_FALSE(EngineManager::Current()->IsCountUp());
    const TimeControl& times = p.engine->Clock;
    auto answerNow = [&](int ply) {
      ASSERT_TRUE(p.Wait([&] { return !p.game->IsEngineToMove() || p.engine->HasBestMove(); }));
      Wait(p, 4000);
      if (p.game->IsEngineToMove()) p.Key(Qt::Key_Space);
      ASSERT_TRUE(p.WaitForPly(ply));
    };
    for (const auto& [from, to] : {std::pair{"e2", "e4"}, std::pair{"d2", "d4"}}) {
      const int ply = p.game->Cursor().Ply();
      Wait(p, 7000);
      p.Drag(from, to);
      ASSERT_TRUE(p.game->IsEngineToMove());
      if (ply == 2) {
        // White's two moves are in: his face holds his third move's time.
        Wait(p, 0);
        EXPECT_EQ(Shown().white, 12030 - times.GetUsedSoFar(2)) << "white after his second move";
      }
      answerNow(ply + 2);
    }
    // Black's two moves are in too.
    Wait(p, 0);
    EXPECT_EQ(Shown().black, 12030 - times.GetUsedSoFar(3)) << "black after his second move";
    EXPECT_GT(times.GetUsedSoFar(2), 600);  // the clocks start with the first move
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
  });
}

// Take-backs with Ctrl+Left in a game white began and in one black began (the user has
// the first move): once (to the engine's turn) and twice (to the user's), each face
// shows its own side's time at that ply, also after the profile has shown the ply.
TEST(ProgramClocks, ATakeBackShowsEachSidesTimeOnItsOwnFace) {
  ProgramPlay p;
  p.Run([&] {
    const Position afterE4 = ParseFenForTest("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    for (const bool blackFirst : {false, true}) {
      for (const int takeBacks : {1, 2}) {
        SCOPED_TRACE(std::string(blackFirst ? "black first, " : "white first, ") + std::to_string(takeBacks));
        NewBlitzGame(p, blackFirst ? &afterE4 : nullptr);
        Play(p, blackFirst ? "e7" : "e2", blackFirst ? "e5" : "e4", 1000);
        Play(p, blackFirst ? "g8" : "g1", blackFirst ? "f6" : "f3", 3000);
        Play(p, blackFirst ? "b8" : "b1", blackFirst ? "c6" : "c3", 5000);
        Wait(p, 1000);
        for (int i = 0; i < takeBacks; ++i) p.Key(Qt::Key_Left, Qt::ControlModifier);
        const int ply = p.game->Cursor().Ply();
        ASSERT_EQ(ply, 6 - takeBacks);
        const Clocks used = UsedBefore(p.engine->Clock, ply, blackFirst);
        const Clocks expected{kMinute - used.white, kMinute - used.black};
        ExpectClocks(Shown(), expected, 2, "after the take-back");
        RedrawProfile(p);
        ExpectClocks(Shown(), expected, 2, "after the profile's redraw");
      }
    }
  });
}

// At a level that counts up, browsing back with the replay bar: the clocks show each
// side's time used at the ply browsed to, as the profile shows it, in a game white
// began and in one black began.
TEST(ProgramClocks, BrowsingBackAtACountUpLevelShowsEachSidesTotal) {
  ProgramPlay p;
  p.Run([&] {
    const Position afterE4 = ParseFenForTest("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    for (const bool blackFirst : {false, true}) {
      SCOPED_TRACE(blackFirst ? "black first" : "white first");
      if (blackFirst)
        p.game->NewGame(&afterE4);
      else
        p.Key(Qt::Key_N, Qt::ControlModifier);
      ASSERT_TRUE(EngineManager::Current()->IsCountUp());
      Play(p, blackFirst ? "e7" : "e2", blackFirst ? "e5" : "e4", 1000);
      Play(p, blackFirst ? "g8" : "g1", blackFirst ? "f6" : "f3", 3000);
      Play(p, blackFirst ? "b8" : "b1", blackFirst ? "c6" : "c3", 5000);
      Wait(p, 0);
      const TimeControl& times = p.engine->Clock;
      for (int back = 1; back <= 3; ++back) {
        Press(p, kReplayBack);
        const int ply = p.game->Cursor().Ply();
        ASSERT_EQ(ply, 6 - back);
        RedrawProfile(p);
        const Clocks used = UsedBefore(times, ply, blackFirst);
        // A side that has not moved yet shows 0 as 1 hundredth.
        ExpectClocks(Shown(), {std::max(used.white, 1), std::max(used.black, 1)}, 0, "browsed back " + std::to_string(back));
      }
    }
  });
}

// A change of level with Ctrl+V after white has thought 0, 3 and 2 s on his moves and
// 1.5 s on the running one: each side keeps the time it has really used at every ply,
// and the new level's time is charged against it. From 1' blitz to 2'+3 (white's face
// 2'+3×3 less his 6.5 s), to 30 s (white's time is up: his flag falls at once), to a
// fixed depth, and from 1 s a move to 2 s a move (the faces count up from each side's
// total). At the levels that count up, browsing back shows each ply's totals, and a
// take-back while the engine thinks leaves white's face where it was. Black's time used
// up by the new level (his third move took 40 s) makes his flag fall at once, though
// white is to move.
TEST(ProgramClocks, ALevelChangeKeepsEachSidesTimeUsedAtEveryPly) {
  auto blitzOf = [](int32_t time, int32_t increment) {
    return [time, increment](ProgramPlay& p) {
      p.engine->BlitzControl = {TimePeriod{time, increment, 1000, 3}, TimePeriod{0, 0, 1000, 5}};
      RunLevels(p, [](ModalLEVELS& l) { l.Radio(kRadioBlitz)->click(); });
    };
  };
  auto secondsAMove = [](int seconds) {
    return [seconds](ProgramPlay& p) {
      RunLevels(p, [seconds](ModalLEVELS& l) {
        l.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(seconds);
        l.Radio(kRadioTimePerMove)->click();
      });
    };
  };
  struct Change {
    const char* name;
    std::function<void(ProgramPlay&)> from, to;
    // The faces right after the change from each side's time used; none: a side's
    // time is up.
    std::function<Clocks(int32_t white, int32_t black)> faces;
    int outOfTime = -1;  // 0: white (40 s on his second move), 1: black (on his third)
  };
  const std::vector<Change> changes = {
      {"blitz 1' to 2'+3", blitzOf(6000, 0), blitzOf(12000, 300),
       [](int32_t white, int32_t black) { return Clocks{12930 - white, 12930 - black}; }},
      {"blitz 1' to 30''", blitzOf(6000, 0), blitzOf(3000, 0), nullptr, 0},
      {"blitz 1' to 30'', black's time up", blitzOf(6000, 0), blitzOf(3000, 0), nullptr, 1},
      {"blitz 1' to depth", blitzOf(6000, 0),
       [](ProgramPlay& p) { RunLevels(p, [](ModalLEVELS& l) { l.Radio(kRadioDepth)->click(); }); },
       [](int32_t white, int32_t black) { return Clocks{white, black}; }},
      // The clocks of a game at a level that counts up start at 0.1 s.
      {"1 s a move to 2 s", secondsAMove(1), secondsAMove(2),
       [](int32_t white, int32_t black) { return Clocks{white + 10, black + 10}; }},
  };
  ProgramPlay p;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    const TimeControl& times = p.engine->Clock;
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      change.from(p);
      p.engine->Params.BookOn = 0;
      p.engine->Params.PermBrain = 0;
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      const bool whiteOut = change.outOfTime == 0;
      Play(p, "e2", "e4", 0);
      Play(p, "g1", "f3", whiteOut ? 40000 : 3000);
      Play(p, "b1", "c3", whiteOut ? 0 : 2000);
      Wait(p, 1500);
      ASSERT_EQ(p.game->Cursor().Ply(), 6);
      // The record holds the user's own thinking (and what the events took while his
      // clock ran: the recording clock follows real time while they are handled).
      ASSERT_GE(times.GetMoveTime(2), whiteOut ? 4000 : 300);
      ASSERT_LT(times.GetMoveTime(2), whiteOut ? 4500 : 800);
      if (change.outOfTime == 1) p.engine->Clock.RecordMoveTime(4000, 5);
      std::vector<Clocks> usedAt;
      for (int ply = 0; ply <= 6; ++ply) usedAt.push_back(UsedBefore(times, ply, false));
      const size_t overs = Boxes(p, msg::M_GAME_TIME_OVER);
      // The running move: the user's 1.5 s, and what the events took since the engine's
      // move came.
      const int32_t running = engines.Elapsed();
      ASSERT_GE(running, 150);

      // A level that uses up a side's time says so before it applies; OK applies it.
      const size_t asked = p.services.CallsStartingWith("AskOkCancel: With this level").size();
      if (!change.faces) p.services.answers = {true};
      change.to(p);
      EXPECT_EQ(p.services.CallsStartingWith("AskOkCancel: With this level").size(), asked + (change.faces ? 0 : 1));
      for (int ply = 0; ply <= 6; ++ply) {
        const Clocks used = UsedBefore(times, ply, false);
        EXPECT_EQ(used.white, usedAt[static_cast<size_t>(ply)].white) << "ply " << ply;
        EXPECT_EQ(used.black, usedAt[static_cast<size_t>(ply)].black) << "ply " << ply;
      }
      if (!change.faces) {
        EXPECT_EQ(p.game->ResultCode(), whiteOut ? kBlackWon : kWhiteWon);
        EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), overs + 1);
        continue;
      }
      EXPECT_EQ(p.game->ResultCode(), kNoResult);
      const bool countUp = engines.IsCountUp();
      const Clocks used = usedAt[6];
      Clocks expected = change.faces(used.white, used.black);
      expected.white += countUp ? running : -running;
      ExpectClocks(Shown(), expected, 1, "after the change");
      if (!countUp) continue;

      // Back and forth with the replay bar: each ply's totals.
      for (const ReplayButton button : {kReplayBack, kReplayBack, kReplayBack, kReplayForward, kReplayForward}) {
        Press(p, button);
        const int ply = p.game->Cursor().Ply();
        RedrawProfile(p);
        const Clocks at = usedAt[static_cast<size_t>(ply)];
        ExpectClocks(Shown(), {std::max(at.white, 1), std::max(at.black, 1)}, 0, "browsed to " + std::to_string(ply));
      }
      Press(p, kReplayForward);
      ASSERT_EQ(p.game->Cursor().Ply(), 6);
      // The user thinks on, moves, and takes the move back while the engine thinks.
      Wait(p, 1000);
      const int32_t white = Shown().white;
      p.Drag("d2", "d4");
      ASSERT_TRUE(p.game->IsEngineToMove());
      QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(kReplayTakeBack), Qt::LeftButton);
      ASSERT_EQ(p.game->Cursor().Ply(), 6);
      Wait(p, 0);
      EXPECT_NEAR(Shown().white, white, 10) << "after the take-back";
      EXPECT_EQ(Shown().black, std::max(used.black, 1));
    }
  });
}

// One take-back rule at each kind of level (a clock level, seconds a move, a fixed
// depth): every second a side has used stays charged to it, whether the move it was
// spent on is taken back while the engine thinks on it, at the engine's turn or at the
// user's, and whether the game is browsed meanwhile. At every step each face shows
// the side's time (left, or used) and the record holds it, the move the clock counts
// included; the engine's clock stands at its turn until it is asked. Times come from
// the fake clock alone (the engine's answers take what the wait for them counts).
TEST(ProgramClocks, ATakeBackKeepsEverySecondEachSideUsed) {
  enum Act { kThink, kMove, kMoveThinking, kTakeBack, kBack, kForward, kOverwrite };
  struct Step {
    Act act;
    int32_t ms = 0;  // kThink: the side to move thinks this long
    const char* from = nullptr;
    const char* to = nullptr;
  };
  const std::vector<Step> steps = {
      {kMove, 0, "e2", "e4"},          {kThink, 4000},       {kMove, 0, "g1", "f3"},
      {kThink, 2000},                  {kMoveThinking, 0, "d2", "d4"},
      {kThink, 1500},  // the engine thinks on d4
      {kTakeBack},                     {kThink, 1000},  // d4 taken back while the engine thinks
      {kTakeBack},                     {kThink, 5000},  // at the engine's turn: its clock stands
      {kTakeBack},                     {kThink, 1000},  // Nf3 taken back: the user's clock runs
      {kBack},                         {kThink, 3000},       {kBack},    {kForward},
      {kForward},                      {kThink, 1000},  // back at the ply: the clock runs on
      {kOverwrite, 0, "b1", "c3"},     {kThink, 2000},       {kMove, 0, "d2", "d4"},
  };
  struct Level {
    const char* name;
    std::function<void(ProgramPlay&)> set;
  };
  const Level levels[] = {
      {"a minute's blitz", [](ProgramPlay& p) { NewBlitzGame(p); }},
      {"3 s a move",
       [](ProgramPlay& p) {
         SetSecondsAMove(p, 3);
         p.Key(Qt::Key_N, Qt::ControlModifier);
       }},
      {"depth 3",
       [](ProgramPlay& p) {
         p.engine->SetSearchParams(SearchParams{3, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1});
         p.engine->GameParams = p.engine->Params;
         p.Key(Qt::Key_N, Qt::ControlModifier);
       }},
  };
  ProgramPlay p;
  p.Run([&] {
    for (const Level& level : levels) {
      SCOPED_TRACE(level.name);
      level.set(p);
      EngineManager& clocks = *EngineManager::Current();
      const bool countUp = clocks.IsCountUp();
      const TimeControl& record = p.engine->Clock;
      // Each side's thinking by the fake clock: white (the user), black (the engine).
      int32_t thought[2] = {0, 0};
      for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::string what = "step " + std::to_string(i);
        const int ply = p.game->Cursor().Ply();
        switch (step.act) {
          case kThink:
            // The side whose clock counts: the user's, or the engine's while it thinks.
            if (!clocks.IsPaused()) thought[clocks.Ply() & 1] += step.ms / 10;
            Wait(p, step.ms);
            break;
          case kMove:
            p.Drag(step.from, step.to);
            ASSERT_TRUE(p.WaitForPly(ply + 2)) << what;
            Wait(p, 0);
            // The engine's answer took what the wait for it let the clock count; the
            // rest of the wait's last step, after the answer, is the user's.
            thought[1] += record.GetMoveTime(ply + 1);
            thought[0] += clocks.Elapsed();
            break;
          case kMoveThinking:
            p.Drag(step.from, step.to);
            ASSERT_TRUE(p.game->IsEngineToMove()) << what;
            break;
          case kTakeBack:
            p.Key(Qt::Key_Left, Qt::ControlModifier);
            ASSERT_EQ(p.game->Cursor().Ply(), ply - 1) << what;
            break;
          case kBack:
            Press(p, kReplayBack);
            break;
          case kForward:
            Press(p, kReplayForward);
            break;
          case kOverwrite:
          {
            // Shift+drag: the move takes the place of the rest of the line.
            BoardWindow2D& board = *p.board;
            const int half = board.SquareSize() / 2;
            const QPoint a = board.SquareOrigin(ProgramPlay::Sq(step.from)) + QPoint(half, half);
            const QPoint b = board.SquareOrigin(ProgramPlay::Sq(step.to)) + QPoint(half, half);
            QTest::mousePress(&board, Qt::LeftButton, Qt::ShiftModifier, a);
            QTest::mouseMove(&board, (a + b) / 2);
            QTest::mouseMove(&board, b);
            QTest::mouseRelease(&board, Qt::LeftButton, Qt::ShiftModifier, b);
          }
            ASSERT_TRUE(p.WaitForPly(ply + 2)) << what;
            Wait(p, 0);
            thought[1] += record.GetMoveTime(ply + 1);
            thought[0] += clocks.Elapsed();
            break;
        }
        // Browsed back, the clocks show the ply browsed to: nothing to check there.
        const int at = p.game->Cursor().Ply();
        if (at != clocks.Ply()) continue;
        // The record up to the ply, and the move the clock counts.
        int32_t total[2] = {0, 0};
        for (int q = 0; q < at; ++q) total[q & 1] += record.GetMoveTime(q);
        total[at & 1] += clocks.Elapsed();
        EXPECT_NEAR(total[0], thought[0], 30) << what << ": white's time in the record";
        EXPECT_NEAR(total[1], thought[1], 30) << what << ": black's time in the record";
        const Clocks expected = countUp ? Clocks{thought[0], thought[1]}
                                        : Clocks{kMinute - thought[0], kMinute - thought[1]};
        ExpectClocks(Shown(), expected, 30, what);
      }
      EXPECT_EQ(p.game->ResultCode(), kNoResult);
    }
  });
}

// The engine gives up: its clock stands from that moment, while the box that says so
// is up and after it.
TEST(ProgramClocks, TheClocksStandFromTheEnginesResignation) {
  ProgramPlay p;
  BoxesSeen boxes(p.services);
  p.options.boxes = &boxes;
  p.Run([&] {
    p.Playing().resign = 1;
    const Position start = ParseFenForTest("7k/6pp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    p.game->NewGame(&start);
    bool runningAtBox = false, boxSeen = false;
    boxes.seen = [&] {
      boxSeen = true;
      runningAtBox = runningAtBox || !EngineManager::Current()->IsPaused();
    };
    for (const char* file : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
      const int ply = p.game->Cursor().Ply();
      p.Drag((std::string(file) + "2").c_str(), (std::string(file) + "3").c_str());
      if (!p.Wait([&] { return p.game->ResultCode() != kNoResult || p.game->Cursor().Ply() == ply + 2; })) break;
      if (p.game->ResultCode() != kNoResult) break;
    }
    ASSERT_EQ(p.game->ResultCode(), kWhiteWon);
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(runningAtBox) << "a clock ran while the resignation's box was up";
    Wait(p, 0);
    const Clocks ended = Shown();
    Wait(p, 30000);
    ExpectClocks(Shown(), ended, 0, "after the resignation");
    boxes.seen = nullptr;
  });
}

// A loaded game that has its result: a move at its end is refused with the box that
// says the game has ended and the result stays; in analysis the engine's move after
// its end keeps the result too.
TEST(ProgramClocks, ALoadedGameWithAResultKeepsItAtItsEnd) {
  TempDir folder;
  std::ofstream(folder / "won.pgn") << "[Event \"Won\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n";
  PgnDatabase database((folder / "won").string(), false, false);
  ASSERT_EQ(database.GetCount(), 1);
  ProgramPlay p;
  p.Run([&] {
    ASSERT_EQ(p.game->LoadGame(&database, 1, 4, false), 0);
    ASSERT_EQ(p.game->ResultCode(), kWhiteWon);
    const size_t boxes = Boxes(p, msg::M_GAME_ALREADY_ENDED);
    p.Drag("d2", "d4");
    EXPECT_EQ(Boxes(p, msg::M_GAME_ALREADY_ENDED), boxes + 1);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 4);
    EXPECT_EQ(p.game->Game().header.GetResult(), kWhiteWon);

    // In analysis the engine's move goes in after the end; the result stays.
    ASSERT_EQ(p.game->LoadGame(&database, 1, 4, false), 0);
    p.Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_TRUE(p.game->settings.analysisMode);
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->HasBestMove(); }));
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 5; }, std::chrono::seconds(10)));
    EXPECT_EQ(p.game->Game().header.GetResult(), kWhiteWon);
    EXPECT_EQ(p.game->ResultCode(), kWhiteWon);
  });
}

// A loaded game that has its result, taken back twice before its end (after the engine
// has moved past its end in analysis): the game goes on without its result and the
// engine answers the user's move; the views' refresh while it thinks does not end its
// search, though no side of the loaded game is the engine's yet.
TEST(ProgramClocks, ALoadedGameTakenBackGoesOnAndTheEngineAnswers) {
  TempDir folder;
  std::ofstream(folder / "won.pgn") << "[Event \"Won\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n";
  PgnDatabase database((folder / "won").string(), false, false);
  ASSERT_EQ(database.GetCount(), 1);
  ProgramPlay p;
  p.Run([&] {
    // After an engine's move in analysis past the game's end.
    ASSERT_EQ(p.game->LoadGame(&database, 1, 4, false), 0);
    p.Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_TRUE(p.game->settings.analysisMode);
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->HasBestMove(); }));
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 5; }, std::chrono::seconds(10)));
    p.Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(p.game->settings.analysisMode);

    ASSERT_EQ(p.game->LoadGame(&database, 1, 4, false), 0);
    ASSERT_EQ(p.game->ResultCode(), kWhiteWon);
    Press(p, kReplayTakeBack);
    Press(p, kReplayTakeBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    p.Drag("d2", "d4");
    ASSERT_EQ(p.game->Cursor().Ply(), 3);
    ASSERT_TRUE(p.WaitForPly(4));
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);
  });
}

// Without an engine (its module is no engine) the user's move gets no answer: he is
// told once that no engine is loaded, and no clock runs for the engine.
TEST(ProgramClocks, WithoutAnEngineTheUserIsToldAndNoClockRuns) {
  ProgramPlay p;
  std::ofstream(std::filesystem::path(p.config.folder / "Engines") / "ZelkoHome2.eng", std::ios::trunc) << "not an engine\n";
  p.Run([&] {
    NewBlitzGame(p);
    const size_t overs = Boxes(p, msg::M_GAME_TIME_OVER);
    p.Drag("e2", "e4");
    p.Wait([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(Boxes(p, msg::M_NO_ENGINE_LOADED), 1u);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    const Clocks shown = Shown();
    Wait(p, 70000);
    ExpectClocks(Shown(), shown, 0, "no clock runs");
    EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), overs);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.board->inputEnabled, 1);
    // Asked again, the engine still does not move, and the user is not told again.
    p.Key(Qt::Key_Space);
    p.Wait([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(Boxes(p, msg::M_NO_ENGINE_LOADED), 1u);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    EXPECT_EQ(p.game->Cursor().Ply(), 1);
  });
}

// The user's flag falls in a variation (his move before the game's end went into a new
// variation): he is told, the clock stops, and neither the game nor its header gets a
// result; back on the game's line the game goes on and the engine answers.
TEST(ProgramClocks, AFlagInAVariationDecidesNothing) {
  ProgramPlay p;
  p.Run([&] {
    NewBlitzGame(p);
    Play(p, "e2", "e4", 0);
    Play(p, "g1", "f3", 1000);
    Press(p, kReplayBack);
    Press(p, kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    // "New variation" in the box that asks where the move goes.
    OnNextModal([](QWidget& modal) {
      if (auto* selector = dynamic_cast<MoveSelector*>(&modal)) QTest::mouseClick(&selector->Button(0), Qt::LeftButton);
    });
    p.Drag("d2", "d4");
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 4 && !p.game->IsEngineToMove(); }));
    ASSERT_GT(p.game->Cursor().Lines().Count(), 0);
    const size_t overs = Boxes(p, msg::M_GAME_TIME_OVER);
    Wait(p, 70000);
    EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), overs + 1);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    // Back on the game's line at its end the user plays on.
    p.game->GotoVariationStart();
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 0);
    p.game->GotoEnd();
    ASSERT_EQ(p.game->Cursor().Ply(), 4);
    EXPECT_FALSE(p.game->IsGameOver());
    Play(p, "d2", "d4", 0);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    // The clock goes on from white's time at that ply of the game.
    EXPECT_LT(p.engine->Clock.GetMoveTime(4), 100);
    EXPECT_NEAR(Shown().white, kMinute - p.engine->Clock.GetMoveTime(2) - p.engine->Clock.GetMoveTime(4), 60);
  });
}

// The user mates in a variation (his first move went into a new variation): the game
// is not decided, no clock runs for the mated side and no flag falls; browsing onto
// the variation asks which line with the clocks and the notation's title in sight;
// back on the game's line the user plays on and his clock goes on from that ply.
TEST(ProgramClocks, AMateInAVariationDecidesNothingAndHoldsTheClocks) {
  ProgramPlay p;
  p.Run([&] {
    const Position start = ParseFenForTest("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    NewBlitzGame(p, &start);
    Play(p, "h2", "h3", 1000);
    Press(p, kReplayBack);
    Press(p, kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 0);
    OnNextModal([](QWidget& modal) {
      if (auto* selector = dynamic_cast<MoveSelector*>(&modal)) QTest::mouseClick(&selector->Button(0), Qt::LeftButton);
    });
    const size_t overs = Boxes(p, msg::M_GAME_TIME_OVER);
    p.Drag("a1", "a8");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    ASSERT_GT(p.game->Cursor().Lines().Count(), 0);
    p.Wait([] { return false; }, std::chrono::seconds(1));
    EXPECT_FALSE(p.engine->Searching) << "the mated side has no move to search";
    EXPECT_TRUE(EngineManager::Current()->IsPaused()) << "a clock runs for the mated side";
    Wait(p, 0);
    const Clocks mated = Shown();
    Wait(p, 70000);
    ExpectClocks(Shown(), mated, 0, "after the mate in the variation");
    // Space asks the mated side for no move; a change of level (which asks the side to
    // move for its move and lets a paused clock run on) starts no clock.
    p.Key(Qt::Key_Space);
    EXPECT_FALSE(p.engine->Searching);
    RunLevels(p, [](ModalLEVELS& l) { l.Radio(kRadioBlitz)->click(); });
    Wait(p, 0);
    const Clocks changed = Shown();
    Wait(p, 70000);
    ExpectClocks(Shown(), changed, 0, "after a change of level");
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), overs);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);

    // Back to the start and forward: the box that asks which line leaves the clocks
    // and the notation's title in sight; the game's line is chosen by Escape.
    p.game->GotoVariationStart();
    p.game->GotoPly(0);
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 0);
    bool asked = false;
    OnNextModal([&](QWidget& modal) {
      auto* selector = dynamic_cast<LineSelector*>(&modal);
      if (selector == nullptr) return;
      asked = true;
      EXPECT_EQ(CoveredPanelParts(*selector, *p.window), "");
      selector->reject();
    });
    Press(p, kReplayForward);
    EXPECT_TRUE(asked);
    Press(p, kReplayForward);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 0);
    EXPECT_FALSE(p.game->IsGameOver());
    // The move back on the game's line starts the clock from each side's time at that
    // ply.
    Play(p, "g2", "g3", 0);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_LT(p.engine->Clock.GetMoveTime(2), 100);
    EXPECT_NEAR(Shown().white, kMinute - p.engine->Clock.GetMoveTime(0) - p.engine->Clock.GetMoveTime(2), 60);
  });
}

}  // namespace
}  // namespace zh::test
