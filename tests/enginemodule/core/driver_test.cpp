// Time budget, parameters and score conversion, and the order and form of the
// reports of the search driver.
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "search_support.h"
#include "support/test_paths.h"

namespace zh::zelko2::test {
namespace {

struct BudgetCase {
  int mode, t, a, m, depth, ponder;
  int64_t target, max;
  int depth_limit;
  uint8_t flags;
};

TEST(TimeBudget, ClockFieldsGiveTargetMaximumDepthAndFlags) {
  constexpr BudgetCase kCases[] = {
      {1, 300, 0, 0x7FFF, 0, 1, 12000, 24000, 47, 0},  // sudden death
      {1, 300, 0, 40, 0, 1, 10000, 30000, 47, 0},
      {1, 10, 0, 1, 0, 1, 8500, 8500, 47, 0},
      {1, 300, 0, 0, 0, 1, 12000, 24000, 47, 0},  // no moves to go: sudden death
      {1, 300, 0, -4, 0, 1, 12000, 24000, 47, 0},
      {1, 0, 0, 0x7FFF, 0, 1, 0, 0, 47, 0},  // less than a second: first iteration only
      {1, 0, 0, 1, 0, 1, 0, 0, 47, 0},
      {1, 5, 0, 0x7FFF, 0, 1, 500, 500, 47, 0},  // 5 s: the floor is a tenth of the clock
      {1, 3, 0, 0x7FFF, 0, 1, 300, 300, 47, 0},
      {1, -7, -2, -1, 0, 1, 0, 0, 47, 0},
      {1, 60, 2, 40, 0, 1, 6153, 18459, 47, 0},  // increments: 13 moves
      {2, 0, 0, 0, 0, 1, 500, 500, 1, kTimeNoLimit},  // depth 0 searches depth 1
      {2, 0, 0, 0, 99, 1, 500, 500, 47, kTimeNoLimit},
      {3, 0, 0, 0, 5, 1, 500, 500, 5, kTimeMateSearch},
      {4, 0, 0, 0, 0, 1, 500, 500, 47, kTimeNoLimit},
      {9, 0, 0, 0, 0, 1, 500, 500, 47, kTimeNoLimit},
      {1, 30, 0, 0x7FFF, 0, 2, 1200, 2400, 47, 0},  // pondering
  };
  for (const BudgetCase& c : kCases) {
    eng::PositionBlock block = BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", c.mode, c.depth);
    block.clock_seconds = c.t;
    block.increment_seconds = c.a;
    block.moves_to_go = static_cast<int16_t>(c.m);
    block.ponder = static_cast<int16_t>(c.ponder);
    const TimeBudget b = AllocateTime(block);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " T " << c.t << " A " << c.a << " M " << c.m);
    EXPECT_EQ(b.target_ms, c.target);
    EXPECT_EQ(b.max_ms, c.max);
    EXPECT_EQ(b.depth, c.depth_limit);
    EXPECT_EQ(b.time_flags, c.flags);
    EXPECT_EQ(b.pondering, c.ponder == 2);
  }
}

// A running clock is told in whole seconds. Whatever is really left (at least those
// seconds, less than one more), the hard limit, with room for the hand-over of the
// request and the answer, stays below it; without a running clock there is none.
TEST(TimeBudget, HardLimitStaysBelowTheClockLeft) {
  constexpr int64_t kHandOverMs = 100;  // measured: under 15 ms from request to search
  struct ClockCase {
    int64_t left_ms;
    int a, m;
  };
  constexpr ClockCase kClocks[] = {
      {300, 0, 0x7FFF}, {500, 0, 0x7FFF}, {999, 0, 0x7FFF}, {1000, 0, 0x7FFF}, {1500, 0, 0x7FFF},
      {2000, 0, 0x7FFF}, {2999, 0, 0x7FFF}, {5000, 0, 0x7FFF}, {10000, 0, 0x7FFF}, {300000, 0, 0x7FFF},
      {1000, 0, 1}, {2000, 0, 1}, {10000, 0, 1}, {1500, 1, 40}, {60000, 2, 40}, {4000, 0, 3}};
  for (const ClockCase& c : kClocks) {
    eng::PositionBlock block = BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", 1, 0);
    block.clock_seconds = static_cast<int32_t>(c.left_ms / 1000);
    block.increment_seconds = c.a;
    block.moves_to_go = static_cast<int16_t>(c.m);
    const TimeBudget b = AllocateTime(block);
    SCOPED_TRACE(testing::Message() << "left " << c.left_ms << " ms, A " << c.a << " M " << c.m);
    EXPECT_GE(b.hard_ms, std::max(b.max_ms, kHardFloorMs));
    EXPECT_LT(b.hard_ms + kHandOverMs, c.left_ms);
  }
  for (int mode : {2, 3, 4}) EXPECT_EQ(AllocateTime(BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", mode, 3)).hard_ms, 0);
  eng::PositionBlock pondering = BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", 1, 0);
  pondering.clock_seconds = 30;
  pondering.ponder = 2;
  EXPECT_EQ(AllocateTime(pondering).hard_ms, 0);
}

TEST(Scores, ContemptAndReportedValues) {
  EXPECT_EQ(ContemptUnits(15), 40);
  EXPECT_EQ(ContemptUnits(0), 0);
  EXPECT_EQ(ContemptUnits(200), 512);
  struct {
    int32_t s;
    int16_t value, type;
  } const kCases[] = {{296, 100, 1}, {0, 0, 1},       {32672, 1, 2},  {-32672, -1, 2},
                      {32480, 2, 2}, {-32384, -2, 2}, {-256, -116, 1}};
  for (auto c : kCases) {
    ReportScore r = ConvertScore(c.s, 40);
    EXPECT_EQ(r.value, c.value) << c.s;
    EXPECT_EQ(r.type, c.type) << c.s;
  }
  const eng::ReportMove m = ConvertMove(MakeCoreMove(52, 60, 1, kFlagPromoKnight));  // e7e8n
  EXPECT_EQ(m.from, 4 * 8 + 6);
  EXPECT_EQ(m.to, 4 * 8 + 7);
  EXPECT_EQ(m.promotion, 3);
}

std::vector<int32_t> Codes(const RecordingDriver& d) {
  std::vector<int32_t> codes;
  for (const Recorded& r : d.reports) codes.push_back(r.code);
  return codes;
}

TEST(Reports, StartDepthLinesAndNodesInOrder) {
  RecordingDriver d;
  d.Run(BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 2, 4));
  std::vector<int32_t> codes = Codes(d);
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes.front(), eng::kReportSearchStarted);
  EXPECT_EQ(codes.back(), eng::kReportNodes);
  int depths = 0;
  for (const Recorded& r : d.reports) {
    if (r.code == eng::kReportDepth && r.as<eng::DepthBlock>().depth == r.as<eng::DepthBlock>().selective_depth)
      ++depths;
    if (r.code != eng::kReportMainLine) continue;
    const auto b = r.as<eng::MainLineBlock>();
    EXPECT_EQ(b.flags & ~0xC0u, 0x113011u);
    EXPECT_GE(b.line_length, 1);
    EXPECT_EQ(b.score_type, 1);
  }
  EXPECT_EQ(depths, 4);
}

TEST(Reports, FirstMoveFailingLowGivesAOneMoveLine) {
  // The knight forks king and queen: the static value is far above what the king
  // move keeps.
  RecordingDriver d;
  d.Run(BlockOf("4k3/8/8/8/8/8/2n5/Q3K3 w - - 0 1", 2, 2));
  bool fail_low = false;
  for (const Recorded& r : d.reports) {
    if (r.code != eng::kReportMainLine) continue;
    const auto b = r.as<eng::MainLineBlock>();
    if (b.flags & 0x80) {
      fail_low = true;
      EXPECT_EQ(b.line_length, 1);
      EXPECT_EQ(b.flags, 0x113011u | 0x80u);
    }
  }
  EXPECT_TRUE(fail_low);
}

TEST(Reports, NothingAfterAStop) {
  RecordingDriver d;
  size_t stopped_at = 0;
  d.on_post = [&](int32_t code) {
    if (code == eng::kReportDepth && d.depth.depth == 3 && stopped_at == 0) {
      stopped_at = d.reports.size();
      d.control.state.fetch_or(kStateStop);
    }
  };
  d.Run(BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 4, 0));
  ASSERT_GT(stopped_at, 0u);
  EXPECT_EQ(d.reports.size(), stopped_at);
}

