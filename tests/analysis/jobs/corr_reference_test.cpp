// The correspondence analysis with stockfish (through the bridge) as its engine,
// judged by stockfish itself: the root's candidates are the first moves of its own
// multi-line answer that stay near the best, every move of a deeper tree is legal by
// its perft list, and the tree as PGN passes pgn-extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "analysis/jobs/corr_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "database/pgn/pgn_writer.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

// Both the job under test and the referee's own search use this depth. Candidates also drops lines
// reported at other depths, so the two sides compare like with like.
constexpr int kCorrDepth = 10;

// Three middlegames, two with white and one with black to move.
const char* const kPositions[] = {
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
};

std::string CorrUci(const GameMove& move) { return test::UciMove(MoveCode::FromGameMove(move)); }

// Returns what the command writes to standard output, read in chunks until end of file. A pipe
// that cannot be opened gives an empty string, and the exit status is dropped, so callers judge by
// the text alone.
std::string RunCorrCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class CorrReferenceTest : public test::JobTest {
 protected:
  CorrReferenceTest() {
    // One thread keeps the referee's fixed-depth search repeatable; with several threads the order
    // of the lines could change from run to run.
    referee.Send("setoption name Threads value 1");
    referee.Send("setoption name Hash value 16");
    referee.Sync();
  }
  // False means a needed program is missing or the engine did not attach, and the tests then skip.
  // The variable is set before AttachEngine so that it is already in the environment when the
  // engine is brought up; TearDown removes it again for later tests in the same process.
  bool Start() {
    if (!std::filesystem::exists(ZH_STOCKFISH) || !referee.IsRunning()) return false;
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    return AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") != nullptr;
  }
  void TearDown() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }

  // Stockfish's own lines at the depth, as the analysis asks for them; the first moves
  // of those that CountNearBest keeps, at most `width`.
  std::set<std::string> Candidates(const char* fen, int width, int window) {
    // A new game clears what the previous position left in the hash, which could otherwise shift
    // scores at the same depth.
    referee.Send("ucinewgame");
    referee.Send("setoption name MultiPV value " + std::to_string(width));
    referee.Sync();
    // As the bridge gives it: the position's fields with the counters at 0 and 1 (the
    // counters change stockfish's evaluation a little).
    referee.SetPosition(test::FenForTest(test::ParseFenForTest(fen)));
    referee.Send("go depth " + std::to_string(kCorrDepth));
    const auto lines = referee.ReadUntil("bestmove", std::chrono::seconds(120));
    // On a timeout this records a failure and the loop below runs over nothing, so the result is
    // an empty set, which the caller's assertion stops on.
    EXPECT_TRUE(lines.has_value());
    std::map<int, std::pair<EvalValue, std::string>> last;  // by multipv
    for (const std::string& text : lines.value_or(std::vector<std::string>{})) {
      if (!text.starts_with("info ") || text.find(" pv ") == std::string::npos) continue;
      std::istringstream words(text);
      int depth = 0, multipv = 1;
      EvalValue value;
      std::string first;
      for (std::string w; words >> w;) {
        if (w == "depth") words >> depth;
        else if (w == "multipv") words >> multipv;
        else if (w == "score") {
          std::string kind;
          int score = 0;
          words >> kind >> score;
          value = EvalValue{kind == "mate" ? kEvalMate : kEvalCentipawns, static_cast<int16_t>(score), 0};
        } else if (w == "pv") {
          words >> first;
        }
      }
      // Stockfish reports each line again at every iteration. Only the final depth counts, and a
      // later report for the same multipv replaces the earlier one.
      if (depth == kCorrDepth) last[multipv] = {value, first};
    }
    EvaluatedVariation found;
    // The map runs in ascending multipv, so the lines are added best first and their order in
    // `found` matches their rank.
    for (const auto& [k, line] : last) found.AddLine(EvaluatedLine{Variation(), line.first});
    const int near = std::min(found.CountNearBest(window, window), width);
    std::set<std::string> moves;
    for (const auto& [k, line] : last)
      if (k <= near) moves.insert(line.second);
    return moves;
  }

  test::UciEngine referee;
};

