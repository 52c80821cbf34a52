// Test sets with real engines, judged independently: stockfish through the bridge is
// checked against stockfish's own answers, our engine against its own fixed-depth
// answers through the probe.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/testsets/test_set_fixture.h"
#include "shell/message_ids.h"
#include "engines/engine_query.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

constexpr int kPositions = 16;

// The authored test set: twelve easy positions and four whose bm is a bad move.
std::string SixteenPositions() {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/analysis/testsets/sixteen.epd");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Fens(const std::string& epd) {
  std::vector<std::string> fens;
  std::istringstream lines(epd);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string a, b, c, d;
    if (fields >> a >> b >> c >> d) fens.push_back(a + " " + b + " " + c + " " + d + " 0 1");
  }
  return fens;
}

std::string Uci(const GameMove& m) {
  std::string s = SquareName(m.from) + SquareName(m.to);
  if (m.promotion >= 2 && m.promotion <= 5) s += "??qnbr"[m.promotion];
  return s;
}

// Stockfish's best move and its score (mate scores far above any centipawns).
struct Verdict {
  std::string best;
  int score = 0;
};

std::optional<Verdict> Ask(test::UciEngine& uci, const std::string& fen, int depth, const std::string& only = {}) {
  uci.Send("ucinewgame");
  uci.Sync();
  uci.Send("position fen " + fen);
  uci.Send("go depth " + std::to_string(depth) + (only.empty() ? "" : " searchmoves " + only));
  const auto lines = uci.ReadUntil("bestmove", std::chrono::seconds(120));
  if (!lines) return std::nullopt;
  Verdict v;
  for (const std::string& text : *lines) {
    std::istringstream words(text);
    std::string w;
    while (words >> w)
      if (w == "score") {
        std::string kind;
        words >> kind >> v.score;
        if (kind == "mate") v.score = v.score > 0 ? 100000 - v.score : -100000 - v.score;
      } else if (w == "bestmove") {
        words >> v.best;
      }
  }
  return v;
}

class TestSetReference : public test::TestSetTest {
 protected:
  // The solution of every game, in coordinates.
  std::vector<std::string> Solutions() {
    std::vector<std::string> list;
    for (int n = 1; n <= database->GetCount(); ++n) {
      TQGame g;
      EXPECT_EQ(database->ReadGame(n, g, false), 0);
      list.push_back(g.body.mainLine.Count() > 0 ? Uci(*g.body.mainLine.GetMove(0)) : "");
    }
    return list;
  }
  bool SolvedInLog(int n) {
    for (const std::string& line : view.log)
      if (line.starts_with(std::to_string(n) + ". ")) return line.find("   solved in ") != std::string::npos;
    ADD_FAILURE() << "no line for position " << n;
    return false;
  }
};

TEST_F(TestSetReference, StockfishSolvesWhatItsOwnAnswersConfirm) {
  test::UciEngine referee;
  if (!referee.IsRunning()) GTEST_SKIP() << "stockfish is missing";
  referee.Send("setoption name Threads value 1");
  referee.Send("setoption name Hash value 16");
  const std::string epd = SixteenPositions();
  MakeDatabase(epd);
  ASSERT_EQ(database->GetCount(), kPositions);
  const std::vector<std::string> fens = Fens(epd);
  const std::vector<std::string> solutions = Solutions();

  // The referee's verdict: bm is its move at depths 10 and 18, or bm is at least 300
  // below its best.
  std::vector<bool> expected;
  for (int i = 0; i < kPositions; ++i) {
    const auto at10 = Ask(referee, fens[i], 10), at18 = Ask(referee, fens[i], 18);
    ASSERT_TRUE(at10 && at18);
    const bool confirmed = at10->best == solutions[i] && at18->best == solutions[i];
    if (!confirmed) {
      const auto bm = Ask(referee, fens[i], 10, solutions[i]);
      ASSERT_TRUE(bm);
      EXPECT_GE(at10->score - bm->score, 300) << "decoy " << i + 1;
    }
    expected.push_back(confirmed);
  }
  ASSERT_EQ(std::count(expected.begin(), expected.end(), true), 12);

  ASSERT_NE(AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng"), nullptr);
  // A quarter second of real thought a second: on the fake clock alone a loaded machine
  // left stockfish too little of it to reach its verdicts.
  PaceWithTheRealClock(4);
  params.testTime = 3;
  params.testExtraPly = 0;
  RunAs("Stockfish");
  ASSERT_EQ(runner->PositionsRun(), kPositions);
  for (int n = 1; n <= kPositions; ++n) EXPECT_EQ(SolvedInLog(n), expected[n - 1]) << "position " << n;
  EXPECT_EQ(runner->SolvedCount(), 12);
  const std::string summary = view.log.back();
  EXPECT_TRUE(summary.starts_with(services.texts[msg::M_TESTSET_SOLVED] + ": 12 of 16 = 75%.")) << summary;
  EXPECT_EQ(summary, FormatTestSummary(kPositions, 12, runner->TotalTime(), runner->SolvedTime()));
  // Each unsolved position counts the time per position.
  EXPECT_EQ(runner->TotalTime() - runner->SolvedTime(), 4 * 3);
}

TEST_F(TestSetReference, OurEngineSolvesWhatItsFixedDepthAnswersConfirm) {
  const std::string epd = SixteenPositions();
  MakeDatabase(epd);
  ASSERT_NE(AttachEngine(ZH_ZELKOHOME2_MODULE), nullptr);
  const std::vector<std::string> solutions = Solutions();

  // Positions whose bm the engine gives at every depth from 1 to 8: however deep a
  // loaded machine lets the run search, its move is bm.
  int confirmed = 0;
  for (int n = 1; n <= kPositions; ++n) {
    TQGame g;
    ASSERT_EQ(database->ReadGame(n, g, false), 0);
    GameCursor cursor(&g);
    const Position position = cursor.GetPosition();
    bool always = true;
    for (int16_t depth = 1; depth <= 8 && always; ++depth) {
      EngineProbe probe;
      EvaluatedVariation line;
      ASSERT_TRUE(probe.ProbePosition(position, depth, 1, line)) << n << " at " << depth;
      always = line.Count() > 0 && SquareName(line.Moves()[0].from) + SquareName(line.Moves()[0].to) ==
                                       solutions[static_cast<size_t>(n - 1)].substr(0, 4);
    }
    confirmed += always ? 1 : 0;
  }

  EXPECT_GT(confirmed, 0);
  // Time enough for a fresh module's first search on a loaded machine: a position ends
  // as soon as it is solved, so only the others take all of it.
  params.testTime = 10;
  params.testExtraPly = 0;
  RunAs("Ours");
  EXPECT_EQ(runner->PositionsRun(), kPositions);
  EXPECT_EQ(runner->SolvedCount(), confirmed);
}

}  // namespace
}  // namespace zh