// A stop that comes before the search has begun, or before it has found a line, still
// gets an answer: the best line so far, else the first root move; the next search is
// not stopped by it.
TEST(Reports, StoppedSearchAnswersAMoveAndClearsTheStop) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  for (const char* when : {"before", "first depth"}) {
    RecordingDriver d;
    if (std::string(when) == "before") d.control.state.fetch_or(kStateStop);
    d.on_post = [&](int32_t code) {
      if (code == eng::kReportDepth) d.control.state.fetch_or(kStateStop);
    };
    d.Run(BlockOf(fen, 4, 0));
    ASSERT_NE(d.LastMainLine(), nullptr) << when;
    const auto line = d.LastMainLine()->as<eng::MainLineBlock>();
    EXPECT_EQ(line.line_length, 1) << when;
    EXPECT_EQ(line.score_type, 0) << when;
    EXPECT_EQ(d.control.state.load() & kStateStop, 0) << when;
    d.on_post = nullptr;
    d.Run(BlockOf(fen, 2, 3));
    ASSERT_NE(d.LastMainLine(), nullptr) << when;
    EXPECT_EQ(d.LastMainLine()->as<eng::MainLineBlock>().depth, 3) << when;
  }
}

TEST(Reports, OneLegalMoveStopsAfterDepthFour) {
  RecordingDriver d;
  d.Run(BlockOf("7k/8/8/8/8/8/6q1/7K w - - 0 1", 4, 0));
  int deepest = 0;
  for (const Recorded& r : d.reports)
    if (r.code == eng::kReportDepth) deepest = std::max<int>(deepest, r.as<eng::DepthBlock>().depth);
  EXPECT_EQ(deepest, 4);
  EXPECT_EQ(Codes(d).back(), eng::kReportNodes);
}

