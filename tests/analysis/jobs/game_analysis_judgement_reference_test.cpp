// The move judgement of the full-game analysis refereed by stockfish: three authored
// games, each with a piece hung by white and by black among quiet moves, analysed with
// the stockfish bridge, its seconds turned into node counts. Stockfish at depth 16 scores
// every position of the game (depth 22 has the last word on a marked move); pgn-extract
// reads the annotated game and stockfish's move lists hold every move of every line.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "analysis/jobs/game_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_writer.h"
#include "support/pgn_corpus.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int kDepth = 16, kSecondDepth = 22;
constexpr int kQuestion = 2, kBlunder = 4;  // the move symbols of "?" and "??"

std::vector<std::string> Split(const std::string& moves) {
  std::istringstream in(moves);
  std::vector<std::string> list;
  for (std::string m; in >> m;) list.push_back(m);
  return list;
}

// Stockfish after "ucinewgame" at depth 16: the comparable score from white's view.
class StockfishReferee {
 public:
  StockfishReferee() {
    uci.Send("setoption name Threads value 1");
    uci.Send("setoption name Hash value 16");
    uci.Sync();
  }
  bool Ready() const { return uci.IsRunning(); }

  std::optional<int> WhiteScore(const std::vector<std::string>& moves, int depth = kDepth) {
    uci.Send("ucinewgame");
    uci.Sync();
    uci.SetPosition(kStartFen, moves);
    uci.Send("go depth " + std::to_string(depth));
    const auto lines = uci.ReadUntil("bestmove", std::chrono::seconds(120));
    if (!lines) return std::nullopt;
    int score = 0;
    bool mate = false;
    for (const std::string& text : *lines) {
      if (!text.starts_with("info ") || text.find(" pv ") == std::string::npos) continue;
      std::istringstream words(text);
      for (std::string w; words >> w;)
        if (w == "score") {
          std::string kind;
          words >> kind >> score;
          mate = kind == "mate";
        }
    }
    if (mate) score = score > 0 ? 20000 - score : -20000 - score;
    return moves.size() % 2 == 0 ? score : -score;
  }
  bool IsLegal(const std::vector<std::string>& path, const std::string& move) {
    uci.SetPosition(kStartFen, path);
    const auto perft = uci.Perft(1);
    return perft.has_value() && perft->perMove.count(move) != 0;
  }

  test::UciEngine uci;
};

class JudgementReferenceTest : public test::JobTest {
 protected:
  void TearDown() override {
    unsetenv("ZH_BRIDGE_NEW_GAME");
    unsetenv("ZH_BRIDGE_NODES_PER_SECOND");
  }

