// The tactics quiz with stockfish (through the bridge) as its engine, judged by
// stockfish itself: from three middlegame positions the quiz plays twenty moves at
// level 1 against a user who plays stockfish's depth-8 move. Every move and refutation
// is legal by stockfish's move list, every move played as a tactic loses at least 100
// by stockfish's deeper search, and its refutation is within 50 of stockfish's best.
// The quiz trusts its engine's shallow searches: from some other positions stockfish's
// own depth-6 answers give it tactics that its depth-14 search does not confirm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "analysis/quiz/quiz_fixture.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

constexpr int kEngineMoves = 20;
constexpr int kUserDepth = 8;
constexpr int kRefereeDepth = 14;

const char* const kPositions[] = {
    // Italian game before castling, white to move.
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    // The same with the queens developed differently and the knights out.
    "r1b1k2r/ppppqppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - 2 6",
    // Scotch game, the engine black.
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
};

// Stockfish's answer after "ucinewgame": the score for the side to move (mate in n
// counts 20000 - n) and its best move; `only` restricts the search to one move.
struct Answer {
  int score = 0;
  std::string best;
};

class Referee {
 public:
  Referee() {
    uci.Send("setoption name Threads value 1");
    uci.Send("setoption name Hash value 16");
    uci.Sync();
  }
  bool Ready() const { return uci.IsRunning(); }

  std::optional<Answer> Search(const Position& position, int depth, const std::string& only = "") {
    uci.Send("ucinewgame");
    uci.Sync();
    uci.SetPosition(FenForTest(position));
    uci.Send("go depth " + std::to_string(depth) + (only.empty() ? "" : " searchmoves " + only));
    const auto lines = uci.ReadUntil("bestmove", std::chrono::seconds(120));
    if (!lines) return std::nullopt;
    Answer answer;
    bool mate = false;
    for (const std::string& text : *lines) {
      if (!text.starts_with("info ") || text.find(" pv ") == std::string::npos) continue;
      std::istringstream words(text);
      for (std::string w; words >> w;)
        if (w == "score") {
          std::string kind;
          words >> kind >> answer.score;
          mate = kind == "mate";
        }
    }
    if (mate) answer.score = answer.score > 0 ? 20000 - answer.score : -20000 - answer.score;
    std::istringstream last(lines->back());
    std::string word;
    last >> word >> answer.best;
    return answer;
  }

  // The moves of stockfish's "go perft 1".
  std::vector<std::string> Moves(const Position& position) {
    uci.SetPosition(FenForTest(position));
    std::vector<std::string> moves;
    if (const auto perft = uci.Perft(1))
      for (const auto& [move, count] : perft->perMove) moves.push_back(move);
    return moves;
  }

  UciEngine uci;
};

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class TacticsReferenceTest : public QuizTest {
 protected:
  bool Start() {
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    return AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") != nullptr;
  }
  void TearDown() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }

  Referee referee;
};

TEST_F(TacticsReferenceTest, TacticsLoseByStockfishAndTheirRefutationsAreItsBest) {
  if (!Start() || !referee.Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  int tactics = 0, refutations = 0;
  for (const char* fen : kPositions) {
    Position position = ParseFenForTest(fen);
    ASSERT_TRUE(position.IsValid()) << fen;
    const bool engineBlack = position.IsBlackToMove();
    std::string game;
    for (int moves = 0; moves < kEngineMoves && position.HasLegalMoves();) {
      if (position.IsBlackToMove() != engineBlack) {
        const auto user = referee.Search(position, kUserDepth);
        ASSERT_TRUE(user.has_value()) << game;
        game += user->best + " ";
        position = PositionAfter(position, user->best);
        continue;
      }
      const std::vector<std::string> legal = referee.Moves(position);
      const std::string played = PlayQuizMove(position, 1);
      ASSERT_TRUE(Contains(legal, played)) << fen << " after " << game << ": " << played;
      ++moves;
      const Position before = position;
      position = PositionAfter(position, played);
      const std::string context = std::string(fen) + " after " + game + played;
      game += played + " ";
      // A refutation is recorded whenever the refutation search found one, tactic or not.
      if (Contains(Notes(), Engine().Quiz.worstMove.ToLongText() + " .. allows tactics")) {
        ++refutations;
        const Position afterWorst = PositionAfter(before, Uci(Engine().Quiz.worstMove));
        EXPECT_TRUE(Contains(referee.Moves(afterWorst), Uci(Engine().Quiz.refutation))) << context;
      }
      if (Engine().Quiz.tactic == 0) continue;
      ++tactics;
      Move refutation;
      ASSERT_TRUE(Engine().Quiz.GetRefutation(refutation)) << context;
      const std::string reply = Uci(refutation);
      EXPECT_TRUE(Contains(referee.Moves(position), reply)) << context << " refuted by " << reply;
      // The played move is at least 100 below stockfish's best for the engine's side.
      const auto best = referee.Search(before, kRefereeDepth);
      const auto mine = referee.Search(before, kRefereeDepth, played);
      ASSERT_TRUE(best && mine) << context;
      EXPECT_GE(best->score - mine->score, 100) << context << " best " << best->best;
      // The refutation is within 50 of stockfish's best reply.
      const auto bestReply = referee.Search(position, kRefereeDepth);
      const auto refuting = referee.Search(position, kRefereeDepth, reply);
      ASSERT_TRUE(bestReply && refuting) << context;
      EXPECT_LE(bestReply->score - refuting->score, 50) << context << " " << reply << " best " << bestReply->best;
    }
  }
  // The positions give the quiz its tactics.
  EXPECT_GT(tactics, 0);
  std::printf("tactics played: %d of %d refutations\n", tactics, refutations);
}

}  // namespace
}  // namespace zh::test
