// The blunder check with stockfish (through the bridge) as its engine, judged by
// stockfish itself: the marked moves, their symbols and the written lines must be
// what stockfish's own answers at the same depth give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "analysis/jobs/blunder_check.h"
#include "analysis/jobs/blunder_referee.h"
#include "analysis/jobs/job_fixture.h"
#include "core/rules/movelist.h"
#include "database/pgn/pgn_writer.h"
#include "engines/engine_entry.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

using test::Answer;
using test::Describe;
using test::MarkSet;
using test::Referee;
using test::Split;

// Must equal the referee's own depth, which is set to 12 in its class: at different depths the two
// searches could disagree without any error in the check.
constexpr int kDepth = 12;
// Base position for the legality test below, where the moves up to each step are played from it.
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Three games, each with blunders of both sides.
const char* const kGames[] = {
    // The knight to d4 trap: white takes on e5 and f7, black misses the mate.
    "e2e4 e7e5 g1f3 b8c6 f1c4 c6d4 f3e5 d8g5 e5f7 g5g2 h1f1 g2e4 c4e2 e4e2",
    // Black takes the queen into a mate, white takes the bishop instead of mating.
    "e2e4 e7e5 g1f3 d7d6 f1c4 c8g4 b1c3 g7g6 f3e5 g4d1 c4f7 e8e7 e1d1",
    // Each side gives its queen away.
    "e2e4 e7e5 d1h5 b8c6 h5e5 c6e5 d2d4 d8g5 c1g5",
};

// Runs the check with one engine and asks a second, the referee, about the same game, so that the
// expected marks never pass through the code under test.
class BlunderReferenceTest : public test::JobTest {
 protected:
  // Returns false when stockfish's file is missing or the bridge can't be attached, and the tests
  // then skip. The variable is set before attaching because a child process gets its environment
  // when it starts.
  bool Start() {
    if (!std::filesystem::exists(ZH_STOCKFISH)) return false;
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    return AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") != nullptr;
  }
  // The environment belongs to the whole test process, so the variable would otherwise reach the
  // tests that run later.
  void TearDown() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }

  // Loads the moves afresh and runs the check over them with the fixture's parameters; the result
  // is left in the game, where Found and the tests read it.
  void Check(const char* moves) {
    NewGame(moves);
    BlunderCheck check(game, *manager, params, host);
    bool found = false;
    EXPECT_FALSE(check.Run(found, EngineSpec()));
  }

  // Besides the marks this fills one answer per position searched: entry p belongs to the position
  // before move p, so it holds the best move that could have been played instead.
  MarkSet Expected(const std::vector<std::string>& moves, std::vector<Answer>& answers) {
    return test::ExpectedMarks(referee, moves, answers);
  }
  MarkSet Found() { return test::FoundMarks(game.Game().body.mainLine); }

  Referee referee;
};

TEST_F(BlunderReferenceTest, MarksWhatStockfishsAnswersGive) {
  if (!Start() || !referee.Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  params.doPly = true;
  params.plyDepth = kDepth;
  params.thresh = 60;
  params.side = 2;
  params.eraseAnnos = true;
  params.variations = false;
  for (const char* moves : kGames) {
    SCOPED_TRACE(moves);
    std::vector<Answer> answers;
    const MarkSet expected = Expected(Split(moves), answers);
    bool white = false, black = false;
    // Even plies are white's moves, as ply 0 is the first move of the game.
    for (const auto& [ply, symbol] : expected) (ply % 2 == 0 ? white : black) = true;
    // Makes sure the game tests something: with no marks expected for a side, a check that
    // overlooked that side would still pass.
    EXPECT_TRUE(white && black) << "a blunder of each side: " << Describe(expected);
    Check(moves);
    EXPECT_EQ(Describe(Found()), Describe(expected)) << Dump();
  }
}

// Returns what the command wrote to its standard output, or an empty string if it could not be
// started. The exit status is dropped, so callers judge by the output or by files.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST_F(BlunderReferenceTest, WrittenLinesAreLegalAndBeginWithTheBestMove) {
  if (!Start() || !referee.Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  params.doPly = true;
  params.plyDepth = kDepth;
  params.thresh = 60;
  params.side = 2;
  params.eraseAnnos = false;
  params.writeFullVar = true;
  params.text = false;
  params.variations = false;
  std::string pgn;
  int lines = 0;
  for (const char* moves : kGames) {
    SCOPED_TRACE(moves);
    const std::vector<std::string> list = Split(moves);
    std::vector<Answer> answers;
    // Only the answers are wanted here; the returned marks are ignored.
    Expected(list, answers);
    Check(moves);
    pgn += RenderPgnGame(game.Game());
    int ply = 0;
    for (const GameMove& m : game.Game().body.mainLine) {
      for (int v = 0; m.variations && v < m.variations->Count(); ++v, ++lines) {
        const MoveLine& line = *m.variations->GetLine(v);
        // A variation hangs on the move it replaces, so it starts from the position before that
        // move: one at ply 7 follows the first seven moves of the game.
        std::vector<std::string> path(list.begin(), list.begin() + ply);
        ASSERT_GT(line.Count(), 0);
        EXPECT_EQ(UciOf(*line.GetMove(0)), answers[static_cast<size_t>(ply)].best) << "ply " << ply;
        for (const GameMove& step : line) {
          // A perft of depth 1 lists the legal moves of the position, so stockfish and not the
          // program's own move generator decides whether the step is legal.
          referee.uci.SetPosition(kStartFen, path);
          const auto perft = referee.uci.Perft(1);
          ASSERT_TRUE(perft.has_value());
          EXPECT_TRUE(perft->perMove.count(UciOf(step))) << "ply " << ply << " " << UciOf(step);
          // Added after the test, so the next step is judged in the position this one leads to.
          path.push_back(UciOf(step));
        }
      }
      ++ply;
    }
  }
  // Without a minimum the loops above would pass even if no variation had been written.
  EXPECT_GE(lines, 3);
  const std::filesystem::path file = folder / "checked.pgn";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the command below reads it.
  std::ofstream(file, std::ios::binary) << pgn;
  const std::string log = (folder / "pgn-extract.log").string();
  // The first run is for its log, which must stay empty; the second is for the games it prints.
  RunCommand(std::string(ZH_PGN_EXTRACT) + " -s -l " + log + " " + file.string() + " > /dev/null 2>&1");
  std::ifstream errors(log);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>()), "");
  const std::string games = RunCommand(std::string(ZH_PGN_EXTRACT) + " -s " + file.string() + " 2>/dev/null");
  size_t count = 0;
  // Each game is counted by its Event tag, and searching on from one past the last hit keeps the
  // loop moving.
  for (size_t at = games.find("[Event "); at != std::string::npos; at = games.find("[Event ", at + 1)) ++count;
  EXPECT_EQ(count, std::size(kGames));
}

}  // namespace
}  // namespace zh