  void Judge(const std::string& moves) {
    StockfishReferee referee;
    if (!std::filesystem::exists(ZH_STOCKFISH) || !referee.Ready()) GTEST_SKIP() << "stockfish is missing";
    // Stockfish thinks about a second a position for the analysis and the referee
    // searches each position to depth 16: on fewer than four cores the three games
    // would hold up the rest of the suite for a quarter of an hour.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) < 4)
      GTEST_SKIP() << "needs at least 4 cores: the analysis thinks on the real clock";
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    // A second of stockfish's thought as a node count: its verdicts do not drift with
    // the load of the machine.
    setenv("ZH_BRIDGE_NODES_PER_SECOND", "1000000", 1);
    // The waits run on the real clock, ten times slowed down: the analysis stops a
    // search that runs past its time by several seconds, and a node count that takes
    // a second on a quiet machine can take that long on a loaded one. A search cut
    // short would give a verdict of the load, not of the position.
    RunOnTheRealClock(5, 10);
    ASSERT_NE(AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng"), nullptr);
    manager->BindLinks(Engine());

    const std::vector<std::string> played = Split(moves);
    NewGame(moves);
    game.Game().header.SetResult(kDraw);
    AnalysisParams params;
    params.plyDepth = 1;
    params.threshold = 100;
    params.varDepth = 1;
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, params, host);
    ASSERT_TRUE(job.Run(999));
    const std::string dump = Dump();

    // Stockfish's scores of every position of the game, white's view.
    std::vector<int> score;
    for (size_t ply = 0; ply <= played.size(); ++ply) {
      const std::optional<int> s = referee.WhiteScore({played.begin(), played.begin() + static_cast<long>(ply)});
      ASSERT_TRUE(s.has_value()) << ply;
      score.push_back(*s);
    }
    auto fall = [&](size_t ply) { return ply % 2 == 0 ? score[ply] - score[ply + 1] : score[ply + 1] - score[ply]; };
    const MoveLine& main = game.Game().body.mainLine;
    const std::vector<int>& mistakes = job.MistakePlies();
    int hung = 0;
    for (size_t ply = 0; ply < played.size(); ++ply) {
      const GameMove& move = *main.GetMove(static_cast<int>(ply));
      const int symbol = GetSymbols(move).move;
      const bool marked = symbol == kQuestion || symbol == kBlunder;
      const bool betterLine = std::find(mistakes.begin(), mistakes.end(), static_cast<int>(ply)) != mistakes.end();
      if (marked) {
        // Depth 16 can miss what a mark saw: a second opinion at depth 22 decides.
        int seen = fall(ply);
        if (seen < 50) {
          const auto path = [&](size_t plies) {
            return std::vector<std::string>(played.begin(), played.begin() + static_cast<long>(plies));
          };
          const std::optional<int> before = referee.WhiteScore(path(ply), kSecondDepth);
          const std::optional<int> after = referee.WhiteScore(path(ply + 1), kSecondDepth);
          ASSERT_TRUE(before && after) << ply;
          seen = ply % 2 == 0 ? *before - *after : *after - *before;
        }
        EXPECT_GE(seen, 50) << "ply " << ply << " marked without falling\n" << dump;
      }
      if (fall(ply) >= 300 && ply > 0) {
        ++hung;
        EXPECT_TRUE(marked || betterLine) << "ply " << ply << " falls " << fall(ply) << " unmarked\n" << dump;
      }
      if (!betterLine) continue;
      ASSERT_NE(move.variations, nullptr) << ply;
      const std::string first = UciOf(*move.variations->GetLine(0)->GetMove(0));
      std::vector<std::string> path(played.begin(), played.begin() + static_cast<long>(ply));
      path.push_back(first);
      const std::optional<int> after = referee.WhiteScore(path);
      ASSERT_TRUE(after.has_value());
      const int loss = ply % 2 == 0 ? score[ply] - *after : *after - score[ply];
      EXPECT_LE(loss, 50) << "ply " << ply << ": the better line starts with " << first << "\n" << dump;
    }
    EXPECT_GE(hung, 2) << "each side hangs a piece\n" << dump;

    // The annotated game as PGN, and every move of every line legal where it stands.
    const std::string file = (folder / "judged.pgn").string();
    std::ofstream(file, std::ios::binary) << RenderPgnGame(game.Game());
    EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, file), "");
    int checked = 0;
    CheckLine(referee, {}, main, checked);
    EXPECT_GT(checked, static_cast<int>(played.size())) << "the analysis wrote lines\n" << dump;
  }

  // Each move of `line` (played after `path`) and of the lines on its moves.
  void CheckLine(StockfishReferee& referee, std::vector<std::string> path, const MoveLine& line, int& checked) {
    for (const GameMove& move : line) {
      const std::string uci = UciOf(move);
      EXPECT_TRUE(referee.IsLegal(path, uci)) << uci << " after " << path.size() << " moves";
      ++checked;
      if (move.variations) {
        for (int i = 0; i < move.variations->Count(); ++i)
          CheckLine(referee, path, *move.variations->GetLine(i), checked);
      }
      path.push_back(uci);
    }
  }
};

// White hangs the b5 bishop to the a-pawn, black the g4 knight to the h-pawn.
TEST_F(JudgementReferenceTest, OpenGameWithTwoHungPieces) {
  Judge("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8e7 e1g1 e8g8 h2h3 a7a6 c4b5 a6b5 b1c3 f6g4 h3g4 d7d6 c1e3 c8e6");
}

// White hangs the h6 bishop to the g-pawn, black the e5 knight to the d-pawn.
TEST_F(JudgementReferenceTest, QueensGambitWithTwoHungPieces) {
  Judge("d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 g5h6 g7h6 f1d3 d7e5 f3e5 c7c6 e1g1 f6d7");
}

// White hangs the a6 bishop to the b-pawn, black the g5 bishop to the c1 bishop.
TEST_F(JudgementReferenceTest, PhilidorWithTwoHungPieces) {
  Judge("e2e4 e7e5 g1f3 d7d6 d2d4 b8d7 f1c4 c7c6 e1g1 f8e7 c4a6 b7a6 b1c3 e7g5 c1g5 g8f6 g5d2 e8g8 a2a3 a6a5");
}

}  // namespace
}  // namespace zh
