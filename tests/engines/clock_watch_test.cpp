// The engine manager's chess clocks on fake timers, the evaluation watch and the
// evaluation history.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/eval_watch.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

class RecordingViews final : public ClockView, public SearchView, public EvalProfileView {
 public:
  void ShowCountdown(int clock, int32_t t) override { calls.push_back("down " + std::to_string(clock) + " " + std::to_string(t)); }
  void ShowCountUp(int clock, int32_t t) override { calls.push_back("up " + std::to_string(clock) + " " + std::to_string(t)); }
  void MarkSide(int side) override { calls.push_back("mark " + std::to_string(side)); }
  void SetLamp(int value) override { lamps.push_back(value); }
  bool StoreScore(int ply, const EvalValue& score, int16_t depth) override {
    stored.push_back(ply * 100000 + score.value * 10 + depth);
    return true;
  }
  std::vector<std::string> calls;
  std::vector<int> lamps;
  std::vector<int> stored;
};

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() {
    services.ticks = 100000;
    engine = manager.Pool().GetSession(manager.Pool().CreateSession());
    manager.SetEngine(engine);
    manager.TimeOverLink = CallbackLink::Bind<ClockTest, &ClockTest::TimeOver>(this);
  }
  int32_t TimeOver(std::intptr_t side) {
    flagged.push_back(side);
    return ++timeOvers, pauseOnTimeOver ? 1 : 0;
  }
  // A clock level of five seconds for the game.
  void BlitzOfFiveSeconds() {
    const TimePeriod t[2] = {{500, 0, 1000, 0}, {0, 0, 1000, 5}};
    engine->SetTimeControl(t, kBlitzControl);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : views.calls) n += c.starts_with(prefix);
    return n;
  }

  RecordingServices services;
  FakeTimers timers{services.ticks};
  RecordingViews views;
  ScopedEngineViews installed{EngineViews{.clock = &views, .search = &views, .profile = &views}};
  EngineManager manager{0, nullptr, 1 << 20};
  ChessEngine* engine = nullptr;
  int timeOvers = 0;
  std::vector<std::intptr_t> flagged;  // whose flag fell, at each time over
  bool pauseOnTimeOver = false;
};

