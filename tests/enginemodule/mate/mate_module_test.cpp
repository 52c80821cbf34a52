// The mate module as the program drives it: loaded by the engine host, asked by
// position blocks, answering in report blocks. Stockfish is the reference: its mate
// search for direct mates, its move lists for a brute force over selfmates and
// helpmates.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "enginemodule/host/engine_host.h"
#include "enginemodule/host/host_fixture.h"
#include "enginemodule/zelkohome2/core/engine.h"
#include "enginemodule/zelkohome2/core/fen.h"
#include "support/uci_engine.h"

namespace zh::eng {
namespace {

using namespace std::chrono_literals;
using Line = std::vector<std::string>;

std::string MatePath() {
  return (std::filesystem::path(ZH_ZELKOHOME2_MODULE).parent_path() / "mate.eng").string();
}

std::string MoveText(const ReportMove& m) {
  std::string t;
  for (int s : {m.from, m.to}) t += static_cast<char>('a' + s / 8), t += static_cast<char>('1' + s % 8);
  if (m.promotion != 0) t += "  qnbr"[m.promotion];
  return t;
}

struct Answer {
  std::vector<Line> lines;
  std::vector<int> scores;
  bool done = false;  // the search ended
  int main_lines = 0;  // main-line reports
};

// The module started in an engine instance of the host.
class MateModule {
 public:
  MateModule() : engine_(recorder_, MatePath()) { start_ = engine_.StartCode(); }
  ~MateModule() { engine_.Exit(); }

  int start_code() const { return start_; }

  void Ask(const std::string& fen, int16_t mode, int moves, int wanted) {
    PositionBlock block{};
    zelko2::CorePosition position;
    ASSERT_TRUE(zelko2::ParseFen(fen, position)) << fen;
    zelko2::Engine::ToBlock(position, block);
    block.header.size = sizeof(block);
    block.header.engine_id = engine_.id;
    block.mode = mode;
    block.depth = static_cast<int16_t>(2 * moves - 1);  // plies, as the mate dialog sends them
    block.lines_wanted = static_cast<int16_t>(wanted);
    block.one = 1;
    asked_ = recorder_.Of(engine_.id, kReportMainLine).size();
    ASSERT_TRUE(engine_.Post(kRequestSearch, reinterpret_cast<intptr_t>(&block)));
  }
  void Stop() { ASSERT_TRUE(engine_.Post(kRequestStop)); }
  // Waits for the search to report that it has begun the mates in `moves` moves.
  bool WaitForDepth(int moves) {
    return recorder_.WaitFor(engine_.id, [&](enginehost::Report& r) {
      return r.code == kReportDepth && r.as<DepthBlock>()->depth >= moves;
    });
  }

  // The answer once the search has ended (within `bound`).
  Answer Wait(std::chrono::seconds bound = 120s) {
    Answer answer;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!answer.done && std::chrono::steady_clock::now() < end)
      answer.done = recorder_.WaitForCode(engine_.id, kReportSearchDone);
    const std::vector<enginehost::Report*> reports = recorder_.Of(engine_.id, kReportMainLine);
    answer.main_lines = static_cast<int>(reports.size() - asked_);
    if (answer.main_lines == 0) return answer;
    const auto* b = reports.back()->as<MainLineBlock>();
    EXPECT_EQ(b->flags & 0x13u, 0x13u);
    for (int i = 0; i < b->line_count; ++i) {
      Line line;
      for (int j = 0; j < b->line_move_counts[i]; ++j) line.push_back(MoveText(b->lines[i][j]));
      answer.lines.push_back(line);
      answer.scores.push_back(b->line_score_values[i]);
      EXPECT_EQ(b->line_score_types[i], 2);
    }
    EXPECT_EQ(b->score_value, answer.scores.front());
    EXPECT_EQ(b->line_length, std::min<int>(b->line_move_counts[0], 31));
    return answer;
  }

  Answer Solve(const std::string& fen, int16_t mode, int moves, int wanted = 64) {
    Ask(fen, mode, moves, wanted);
    return Wait();
  }

 private:
  enginehost::test::Recorder recorder_;
  enginehost::test::Engine engine_;
  int start_ = -1;
  size_t asked_ = 0;
};

// Stockfish over a position given as a FEN and the moves played from it.
class Reference {
 public:
  bool ok() const { return sf_.IsRunning(); }