TEST(Reports, ThreeLinesHaveThreeFirstMoves) {
  RecordingDriver d;
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 2, 6);
  block.lines_wanted = 3;
  d.Run(block);
  bool shallow = false, deep = false;
  for (const Recorded& r : d.reports) {
    if (r.code != eng::kReportMainLine) continue;
    const auto b = r.as<eng::MainLineBlock>();
    if (b.depth < 6) {
      EXPECT_EQ(b.flags, 0x30013u);
      shallow = true;
    } else {
      EXPECT_EQ(b.flags, 0x30013u | 0x3000u | 0x100000u);
      deep = true;
    }
  }
  EXPECT_TRUE(shallow && deep);
  const auto last = d.LastMainLine()->as<eng::MainLineBlock>();
  ASSERT_EQ(last.line_count, 3);
  std::set<std::string> firsts;
  for (int i = 0; i < 3; ++i) firsts.insert(ReportMoveText(last.lines[i][0]));
  EXPECT_EQ(firsts.size(), 3u);
  EXPECT_EQ(ReportMoveText(last.line[0]), ReportMoveText(last.lines[0][0]));
}

TEST(Reports, NextBestStartsTheNextLineWithAnotherMove) {
  RecordingDriver d;
  std::string before;
  size_t requested_at = 0;
  int lines_after = 0;
  d.on_post = [&](int32_t code) {
    if (code != eng::kReportMainLine) return;
    if (requested_at == 0 && d.main_line.depth >= 3) {
      before = ReportMoveText(d.main_line.line[0]);
      requested_at = d.reports.size();
      EXPECT_TRUE(d.driver.RequestNextBest());
    } else if (requested_at != 0 && ++lines_after == 1) {
      EXPECT_NE(ReportMoveText(d.main_line.line[0]), before);
    } else if (lines_after > 3) {
      d.control.state.fetch_or(kStateStop);
    }
  };
  d.Run(BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 4, 0));
  EXPECT_GT(lines_after, 0);
}