TEST_F(ClockTest, PauseResumeOverrunTakeBackAndCountUp) {
  // A pause of 10 s does not count.
  manager.SwitchClock(1);
  timers.Advance(3000);
  EXPECT_EQ(manager.Elapsed(), 300);
  manager.PauseClock();
  timers.Advance(10000);
  services.ticks += 10000;
  manager.ResumeClock();
  EXPECT_EQ(manager.Elapsed(), 300);
  timers.Advance(1000);
  EXPECT_EQ(manager.Elapsed(), 400);

  // A user pause holds against a plain resume.
  manager.PauseByUser();
  manager.ResumeClock();
  EXPECT_TRUE(manager.IsPaused());
  manager.ResumeByUser();
  EXPECT_FALSE(manager.IsPaused());

  // Over the budget: -1 and the time-over call on every tick until the clock pauses.
  BlitzOfFiveSeconds();
  EXPECT_FALSE(manager.IsCountUp());
  manager.SwitchClock(0);
  views.calls.clear();
  timers.Advance(8000);
  EXPECT_EQ(timeOvers, 3);  // at 6, 7 and 8 s
  EXPECT_EQ(Count("down 0 -1"), 3);
  pauseOnTimeOver = true;
  timers.Advance(3000);
  EXPECT_EQ(timeOvers, 4);
  EXPECT_TRUE(manager.IsPaused());

  // Take-back: the taken-back move's time stays its side's: it goes to that side's move
  // before it, whose budget is then the face of the ply's move, started afresh.
  manager.SwitchClock(4);
  timers.Advance(700);
  engine->Clock.RecordMoveTime(300, 3);
  const int32_t blackBefore = engine->Clock.GetMoveTime(1), whiteBefore = engine->Clock.GetMoveTime(2);
  views.calls.clear();
  manager.TakeBackClock(3);
  EXPECT_EQ(manager.Ply(), 3);
  EXPECT_EQ(manager.Elapsed(), 0);
  EXPECT_EQ(engine->Clock.RecordedCount(), 3);
  EXPECT_EQ(engine->Clock.GetMoveTime(1), blackBefore + 300);
  // The running move's 0.7 s (ply 4 was counted, not yet recorded) stay white's.
  EXPECT_EQ(engine->Clock.GetMoveTime(2), whiteBefore + 70);
  EXPECT_EQ(Count("down 1 " + std::to_string(engine->Clock.GetBudget(3))), 1) << ::testing::PrintToString(views.calls);
  // From a paused clock (a take-back pauses it) the clock stands until it goes on.
  manager.SwitchClock(4);
  manager.PauseClock();
  manager.TakeBackClock(3);
  EXPECT_EQ(manager.Elapsed(), 0);
  timers.Advance(1000);
  EXPECT_EQ(manager.Elapsed(), 0);
  manager.ResumeClock();
  timers.Advance(1000);
  EXPECT_EQ(manager.Elapsed(), 100);

  // Count-up levels add the totals. Back at the start, where neither side has a move
  // left to carry its time: white's move taken back runs on, and black's thinking
  // stays on his face until his next move starts with it.
  engine->Params.SearchType = kLevelAverageTime;
  manager.TimeControlChanged();
  EXPECT_TRUE(manager.IsCountUp());
  manager.ResetClocks(0);
  EXPECT_EQ(manager.TotalA(), 10);
  manager.SwitchClock(1);
  views.calls.clear();
  timers.Advance(2000);
  EXPECT_EQ(views.calls.back(), "up 1 210");
  engine->Clock.RecordMoveTime(500, 0);
  views.calls.clear();
  manager.TakeBackClock(0);
  EXPECT_EQ(manager.TotalA(), 0);
  EXPECT_EQ(manager.TotalB(), 0);
  EXPECT_EQ(manager.Elapsed(), 500);
  EXPECT_EQ(views.calls.front(), "up 1 200");
  EXPECT_EQ(views.calls[1], "up 0 500");
  manager.SwitchClock(1);
  EXPECT_EQ(manager.Elapsed(), 200);
}

// Back at a ply (a take-back): the clock stands paused at the start of that ply's
// move, and both clocks show each side's time there: at a clock level the time left
// (the other side's after its last move), else the time used.
TEST_F(ClockTest, BackAtAPlyTheClocksShowEachSidesTimeThere) {
  const TimePeriod minute[2] = {{6000, 0, 1000, 0}, {0, 0, 1000, 5}};
  engine->SetTimeControl(minute, kBlitzControl);
  manager.ResetClocks(0);
  const int32_t times[] = {500, 300, 900, 200};
  for (int ply = 0; ply < 4; ++ply) engine->Clock.RecordMoveTime(times[ply], ply);
  manager.SwitchClock(4);
  timers.Advance(5000);
  auto backTo = [&](int ply) {
    views.calls.clear();
    manager.ClockBackToPly(ply);
    return views.calls;
  };
  using Calls = std::vector<std::string>;
  // The other side first, then the side to move; no side marked as running.
  EXPECT_EQ(backTo(3), (Calls{"down 0 4630", "down 1 5730", "mark 3"}));
  EXPECT_TRUE(manager.IsPaused());
  EXPECT_EQ(manager.Elapsed(), 0);
  timers.Advance(3000);
  EXPECT_EQ(manager.Elapsed(), 0);
  EXPECT_EQ(backTo(2), (Calls{"down 1 5730", "down 0 5530", "mark 3"}));
  EXPECT_EQ(backTo(0), (Calls{"down 1 6030", "down 0 6030", "mark 3"}));
  // Standing, it runs for no side; set there to run (the user's take-back), it runs:
  // white's move at ply 2 from its time left.
  backTo(2);
  manager.ResumeClock();
  EXPECT_TRUE(manager.IsPaused());
  manager.ClockBackToPly(2, true);
  views.calls.clear();
  timers.Advance(1000);
  EXPECT_EQ(views.calls.back(), "down 0 5430");

  // Counting up, each side shows the time it had used.
  engine->Params.SearchType = kLevelFixedDepth;
  EXPECT_EQ(backTo(3), (Calls{"up 0 1400", "up 1 300", "mark 3"}));
  EXPECT_TRUE(manager.IsCountUp());
  manager.ClockBackToPly(3, true);
  views.calls.clear();
  timers.Advance(2000);
  EXPECT_EQ(views.calls.back(), "up 1 500");
  EXPECT_EQ(timeOvers, 0);
}

