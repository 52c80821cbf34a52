// The full-game analysis judged by independent programs: stockfish (through the
// bridge) shows the winner's continuation after a resigned game, and stockfish
// itself checks every move of it and the mate it ends in.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "analysis/jobs/game_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "engines/book_manager.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> Split(const std::string& moves) {
  std::istringstream in(moves);
  std::vector<std::string> list;
  for (std::string m; in >> m;) list.push_back(m);
  return list;
}

// The book knows one position: the walk stops there at once.
class OnePositionBook : public BookManager {
 public:
  explicit OnePositionBook(const Position& known) : known_(test::TableKey(known)) {}
  bool HasMoves(const Position& position) override { return test::TableKey(position) == known_; }

 private:
  std::string known_;
};

class GameAnalysisReferenceTest : public test::JobTest {
 protected:
  bool Start() {
    if (!std::filesystem::exists(ZH_STOCKFISH)) return false;
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    if (AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") == nullptr) return false;
    manager->BindLinks(Engine());
    return true;
  }
  void TearDown() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }
};

// Twelve plies; white to move resigns: were it black's move, black mates in two
// (Qh4+ g3 Qxg3#).
constexpr const char* kResigned = "f2f3 e7e5 h2h3 b8c6 a2a3 d7d6 b2b3 c8e6 a3a4 a7a6 a1a2 a8b8";

TEST_F(GameAnalysisReferenceTest, AResignedGameShowsTheWinnersMateCheckedByStockfish) {
  test::UciEngine referee;
  if (!Start() || !referee.IsRunning()) GTEST_SKIP() << "stockfish or the bridge is missing";
  const std::vector<std::string> played = Split(kResigned);
  ASSERT_EQ(played.size(), 12u);
  NewGame(kResigned);
  game.Game().header.SetResult(kBlackWon);
  AnalysisParams params;
  params.plyDepth = 2;
  const std::vector<Position> positions = test::Positions(kResigned);
  OnePositionBook book(positions[11]);
  EngineSession session(Engine());
  GameAnalysis job(game, session, &book, params, host);
  EXPECT_TRUE(job.Run(999));
  EXPECT_EQ(job.BookPly(), 11);

  const MoveLine& main = game.Game().body.mainLine;
  ASSERT_EQ(main.Count(), 12);
  const GameMove& last = *main.GetMove(11);
  ASSERT_NE(last.variations, nullptr) << Dump();
  const MoveLine& line = *last.variations->GetLine(0);
  ASSERT_GE(line.Count(), 3) << Dump();
  // The line repeats the last move, lets white pass and goes on with black's moves.
  EXPECT_EQ(UciOf(*line.GetMove(0)), played[11]);
  EXPECT_TRUE(line.GetMove(1)->IsNull());

  // The final position as the loser's pass leaves it: black to move.
  referee.SetPosition(kStartFen, played);
  const std::optional<std::string> finalFen = referee.Fen();
  ASSERT_TRUE(finalFen.has_value());
  std::istringstream fields(*finalFen);
  std::string board, side, castling, ep, half, full;
  fields >> board >> side >> castling >> ep >> half >> full;
  ASSERT_EQ(side, "w");
  const std::string passed = board + " b " + castling + " - 0 1";

  // Every move after the pass is legal where it stands.
  std::vector<std::string> continuation;
  for (int i = 2; i < line.Count(); ++i) {
    const std::string move = UciOf(*line.GetMove(i));
    referee.SetPosition(passed, continuation);
    const auto perft = referee.Perft(1);
    ASSERT_TRUE(perft.has_value());
    EXPECT_TRUE(perft->perMove.count(move)) << move << " after " << continuation.size() << " moves";
    continuation.push_back(move);
  }
  // It ends in mate: no legal move, the side to move in check.
  referee.SetPosition(passed, continuation);
  const auto end = referee.Perft(1);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->nodes, 0u) << Dump();
  const auto checkers = referee.Checkers();
  ASSERT_TRUE(checkers.has_value());
  EXPECT_FALSE(checkers->empty());
  // And stockfish finds the same mate in two on that position.
  referee.SetPosition(passed);
  referee.Send("go mate 2");
  const auto answer = referee.ReadUntil("bestmove", std::chrono::seconds(60));
  ASSERT_TRUE(answer.has_value());
  std::string score;
  for (const std::string& text : *answer)
    if (const size_t at = text.find(" score "); at != std::string::npos)
      score = text.substr(at + 7, text.find(' ', text.find(' ', at + 7) + 1) - at - 7);
  EXPECT_EQ(score, "mate 2");
  EXPECT_EQ(continuation.size(), 3u) << "the mate in two, move for move";
}

}  // namespace
}  // namespace zh