TEST(Reports, PonderSearchEndsByItselfAfterPonderHit) {
  RecordingDriver d;
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0);
  block.clock_seconds = 10;
  block.ponder = 2;
  bool hit = false;
  d.on_post = [&](int32_t code) {
    if (code == eng::kReportDepth && d.depth.depth == 3 && !hit) {
      hit = true;
      d.driver.PonderHit();
    }
  };
  d.Run(block);
  EXPECT_TRUE(hit);
  EXPECT_EQ(Codes(d).back(), eng::kReportNodes);
  EXPECT_FALSE(d.control.state.load() & kStateStop);
}

// A pondering search whose time is used up ends by itself; a ponder hit never comes.
TEST(Reports, PonderSearchEndsWhenItsTimeIsUsedUp) {
  RecordingDriver d;
  int64_t tick = 0;
  d.control.now = [&] { return tick += 40; };
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0);
  block.clock_seconds = 30;  // target 1200 ms, maximum 2400 ms
  block.ponder = 2;
  d.on_post = [&](int32_t) {
    if (tick > 20000) d.control.state.fetch_or(kStateStop);  // only a safety net
  };
  d.Run(block);
  EXPECT_FALSE(d.control.state.load() & kStateStop);
  EXPECT_TRUE(d.control.time_flags.load() & kTimeUsedPondering);
  EXPECT_FALSE(d.control.time_flags.load() & kTimeUp);
  EXPECT_EQ(Codes(d).back(), eng::kReportNodes);
}

TEST(Reports, ZeroClockMovesAfterTheFirstIteration) {
  RecordingDriver d;
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0);
  block.clock_seconds = 0;
  d.Run(block);
  EXPECT_EQ(std::ranges::count(Codes(d), eng::kReportDepth), 1);
  EXPECT_NE(d.LastMainLine(), nullptr);
}

// The clock runs from the request's arrival: time spent before the search (the import,
// the table clear, a late thread) is paid from the same budget. Here the setup seems
// to take 150 ms of a one-second clock (hard limit 100 ms): the first iteration runs,
// no second one begins, and the answer is the first iteration's line.
TEST(Reports, TimeBeforeTheSearchCountsAgainstTheBudget) {
  RecordingDriver d;
  int64_t tick = 0;
  d.control.now = [&] { return tick++; };  // every look at the clock costs a millisecond
  d.on_post = [&](int32_t code) {
    if (code == eng::kReportSearchStarted) tick += 150;
  };
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0);
  block.clock_seconds = 1;
  d.Run(block);
  EXPECT_EQ(std::ranges::count(Codes(d), eng::kReportDepth), 1);
  ASSERT_NE(d.LastMainLine(), nullptr);
  const auto line = d.LastMainLine()->as<eng::MainLineBlock>();
  EXPECT_GE(line.line_length, 1);
  EXPECT_EQ(line.score_type, 1);  // a searched line, not the bare first move
  EXPECT_TRUE(d.control.time_flags.load() & kTimeUp);
}