// A change of level while a side is to move: a clock level counts down from its own
// time less what each side has used, any other level counts up from the time each side
// has used, the running move's time included in both; a side whose time is used up by
// the new level's count loses on time at once.
TEST_F(ClockTest, AChangeOfLevelCountsTheWayTheNewLevelSays) {
  BlitzOfFiveSeconds();
  manager.ResetClocks(0);
  manager.SwitchClock(2);
  timers.Advance(3000);
  // Fixed depth: the game goes on at its ply, counting up.
  manager.BeginLevelChange();
  engine->Params.SearchType = kLevelFixedDepth;
  manager.LevelChanged(2);
  EXPECT_TRUE(manager.IsCountUp());
  EXPECT_EQ(manager.Ply(), 2);
  timers.Advance(20000);
  EXPECT_EQ(timeOvers, 0);
  EXPECT_EQ(views.calls.back(), "up 0 2300");
  // Back to five seconds for the game: the 23 s of the running move are charged
  // against them, and the side to move is out of time at once.
  manager.BeginLevelChange();
  BlitzOfFiveSeconds();
  manager.LevelChanged(2);
  EXPECT_FALSE(manager.IsCountUp());
  EXPECT_EQ(timeOvers, 1);
  EXPECT_EQ(views.calls.back(), "down 0 -1");
  timers.Advance(2000);
  const int overs = timeOvers;
  // The handicap level sets no clock: it counts up from what each side has used, the
  // 25 s of the running move included.
  engine->Clock.RecordMoveTime(200, 0);
  engine->Clock.RecordMoveTime(100, 1);
  manager.BeginLevelChange();
  engine->SetHandicap(engine->Handicap.Record());
  manager.LevelChanged(2);
  EXPECT_TRUE(manager.IsCountUp());
  timers.Advance(20000);
  EXPECT_EQ(timeOvers, overs);
  EXPECT_EQ(views.calls.back(), "up 0 4700");
}

// A new level that leaves the side not to move without time makes its flag fall at
// once; the side to move, with time left, plays on. In analysis no flag falls.
TEST_F(ClockTest, ALevelThatUsesUpTheWaitingSidesTimeFlagsItAtOnce) {
  for (const bool analysis : {true, false}) {
    SCOPED_TRACE(analysis ? "in analysis" : "in a game");
    services.play.analysisMode = analysis ? 1 : 0;
    flagged.clear();
    views.calls.clear();
    engine->Params.SearchType = kLevelFixedDepth;
    manager.ResetClocks(0);
    manager.SwitchClock(2);
    engine->Clock.RecordMoveTime(100, 0);
    engine->Clock.RecordMoveTime(700, 1);  // black thought 7 s
    timers.Advance(1000);
    manager.BeginLevelChange();
    BlitzOfFiveSeconds();
    manager.LevelChanged(2);
    if (analysis) {
      EXPECT_TRUE(flagged.empty());
    } else {
      EXPECT_EQ(flagged, std::vector<std::intptr_t>{EngineManager::kFlagOfSideNotToMove});
      EXPECT_EQ(Count("down 1 -1"), 1) << "black's face shows his time over";
    }
  }
}

