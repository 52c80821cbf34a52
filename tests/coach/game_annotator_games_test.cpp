// The pawn remarks of the game annotator on whole games, checked against the textbook
// pawn facts and against stockfish's legal captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coach/coach_games.h"
#include "coach/game_annotator.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/eval_watch.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

// Replaces the words of a remark by its code, such as "<184>", and logs the code with its context.
// The marker in the game's comments tells where a remark was written, and the log tells what it
// was about; the test below joins the two.
class LoggingAnnotator : public GameAnnotator {
 public:
  using GameAnnotator::GameAnnotator;
  std::vector<std::pair<int, ChatContext>> said;

 protected:
  std::string Say(int code, const ChatContext& context) override {
    said.emplace_back(code, context);
    return "<" + std::to_string(code) + ">";
  }
};

// The codes written into a comment, in order.
std::vector<int> Codes(const std::string& text) {
  // "<190> <184>" gives 190 and 184. The number ends at the first character that is no digit. A
  // '<' without a number after it would throw, so this reads only comments made of the markers
  // above.
  std::vector<int> codes;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    codes.push_back(std::stoi(text.substr(at + 1)));
  return codes;
}

std::string Comment(TQGame& game, int ply, bool after) {
  const GameMove* move = game.body.mainLine.GetMove(ply);
  if (!move->annotations) return {};
  return after ? move->annotations->GetTextAfter(kAllLanguages) : move->annotations->GetTextBefore(kAllLanguages);
}

std::string FenWithMover(const Position& position, int side) {
  // The en passant file belongs to the side really on move, so it is cleared on the copy when the
  // turn may change.
  Position copy = position;
  copy.side = static_cast<uint32_t>(side);
  copy.epFile = 0;
  return test::FenForTest(copy);
}

// A pressure remark found in a comment. Its ply and code come from the comment, its context is
// filled in later from the log; the side in the context is the attacker, not the pawn's owner.
struct Pressure {
  int ply;
  int code;
  ChatContext context;
};