// The last move before a control keeps only the module's margin back: the budget is
// at least 80 % of the clock above it, and the search, on a clock of the nodes, runs
// on to that budget instead of ending after an iteration past half of it.
TEST(TimeBudget, LastMoveBeforeTheControlSpendsTheClockAboveItsMargin) {
  for (int t = 1; t <= 12; ++t) {
    eng::PositionBlock block = BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", 1, 0);
    block.clock_seconds = t;
    block.moves_to_go = 1;
    const int64_t ms = 1000 * t, margin = LastMoveMarginMs(ms);
    const TimeBudget b = AllocateTime(block);
    SCOPED_TRACE(testing::Message() << "T " << t);
    EXPECT_LE(margin, 1500);
    EXPECT_TRUE(b.last_move);
    EXPECT_GE(b.target_ms * 5, (ms - margin) * 4);
  }
  RecordingDriver d;
  d.control.now = [&] { return static_cast<int64_t>(d.engine.node_count() / 200); };
  eng::PositionBlock block = BlockOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0);
  block.clock_seconds = 1;
  block.moves_to_go = 1;
  d.Run(block);
  EXPECT_GE(d.control.Elapsed() * 5, (1000 - LastMoveMarginMs(1000)) * 4);
  // A longer clock keeps a twentieth back: a minute for the control's last move leaves
  // 3 s, beside the whole seconds the clock is told in and the program's own margin.
  for (const int t : {60, 61, 120, 600}) {
    eng::PositionBlock last = BlockOf("8/8/8/8/8/8/8/K6k w - - 0 1", 1, 0);
    last.clock_seconds = t;
    last.moves_to_go = 1;
    const TimeBudget b = AllocateTime(last);
    SCOPED_TRACE(testing::Message() << "T " << t);
    EXPECT_LE(b.max_ms, 1000 * t - 1000 * t / 20);
    EXPECT_LE(b.hard_ms, 1000 * t - 1000 * t / 20);
    EXPECT_GE(b.target_ms * 5, 1000 * t * 4);
  }
  // The clock is read every 5,000 nodes: 25 ms here.
  EXPECT_LE(d.control.Elapsed(), d.driver.budget().hard_ms + 30);
  ASSERT_NE(d.LastMainLine(), nullptr);
  EXPECT_EQ(d.LastMainLine()->as<eng::MainLineBlock>().score_type, 1);
}

// Every main line reported from depth 10 on in real middlegames holds at least six
// legal plies. In the first position the new best move of depth 10 is found with a
// null window and reported before its re-search, which gave a one-move line until the
// table continued it.
TEST(Reports, DeepLinesOfMiddlegamesHoldSixLegalPlies) {
  std::vector<std::string> fens;
  std::ifstream in(std::string(test_paths::Get(test_paths::kSourceDir)) + "/bench/middlegames.fen");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find('\t')));
  ASSERT_EQ(fens.size(), 20u);
  RecordingDriver d(4096);
  int deep = 0, failed_high = 0;
  for (size_t i : {8, 9}) {
    const std::string& fen = fens[i];
    d.Run(BlockOf(fen, 2, 10));
    for (const Recorded& r : d.reports) {
      if (r.code != eng::kReportMainLine) continue;
      const auto b = r.as<eng::MainLineBlock>();
      if (b.depth < 10 || b.score_type != 1) continue;
      ++deep;
      if (b.flags & 0x40) ++failed_high;
      EXPECT_GE(b.line_length, 6) << fen;
      Position p;
      SetFen(p, fen);
      std::string text;
      for (int k = 0; k < b.line_length; ++k) {
        const std::string move = ReportMoveText(b.line[k]);
        text += move + " ";
        const std::vector<Move> legal = LegalMoves(p);
        const auto found = std::ranges::find_if(legal, [&](const Move& m) { return MoveText(m) == move; });
        ASSERT_NE(found, legal.end()) << fen << ": " << text;
        p.MakeMove(found->from, found->to, found->flags);
      }
    }
  }
  EXPECT_EQ(deep, 3);
  EXPECT_EQ(failed_high, 1);
}

}  // namespace
}  // namespace zh::zelko2::test