// Each face at every ply of a game, as the move before it left it and when browsed back
// to that ply: the side to move's the time it has for this move, the other side's the
// time it has for its next move, a new period's time or its move's increment already
// added. Each side's allowance for its m-th move (from 0) and the time a move of t is
// charged come from the control's own words, not from the record's tables.
TEST_F(ClockTest, EachFaceShowsTheTimeItsSideHasForItsNextMove) {
  struct Control {
    const char* name;
    std::vector<TimePeriod> periods;
    TimeControlKind kind;
    std::function<int32_t(int m)> allowance;
    std::function<int32_t(int32_t t)> charged;
  };
  const auto same = [](int32_t t) { return t; };
  const std::vector<Control> controls = {
      {"1'/3, 1'/3, 1' for the rest",
       {{6000, 0, 3, 1}, {6000, 0, 3, 1}, {6000, 0, 1000, 1}},
       kTournamentControl,
       [](int m) { return 30 + 6000 * (std::min(m / 3, 2) + 1); },
       same},
      {"1' + 2\" added", {{6000, 200, 1000, 3}, {0, 0, 1000, 5}}, kBlitzControl,
       [](int m) { return 30 + 6000 + 200 * m; }, same},
      {"1' with 2\" taken off each move", {{6000, 200, 1000, 4}, {0, 0, 1000, 5}}, kBlitzControl,
       [](int) { return 6030; }, [](int32_t t) { return std::max(t - 200, 0); }},
  };
  // The thinking time of each ply: white 19 s, 4 s, ...; black 9 s, 1 s, ...
  const std::vector<int32_t> think = {1900, 900, 400, 100, 1300, 250, 500, 800, 150, 50, 700, 300, 1000, 600, 20, 900};
  const int plies = static_cast<int>(think.size());
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    engine->SetTimeControl(control.periods.data(), control.kind);
    ASSERT_FALSE(manager.IsCountUp());
    manager.ResetClocks(0);
    // The face of the side whose next move is its m-th, after its moves of plies below
    // `ply`.
    auto faceOf = [&](int side, int ply) {
      int32_t used = 0;
      int m = 0;
      for (int p = side; p < ply; p += 2, ++m) used += control.charged(think[static_cast<size_t>(p)]);
      return control.allowance(m) - used;
    };
    auto lastShown = [&](int clock) {
      for (auto it = views.calls.rbegin(); it != views.calls.rend(); ++it)
        if (it->starts_with("down " + std::to_string(clock) + " ")) return std::stoi(it->substr(7));
      return -2;
    };
    for (int ply = 0; ply < plies; ++ply) {
      manager.SwitchClock(ply);
      EXPECT_EQ(lastShown(ply & 1), faceOf(ply & 1, ply)) << "to move at ply " << ply;
      EXPECT_EQ(lastShown(1 - (ply & 1)), faceOf(1 - (ply & 1), ply)) << "waiting at ply " << ply;
      timers.Advance(static_cast<uint64_t>(think[static_cast<size_t>(ply)]) * 10);
      engine->Clock.RecordMoveTime(think[static_cast<size_t>(ply)], ply);
    }
    for (int ply = plies; ply >= 0; --ply) {
      views.calls.clear();
      manager.ClockBackToPly(ply);
      EXPECT_EQ(lastShown(ply & 1), faceOf(ply & 1, ply)) << "browsed to ply " << ply;
      EXPECT_EQ(lastShown(1 - (ply & 1)), faceOf(1 - (ply & 1), ply)) << "browsed to ply " << ply;
    }
    EXPECT_EQ(timeOvers, 0);
  }
}

// A side that ran out of time on its last move shows its time over, though its next
// move would bring it a new period; a new level that leaves it so makes its flag fall.
TEST_F(ClockTest, ASideOutOfTimeAtAControlShowsItsTimeOver) {
  const TimePeriod periods[3] = {{6000, 0, 2, 1}, {6000, 0, 1000, 1}, {}};
  engine->SetTimeControl(periods, kTournamentControl);
  ASSERT_FALSE(manager.IsCountUp());
  manager.ResetClocks(0);
  manager.SwitchClock(3);
  // White's first two moves took 70 s of their 60.
  for (const auto& [t, ply] : {std::pair{1000, 0}, std::pair{100, 1}, std::pair{6000, 2}})
    engine->Clock.RecordMoveTime(t, ply);
  views.calls.clear();
  manager.ClockBackToPly(3);
  EXPECT_EQ(Count("down 0 -1"), 1);
  manager.BeginLevelChange();
  engine->SetTimeControl(periods, kTournamentControl);
  manager.LevelChanged(3);
  EXPECT_EQ(flagged, std::vector<std::intptr_t>{EngineManager::kFlagOfSideNotToMove});
}