  // Legal moves with the number of replies to each (perft 2), or with 1 each.
  std::map<std::string, uint64_t> Moves(const std::string& fen, const Line& moves, int depth = 1) {
    sf_.SetPosition(fen, moves);
    auto result = sf_.Perft(depth);
    return result ? result->perMove : std::map<std::string, uint64_t>{};
  }
  bool InCheck(const std::string& fen, const Line& moves) {
    sf_.SetPosition(fen, moves);
    auto checkers = sf_.Checkers();
    return checkers && !checkers->empty();
  }
  std::string Fen(const std::string& fen, const Line& moves) {
    sf_.SetPosition(fen, moves);
    return sf_.Fen().value_or("");
  }
  bool Checkmated(const std::string& fen, const Line& moves) {
    return Moves(fen, moves).empty() && InCheck(fen, moves);
  }
  // The mate distance of `go mate n` (searching `only` alone when given), 0 when it
  // finds none. Its pruning shows a mate in three only at depth 21 in a rook ending:
  // the depth bound gives eight plies a move.
  int MateIn(const std::string& fen, const Line& moves, int n, const std::string& only = {}) {
    sf_.Send("ucinewgame");
    sf_.Sync();
    sf_.SetPosition(fen, moves);
    sf_.Send("go depth " + std::to_string(8 * n + 2) + " mate " + std::to_string(n) +
             (only.empty() ? "" : " searchmoves " + only));
    const auto lines = sf_.ReadUntil("bestmove", std::chrono::seconds(120));
    int found = 0;
    if (!lines) return 0;
    for (const std::string& line : *lines) {
      const size_t at = line.find(" score mate ");
      if (at != std::string::npos) found = std::atoi(line.c_str() + at + 12);
    }
    return std::abs(found) <= n ? found : 0;
  }

 private:
  test::UciEngine sf_;
};

// A problem: the position and the number of moves its solution takes.
struct Problem {
  const char* fen;
  int moves;
};

Line Plus(Line line, const std::string& move) {
  line.push_back(move);
  return line;
}

// Whether the line's last move mates, every move of it legal.
bool EndsInMate(Reference& sf, const std::string& fen, const Line& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (!sf.Moves(fen, Line(line.begin(), line.begin() + static_cast<long>(i))).count(line[i])) return false;
  return sf.Checkmated(fen, line);
}

TEST(MateModule, ListsAsAMateEngineThatNeverPlays) {
  enginehost::test::LoadedModule m(MatePath());
  ASSERT_TRUE(m.ok());
  EXPECT_STREQ(m.get<Eng7Fn>("Eng7")(), "Mate Zelko");
  EXPECT_EQ(m.get<Eng12Fn>("Eng12")(), 0x700);  // the three mate kinds, no playing bit 0x10
  EXPECT_EQ(m.get<Eng5Fn>("Eng5")(), 0);
  const ImageHeader* logo = m.get<Eng19Fn>("Eng19")(1);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->width, 100);
  EXPECT_EQ(m.get<Eng19Fn>("Eng19")(3), nullptr);
  // nm -D shows the named exports and nothing else of the module's own.
  std::set<std::string> own;
  for (const std::string& name : enginehost::test::DefinedExports(MatePath()))
    if (name.rfind("_", 0) != 0) own.insert(name);
  const std::set<std::string> expected = {"Eng1", "Eng2", "Eng3", "Eng4",  "Eng5",  "Eng6", "Eng7",
                                          "Eng8", "Eng9", "Eng10", "Eng11", "Eng12", "Eng19"};
  EXPECT_EQ(own, expected);
}

// Direct mates: the length is stockfish's, and the keys are exactly the moves with
// which stockfish mates in that many moves.
TEST(MateModule, DirectMatesAgreeWithStockfish) {
  Reference sf;
  ASSERT_TRUE(sf.ok());
  MateModule module;
  ASSERT_EQ(module.start_code(), 0);
  const Problem cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
      {"8/4k3/8/1Q4K1/8/8/8/7N w - - 0 1", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const int m = sf.MateIn(c.fen, {}, c.moves);
    ASSERT_EQ(m, c.moves);
    ASSERT_EQ(sf.MateIn(c.fen, {}, c.moves - 1), 0);
    const Answer answer = module.Solve(c.fen, 3, c.moves);
    ASSERT_TRUE(answer.done);
    ASSERT_FALSE(answer.lines.empty());
    std::set<std::string> keys, expected;
    for (size_t i = 0; i < answer.lines.size(); ++i) {
      EXPECT_EQ(answer.scores[i], m);
      EXPECT_EQ(answer.lines[i].size(), static_cast<size_t>(2 * m - 1));
      EXPECT_TRUE(EndsInMate(sf, c.fen, answer.lines[i]));
      keys.insert(answer.lines[i][0]);
    }
    // Every key mates that soon; up to three moves no other move does (a search of
    // every move to the depth bound takes too long beyond).
    for (const std::string& key : keys) EXPECT_EQ(sf.MateIn(c.fen, {}, m, key), m) << key;
    if (m <= 3) {
      for (const auto& [move, count] : sf.Moves(c.fen, {}))
        if (sf.MateIn(c.fen, {}, m, move) == m) expected.insert(move);
      EXPECT_EQ(keys, expected);
    }

    // One move less finds nothing.
    if (m > 1) {
      const Answer shorter = module.Solve(c.fen, 3, m - 1);
      EXPECT_TRUE(shorter.done);
      EXPECT_EQ(shorter.main_lines, 0);
    }
  }
}