TEST_F(CorrReferenceTest, RootCandidatesAreStockfishsNearBestLines) {
  if (!Start()) GTEST_SKIP() << "stockfish or the bridge is missing";
  CorrAnalParams corr;
  corr.doPly = true;
  corr.plyDepth = kCorrDepth;
  // The branch count and the window must equal the width and window given to Candidates below, or
  // the two sets would differ by set-up alone.
  corr.branch1 = 3;
  corr.nAhead = 1;
  corr.nWindow = 80;
  for (const char* fen : kPositions) {
    SCOPED_TRACE(fen);
    const std::set<std::string> expected = Candidates(fen, 3, 80);
    ASSERT_FALSE(expected.empty());
    const Position root = test::ParseFenForTest(fen);
    game.NewGame(&root);
    CorrAnalysis job(game, *manager, corr, host);
    EXPECT_FALSE(job.Run());

    const MoveLine& main = game.Game().body.mainLine;
    ASSERT_GT(main.Count(), 0);
    const GameMove& first = *main.GetMove(0);
    // The other root candidates hang as variations on the main line's first move, so the full set
    // is that move plus the first move of each variation.
    std::set<std::string> found = {CorrUci(first)};
    const bool black = root.IsBlackToMove();
    int best = 0;
    ASSERT_TRUE(CorrLineValue(main, 0, black, best)) << Dump();
    for (int i = 0; first.variations != nullptr && i < first.variations->Count(); ++i) {
      const MoveLine& line = *first.variations->GetLine(i);
      found.insert(CorrUci(*line.GetMove(0)));
      int value = 0;
      ASSERT_TRUE(CorrLineValue(line, 0, black, value)) << Dump();
      EXPECT_GE(best, value) << "the main line is the best candidate: " << Dump();
    }
    EXPECT_EQ(found, expected) << Dump();
  }
}

// Every move of the tree with the moves before it, from the start position.
void CollectMoves(const MoveLine& line, std::vector<std::string> path,
                  std::vector<std::pair<std::vector<std::string>, std::string>>& out) {
  // A variation replaces the move it hangs on, so it gets the path before that move is appended.
  // For e2e4 e7e5 with c7c5 as a variation on e7e5, both replies are recorded after the path
  // {e2e4}.
  for (const GameMove& move : line) {
    out.emplace_back(path, CorrUci(move));
    for (int i = 0; move.variations != nullptr && i < move.variations->Count(); ++i)
      CollectMoves(*move.variations->GetLine(i), path, out);
    path.push_back(CorrUci(move));
  }
}

TEST_F(CorrReferenceTest, ADeeperTreeIsLegalAndReadsAsPgn) {
  if (!Start()) GTEST_SKIP() << "stockfish or the bridge is missing";
  CorrAnalParams corr;
  corr.doPly = true;
  corr.plyDepth = 8;
  corr.side = 2;
  corr.branch1 = 3;
  corr.branch2 = 2;
  corr.branch3 = 2;
  corr.nAhead = 4;
  corr.nWindow = 80;
  const char* fen = kPositions[0];
  const Position root = test::ParseFenForTest(fen);
  game.NewGame(&root);
  CorrAnalysis job(game, *manager, corr, host);
  EXPECT_FALSE(job.Run());

  std::vector<std::pair<std::vector<std::string>, std::string>> moves;
  CollectMoves(game.Game().body.mainLine, {}, moves);
  size_t longest = 0;
  for (const auto& [path, move] : moves) {
    // The path holds the moves before this one, so a move with four before it is at ply 5.
    longest = std::max(longest, path.size() + 1);
    referee.SetPosition(fen, path);
    const auto perft = referee.Perft(1);
    ASSERT_TRUE(perft.has_value());
    // A perft of depth 1 lists exactly the legal moves of the position reached by the path.
    EXPECT_TRUE(perft->perMove.count(move)) << move << " after " << path.size() << " plies";
  }
  EXPECT_GE(moves.size(), 8u) << Dump();
  // Looking 4 plies ahead of the root move gives a line of 1 + 4 = 5 moves.
  EXPECT_GE(longest, 5u) << "levels 0 to 4: " << Dump();

  const std::filesystem::path file = folder / "tree.pgn";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before pgn-extract opens it.
  std::ofstream(file, std::ios::binary) << RenderPgnGame(game.Game());
  const std::string log = (folder / "pgn-extract.log").string();
  // This run is for the log alone, where pgn-extract puts its complaints; an accepted game leaves
  // it empty. The second run below captures the game as pgn-extract writes it back.
  RunCorrCommand(std::string(ZH_PGN_EXTRACT) + " -s -l " + log + " " + file.string() + " > /dev/null 2>&1");
  std::ifstream errors(log);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>()), "");
  const std::string games = RunCorrCommand(std::string(ZH_PGN_EXTRACT) + " -s " + file.string() + " 2>/dev/null");
  EXPECT_NE(games.find("[FEN "), std::string::npos) << games;
  // In PGN each variation stands in parentheses, so equal counts show that each one opened is also
  // closed.
  EXPECT_EQ(std::count(games.begin(), games.end(), '('), std::count(games.begin(), games.end(), ')'));
  EXPECT_NE(games.find('('), std::string::npos) << "variations are kept: " << games;
}

}  // namespace
}  // namespace zh