// Past 12 s on a move the coach hears, every tick, how long the move has run: on a
// countdown and on a count-up clock alike, whatever the clock shows.
TEST_F(ClockTest, TheCoachHearsTheRunningMovesThinkingTime) {
  struct RecordingCoach final : CoachCalls {
    void ThinkingTime(int32_t seconds) override { heard.push_back(seconds); }
    std::vector<int32_t> heard;
  } coach;
  ScopedEngineViews withCoach{EngineViews{.coach = &coach}};
  const TimePeriod fiveMinutes[2] = {{30000, 0, 1000, 0}, {0, 0, 1000, 5}};
  engine->SetTimeControl(fiveMinutes, kBlitzControl);
  ASSERT_FALSE(manager.IsCountUp());
  manager.SwitchClock(1);
  timers.Advance(15000);
  EXPECT_EQ(coach.heard, (std::vector<int32_t>{13, 14, 15}));
  coach.heard.clear();
  engine->Params.SearchType = kLevelAverageTime;
  manager.TimeControlChanged();
  ASSERT_TRUE(manager.IsCountUp());
  manager.ResetClocks(0);
  manager.SwitchClock(1);
  timers.Advance(14000);
  EXPECT_EQ(coach.heard, (std::vector<int32_t>{13, 14}));
}

TEST_F(ClockTest, DrawingOrderAndAnalysisDisplay) {
  BlitzOfFiveSeconds();
  // A new game draws the second clock, then the first, marks neither and pauses.
  views.calls.clear();
  manager.ResetClocks(0);
  ASSERT_GE(views.calls.size(), 3u);
  EXPECT_TRUE(views.calls[0].starts_with("down 1 "));
  EXPECT_TRUE(views.calls[1].starts_with("down 0 "));
  EXPECT_EQ(views.calls[2], "mark 3");
  EXPECT_TRUE(manager.IsPaused());

  // A changed time control draws the other side's clock first.
  manager.SwitchClock(2);
  views.calls.clear();
  manager.TimeControlChanged();
  std::vector<std::string> draws;
  for (const std::string& c : views.calls)
    if (c.starts_with("down")) draws.push_back(c.substr(0, 6));
  EXPECT_EQ(draws, (std::vector<std::string>{"down 1", "down 0"}));

  // Analysis counts up with 1 in the hundredths.
  services.play.analysisMode = 1;
  views.calls.clear();
  timers.Advance(2500);
  EXPECT_EQ(views.calls[views.calls.size() - 2], "up 0 201");
  EXPECT_EQ(views.calls.back(), "up 1 0");
}

TEST_F(ClockTest, LineCountStaysWithinLimits) {
  engine->NumberOfMainlines = 1;
  EXPECT_FALSE(manager.AdjustLineCount(-1));
  EXPECT_TRUE(manager.AdjustLineCount(125));
  EXPECT_EQ(engine->NumberOfMainlines, 126);
  EXPECT_EQ(services.play.nLines, 126);
  EXPECT_FALSE(manager.AdjustLineCount(1));
  EXPECT_EQ(engine->NumberOfMainlines, 126);
}

// A taken-back move that ran for a month (in hundredths, past a tenth of the int32
// range) still runs on from its time.
TEST_F(ClockTest, TakingBackAMonthLongMoveKeepsItsTime) {
  constexpr int32_t kMonth = 30 * 24 * 3600 * 100;
  manager.SwitchClock(2);
  manager.PauseClock();
  engine->Clock.RecordMoveTime(kMonth, 0);
  engine->Clock.RecordMoveTime(kMonth + 500, 1);
  manager.TakeBackClock(1);
  EXPECT_EQ(manager.Ply(), 1);
  EXPECT_EQ(manager.Elapsed(), kMonth + 500);
}