TEST(GameAnnotatorGames, PawnRemarksAgreeWithPawnFactsAndStockfish) {
  const auto games = test::RandomCoachGames(100);
  ASSERT_EQ(games.size(), 100u);
  test::UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  int fileRemarks = 0, passedRemarks = 0, pressureRemarks = 0;
  std::vector<std::string> passedFens;
  std::vector<std::pair<std::string, std::string>> passedClaims;  // square, side letter
  std::vector<std::string> pressureFens;
  std::vector<std::pair<Pressure, int>> pressureClaims;  // with the pawn's owner
  for (const test::CoachGame& source : games) {
    auto game = test::MakeGame(source);
    EvalHistory evals;
    // Every ply gets a level value, so neither side stands better anywhere in the history.
    for (int ply = 0; ply < EvalHistory::kPlies; ++ply) evals.SetItem(ply, EvalValue{kEvalCentipawns, 0, 0}, 1);
    LoggingAnnotator annotator(*game, evals, 2, true, nullptr);
    bool had = false;
    annotator.Run(GameAnnotator::kFromStart, had);
    const auto& events = annotator.Pawns().Events().Events();
    std::vector<Pressure> pressures;
    for (int ply = 0; ply < annotator.Plies(); ++ply)
      for (int code : Codes(Comment(*game, ply, true)))
        if (code >= 188 && code <= 193) pressures.push_back({ply, code, {}});
    // Walks through the pressure remarks found in the comments in step with the log. This relies
    // on both having the same order, which the code check below confirms for each remark.
    size_t next = 0;
    for (const auto& [code, context] : annotator.said) {
      if (code == 184 || code == 185) {
        ++fileRemarks;
        // A file remark must match an event on the same file and stand after the move one ply
        // before the event's last ply: with a last ply of 12, after the move at ply 11. An event
        // whose last ply is 0 has no such move.
        const bool found = std::any_of(events.begin(), events.end(), [&](const PawnEvent& e) {
          if (e.kind != kFileOpened || e.file != context.file || e.lastPly < 1) return false;
          const auto codes = Codes(Comment(*game, e.lastPly - 1, true));
          return std::find(codes.begin(), codes.end(), code) != codes.end();
        });
        EXPECT_TRUE(found) << code << " on file " << context.file;
      } else if (code == 186 || code == 187) {
        ++passedRemarks;
        // Here the remark is looked for before a move, the one at the event's first ply less one.
        // If several events fit, the last is taken.
        const PawnEvent* made = nullptr;
        for (const PawnEvent& e : events) {
          if (e.kind != kPassedPawnCreated || e.square != context.square || e.side != context.side || e.firstPly < 1)
            continue;
          const auto codes = Codes(Comment(*game, e.firstPly - 1, false));
          if (std::find(codes.begin(), codes.end(), code) != codes.end()) made = &e;
        }
        ASSERT_NE(made, nullptr) << code;
        // The position is kept for later, so that the script runs once for the pawns of all games.
        // The claim is stored at the same index as its FEN.
        passedFens.push_back(test::FenForTest(annotator.PositionAt(made->lastPly + 1)));
        passedClaims.emplace_back(SquareName(made->square), made->side ? "B" : "W");
      } else if (code >= 188 && code <= 193) {
        ASSERT_LT(next, pressures.size());
        ASSERT_EQ(pressures[next].code, code);
        pressures[next].context = context;
        // The reference stays valid because the list no longer grows once the log is being read.
        const Pressure& p = pressures[next++];
        const int owner = 1 - p.context.side;
        // The event behind the remark grew: earlier ones on the pawn had fewer pieces.
        const auto& list = annotator.PawnPressure();
        // If no event on this pawn has the remark's ply, the count stays -1 and the comparison
        // with the earlier maximum fails. Events of 2 and then 3 pieces give one earlier event, a
        // maximum of 2 and a count of 3, which passes.
        int pieces = -1, earlier = 0, most = 0;
        for (const PawnPressureEvent& e : list) {
          if (e.side != p.context.side || e.target != p.context.square) continue;
          if (e.ply == p.ply) {
            pieces = e.pieces;
            break;
          }
          ++earlier;
          most = std::max<int>(most, e.pieces);
        }
        EXPECT_GT(earlier, 0);
        EXPECT_GT(pieces, most);
        // Stockfish counts the pieces that can take the pawn with the attacker to move.
        const Position& position = annotator.PositionAt(p.ply + 1);
        Position flipped = position;
        flipped.side = static_cast<uint32_t>(owner);
        // The attacker cannot be given the move while the owner's king is in check, since that
        // position would be illegal. Such a remark is left out of the counts and of the later
        // comparison with the pawn facts.
        if (position.side != static_cast<uint32_t>(p.context.side) && flipped.IsInCheck()) continue;
        stockfish.SetPosition(FenWithMover(position, p.context.side));
        const auto perft = stockfish.Perft(1);
        ASSERT_TRUE(perft.has_value());
        int takers = 0;
        // At depth 1 these are the legal moves, so a piece pinned away from the pawn does not
        // count. A piece other than a pawn has just one move to a given square, so counting moves
        // counts pieces.
        for (const auto& [move, count] : perft->perMove) {
          // Squares are numbered file by file: "e4" is 4 * 8 + 3 = 35.
          const int from = (move[0] - 'a') * 8 + (move[1] - '1');
          const int to = (move[2] - 'a') * 8 + (move[3] - '1');
          const int type = TypeOf(position.board[from]);
          if (to == p.context.square && type != kPawn && type != kKing) ++takers;
        }
        // Codes 191 to 193 claim at least three attackers, 188 to 190 at least two.
        const bool many = code == 191 || code == 192 || code == 193;
        EXPECT_GE(takers, many ? 3 : 2) << FenWithMover(position, p.context.side) << " " << SquareName(p.context.square);
        pressureFens.push_back(test::FenForTest(position));
        pressureClaims.emplace_back(p, owner);
        ++pressureRemarks;
      }
    }
  }
  // The passed pawns stand as passed at the run's end.
  const auto passedFacts = test::RunCoachScript("pawn_facts.py", passedFens);
  // The answers are matched to the positions by index, so a missing line must stop the test here.
  ASSERT_EQ(passedFacts.size(), passedFens.size());
  for (size_t i = 0; i < passedFens.size(); ++i) {
    const auto passed = test::PawnFactSquares(passedFacts[i], "passed", passedClaims[i].second == "B" ? 1 : 0);
    EXPECT_TRUE(passed.count(passedClaims[i].first)) << passedFens[i] << " " << passedClaims[i].first;
  }
  // The pressure remarks' isolated and backward words agree with the textbook.
  const auto pressureFacts = test::RunCoachScript("pawn_facts.py", pressureFens);
  ASSERT_EQ(pressureFacts.size(), pressureFens.size());
  for (size_t i = 0; i < pressureFens.size(); ++i) {
    const auto& [p, owner] = pressureClaims[i];
    const std::string square = SquareName(p.context.square);
    const bool isolated = test::PawnFactSquares(pressureFacts[i], "isolated", owner).count(square) != 0;
    const bool backward = test::PawnFactSquares(pressureFacts[i], "backward", owner).count(square) != 0;
    // The codes form two rows of three: 189 and 192 call the pawn isolated, 190 and 193 backward,
    // 188 and 191 neither. A pawn that is both must be called isolated, so the backward codes also
    // require that it is not.
    if (p.code == 189 || p.code == 192) {
      EXPECT_TRUE(isolated) << pressureFens[i] << " " << square;
    } else if (p.code == 190 || p.code == 193) {
      EXPECT_TRUE(backward) << pressureFens[i] << " " << square;
      EXPECT_FALSE(isolated) << pressureFens[i] << " " << square;
    } else {
      EXPECT_FALSE(backward) << pressureFens[i] << " " << square;
      EXPECT_FALSE(isolated) << pressureFens[i] << " " << square;
    }
  }
  // The games hold each kind of remark.
  EXPECT_GT(fileRemarks, 0);
  // Without these checks the loops above would pass with nothing to compare if a kind of remark
  // vanished.
  EXPECT_GT(passedRemarks, 0);
  EXPECT_GT(pressureRemarks, 0);
  RecordProperty("remarks", std::to_string(fileRemarks) + " " + std::to_string(passedRemarks) + " " +
                                std::to_string(pressureRemarks));
  std::printf("file %d passed %d pressure %d\n", fileRemarks, passedRemarks, pressureRemarks);
}

}  // namespace
}  // namespace zh