// A side that is mated whatever it plays: its longest defence, with the score of the
// mate against it.
TEST(MateModule, TheMatedSideGetsItsLongestDefence) {
  Reference sf;
  ASSERT_TRUE(sf.ok());
  MateModule module;
  // After 1. Kc6-b6 in the mate in three: Black is mated in two at the latest.
  const std::string fen = "k7/8/8/3K4/8/8/8/7R w - - 0 1";
  const Answer key = module.Solve(fen, 3, 3, 1);
  ASSERT_EQ(key.lines.size(), 1u);
  const Line after = {key.lines[0][0]};
  int longest = 0;
  for (const auto& [move, count] : sf.Moves(fen, after)) longest = std::max(longest, sf.MateIn(fen, Plus(after, move), 2));
  ASSERT_EQ(longest, 2);

  // The position after the key as a FEN of its own.
  const Answer defence = module.Solve(sf.Fen(fen, after), 3, 2, 1);
  ASSERT_EQ(defence.lines.size(), 1u);
  EXPECT_EQ(defence.scores[0], -2);
  EXPECT_EQ(sf.MateIn(fen, Plus(after, defence.lines[0][0]), 2), 2);
  Line whole = after;
  whole.insert(whole.end(), defence.lines[0].begin(), defence.lines[0].end());
  EXPECT_TRUE(EndsInMate(sf, fen, whole));
  // The start position holds no mate in two for either side.
  EXPECT_EQ(module.Solve("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 2).main_lines, 0);
}

// The brute force: every legal move from stockfish, every answer searched.
class BruteForce {
 public:
  BruteForce(Reference& sf, std::string fen) : sf_(sf), fen_(std::move(fen)) {}

  // The side to move forces the other to mate it within k moves.
  bool Selfmates(const Line& at, int k) {
    for (const auto& [move, count] : sf_.Moves(fen_, at))
      if (Forced(Plus(at, move), k)) return true;
    return false;
  }
  bool Forced(const Line& at, int k) {
    const auto replies = sf_.Moves(fen_, at, 2);
    if (replies.empty()) return false;
    for (const auto& [move, count] : replies) {
      const Line next = Plus(at, move);
      const bool ok = count == 0 ? sf_.InCheck(fen_, next) : k >= 2 && Selfmates(next, k - 1);
      if (!ok) return false;
    }
    return true;
  }
  // Every line of k moves a side after which the side to move is mated.
  void Helpmates(const Line& at, int k, std::set<Line>& out) {
    for (const auto& [move, count] : sf_.Moves(fen_, at)) {
      const Line mine = Plus(at, move);
      for (const auto& [reply, left] : sf_.Moves(fen_, mine, 2)) {
        const Line next = Plus(mine, reply);
        if (k == 1) {
          if (left == 0 && sf_.InCheck(fen_, next)) out.insert(next);
        } else if (left != 0) {
          Helpmates(next, k - 1, out);
        }
      }
    }
  }

 private:
  Reference& sf_;
  std::string fen_;
};

TEST(MateModule, SelfmatesAreExactlyTheKeysOfABruteForce) {
  Reference sf;
  ASSERT_TRUE(sf.ok());
  MateModule module;
  const Problem cases[] = {
      {"8/R7/8/3Q4/5P2/2kP3R/8/2K3Qq w - - 0 1", 1},
      {"8/5Q2/2Q5/2Pqk3/p7/2K5/2P5/8 w - - 0 1", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    BruteForce force(sf, c.fen);
    const Answer answer = module.Solve(c.fen, 5, c.moves + 1);  // one move more than needed
    std::set<std::string> keys, expected;
    for (size_t i = 0; i < answer.lines.size(); ++i) {
      EXPECT_EQ(answer.scores[i], -c.moves);
      EXPECT_TRUE(EndsInMate(sf, c.fen, answer.lines[i]));
      EXPECT_EQ(answer.lines[i].size(), static_cast<size_t>(2 * c.moves));
      keys.insert(answer.lines[i][0]);
    }
    if (c.moves > 1) {
      EXPECT_FALSE(force.Selfmates({}, c.moves - 1));
    }
    for (const auto& [move, count] : sf.Moves(c.fen, {}))
      if (force.Forced({move}, c.moves)) expected.insert(move);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(keys, expected);
  }
}

TEST(MateModule, HelpmatesAreExactlyTheLinesOfABruteForce) {
  Reference sf;
  ASSERT_TRUE(sf.ok());
  MateModule module;
  const Problem cases[] = {
      {"8/8/8/2P5/7K/8/4R3/5k2 b - - 0 1", 2},
      {"k3K3/4P3/8/8/8/8/8/8 b - - 0 1", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    BruteForce force(sf, c.fen);
    std::set<Line> shorter, expected;
    force.Helpmates({}, c.moves - 1, shorter);
    EXPECT_TRUE(shorter.empty());
    force.Helpmates({}, c.moves, expected);
    const Answer answer = module.Solve(c.fen, 6, c.moves + 1);
    for (int score : answer.scores) EXPECT_EQ(score, -c.moves);
    const std::set<Line> lines(answer.lines.begin(), answer.lines.end());
    EXPECT_EQ(lines.size(), answer.lines.size());  // none twice
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(lines, expected);
  }
}

// A stop in the middle of a long search ends it at once, without a line. The stop comes
// when the search has begun its second depth: a helpmate of a middlegame is found a few
// depths on, sooner than any fixed wait on a fast build.
TEST(MateModule, AStopEndsTheSearchWithoutALine) {
  MateModule module;
  const std::string middlegame = "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2Q1RK1 b - - 0 9";
  for (int16_t mode : {3, 5, 6}) {
    module.Ask(middlegame, mode, 10, 1);
    ASSERT_TRUE(module.WaitForDepth(2)) << mode;
    const auto stopped = std::chrono::steady_clock::now();
    module.Stop();
    const Answer answer = module.Wait(10s);
    EXPECT_TRUE(answer.done) << mode;
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s) << mode;
    EXPECT_EQ(answer.main_lines, 0) << mode;
  }
  // The module searches again after a stop.
  const Answer again = module.Solve("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, 1);
  ASSERT_EQ(again.lines.size(), 1u);
  EXPECT_EQ(again.lines[0], Line{"d1d8"});
}

// A stop that comes between searches (as the host's may, resent just as a search ends)
// was meant for the search that is over: the next search still finds its mate. The
// exports are called directly, as the host calls them from its threads.
TEST(MateModule, AStopBetweenSearchesLeavesTheNextSearchWhole) {
  enginehost::test::LoadedModule m(MatePath());
  ASSERT_TRUE(m.ok());
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  auto eng3 = m.get<Eng3Fn>("Eng3");
  auto eng9 = m.get<Eng9Fn>("Eng9");
  const int32_t token = enginehost::RegisterSink([](void*) {}, nullptr);
  MainLineBlock main{};
  CurrentMoveBlock current{};
  DepthBlock depth{};
  NodesBlock nodes{};
  HashBlock hash{};
  main.header = {sizeof(MainLineBlock), 0, 9, token, 1};
  depth.header = {sizeof(DepthBlock), 0, 9, token, 1};
  nodes.header = {sizeof(NodesBlock), 0, 9, token, 1};
  ASSERT_EQ(eng1(&main, &current, &depth, &nodes, &hash, 256), 0);
  PositionBlock block{};
  zelko2::CorePosition position;
  ASSERT_TRUE(zelko2::ParseFen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", position));
  zelko2::Engine::ToBlock(position, block);
  block.header.size = sizeof(block);
  block.mode = 3;  // a direct mate
  block.depth = 1;
  block.lines_wanted = 1;
  block.one = 1;
  for (int search = 0; search < 2; ++search) {
    eng3();
    eng9(&block);
    int lines = 0;
    enginehost::Report report;
    while (enginehost::TakeReport(token, report)) lines += report.code == kReportMainLine;
    EXPECT_EQ(lines, 1) << "search " << search;
    EXPECT_EQ(MoveText(main.lines[0][0]), "d1d8") << "search " << search;
  }
  eng2();
  enginehost::UnregisterSink(token);
}

}  // namespace
}  // namespace zh::eng