TEST_F(ClockTest, LevelStepsWithinLimits) {
  engine->Params.SearchDepth = 2;
  engine->Stale = false;
  EXPECT_TRUE(manager.AdjustLevel(+1));
  EXPECT_EQ(engine->Params.SearchDepth, 3);
  EXPECT_TRUE(engine->Stale);
  EXPECT_TRUE(manager.AdjustLevel(-1));
  EXPECT_TRUE(manager.AdjustLevel(-1));
  EXPECT_EQ(engine->Params.SearchDepth, 1);
  EXPECT_FALSE(manager.AdjustLevel(-1));
  EXPECT_EQ(engine->Params.SearchDepth, 1);
  engine->Params.SearchDepth = EngineManager::kMaxLevel;
  EXPECT_FALSE(manager.AdjustLevel(+1));
  EXPECT_EQ(engine->Params.SearchDepth, EngineManager::kMaxLevel);
  // Without an engine object nothing changes.
  manager.SetEngine(nullptr);
  EXPECT_FALSE(manager.AdjustLevel(+1));
}

// ---- evaluation watch and history ----

TEST_F(ClockTest, EvaluationWatchLamps) {
  EvalWatch watch;
  struct Case {
    int16_t before, after;
    bool query;
    int lamp;
    bool blunder;
  };
  const std::vector<Case> cases = {
      {100, 200, false, SearchView::kLampBlunder, true},    // 100 is above 80 and above 0.4 x 200
      {200, 300, false, SearchView::kLampDoubtful, false},  // 100 is not above 0.4 x 300
      {200, 230, false, SearchView::kLampQuiet, false},
      {100, 200, true, SearchView::kLampOff, false},  // a running query turns the lamp off
  };
  for (const Case& c : cases) {
    watch.Reset();
    watch.OnNewPly(1);
    watch.Check(EvalValue{kEvalCentipawns, c.before, 0}, false, 5);
    watch.OnNewPly(2);
    watch.SetQueryRunning(c.query);
    EXPECT_EQ(watch.Check(EvalValue{kEvalCentipawns, c.after, 0}, false, 5), c.blunder) << c.after;
    EXPECT_EQ(views.lamps.back(), c.lamp) << c.before << " " << c.after;
  }
  // The profile gets every checked score with its ply and depth.
  EXPECT_EQ(views.stored.back(), 2 * 100000 + 200 * 10 + 5);
}

// The game window's profile as the watch reads it: the history it keeps, cut back as a
// take-back by the user cuts it.
class KeptHistory final : public SearchView, public EvalProfileView {
 public:
  void SetLamp(int value) override { lamp = value; }
  bool StoreScore(int ply, const EvalValue& score, int16_t depth) override { return history.SetItem(ply, score, depth); }
  void TruncateFrom(int ply) override {
    for (int p = ply; p < EvalHistory::kPlies; ++p) history.ClearDepth(p), history.SetItem(p, EvalValue{kEvalNone, 0, 0}, 0);
    history.ClearDepth(ply - 1);
  }
  const EvalHistory* History() const override { return keeps ? &history : nullptr; }

  EvalHistory history;
  bool keeps = true;
  int lamp = -2;
};

// The user (white) is lost since his blunder at ply 2 (-50 to -350); his next move is
// the best (-360), and while the engine thinks on it he takes it back and plays it
// again. The move is judged against the score of the position before it, which the
// history keeps, not against 0: no blunder, no swing for the coach. A worse move is
// still caught; without a history nothing is judged.
TEST(EvalWatchTest, AfterAStepBackTheMoveIsJudgedOnTheScoreBeforeIt) {
  struct Case {
    const char* name;
    bool byUser;       // Ctrl+Left cuts the history back, Left only browses
    bool keeps;        // the profile keeps a history
    bool afterAnswer;  // taken back after the engine's answer: two plies
    int16_t again;     // the engine's score after the move played again
    bool blunder;
    int lamp;
  };
  const std::vector<Case> cases = {
      {"take-back, best move again", true, true, false, -360, false, SearchView::kLampQuiet},
      {"browsed back, best move again", false, true, false, -360, false, SearchView::kLampQuiet},
      {"two plies back, best move again", true, true, true, -360, false, SearchView::kLampQuiet},
      {"take-back, a worse move", true, true, false, -800, true, SearchView::kLampBlunder},
      {"no history", true, false, false, -360, false, SearchView::kLampOff},
  };
  for (const Case& c : cases) {
    RecordingServices services;
    KeptHistory views;
    views.keeps = c.keeps;
    ScopedEngineViews installed{EngineViews{.search = &views, .profile = &views}};
    EvalWatch watch;
    auto engineThinks = [&](int ply, int16_t score) {
      watch.OnNewPly(ply);
      return watch.Check(EvalValue{kEvalCentipawns, score, 0}, true, 8);
    };
    auto back = [&](int ply) {
      watch.OnNewPly(ply);
      if (c.byUser) views.TruncateFrom(ply + 1);
    };
    watch.Reset();
    watch.OnNewPly(0);
    engineThinks(1, -50);
    watch.OnNewPly(2);
    ASSERT_TRUE(engineThinks(3, -350)) << c.name;
    watch.OnNewPly(4);
    ASSERT_FALSE(engineThinks(5, -360)) << c.name;
    if (c.afterAnswer) watch.OnNewPly(6), back(5);
    back(4);
    EXPECT_EQ(engineThinks(5, c.again), c.blunder) << c.name;
    EXPECT_EQ(views.lamp, c.lamp) << c.name;
    EXPECT_EQ(watch.LastSwing() != 0, c.blunder) << c.name;
  }
}

TEST(EvalHistoryTest, EntriesRangeAndAverage) {
  RecordingServices services;
  EvalHistory history;
  const EvalValue s30{kEvalCentipawns, 30, 0}, s20{kEvalCentipawns, 20, 0}, s10{kEvalCentipawns, 10, 0};
  EXPECT_TRUE(history.SetItem(0, s30, 2));
  EXPECT_TRUE(history.SetItem(1, s20, 4));
  EXPECT_TRUE(history.SetItem(2, s10, 4));
  EXPECT_FALSE(history.SetItem(1, s10, 3));  // shallower: refused
  EXPECT_EQ(history.GetItem(1).value, 20);
  EXPECT_TRUE(history.SetItem(1, s30, 6));  // deeper: replaces
  EXPECT_EQ(history.GetItem(1).value, 30);
  EXPECT_TRUE(history.SetItem(1, s20, 6));
  EXPECT_FALSE(history.SetItem(600, s10, 9));
  EXPECT_FALSE(history.SetItem(-1, s10, 9));
  EXPECT_EQ(history.GetItem(600).value, 30);  // entry 0
  EXPECT_EQ(history.GetItem(-5).value, 30);

  int16_t max = 0, min = 0;
  EXPECT_TRUE(history.GetRange(0, 2, max, min));
  EXPECT_EQ(max, 30);
  EXPECT_EQ(min, 10);
  EXPECT_TRUE(history.GetRange(2, 2, max, min));
  EXPECT_EQ(max, 10);
  EXPECT_EQ(min, 10);
  EXPECT_FALSE(history.GetRange(3, 9, max, min));
  EXPECT_FALSE(history.GetRange(2, 1, max, min));
  EXPECT_EQ(history.GetAverage(2, 5), 15);  // plies 2 and 1; ply 0 is not counted
  history.Clear();
  EXPECT_EQ(history.GetItem(1).kind, kEvalNone);
  EXPECT_EQ(history.GetAverage(2, 5), 0);
}

}  // namespace
}  // namespace zh::test
