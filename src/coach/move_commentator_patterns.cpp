/*
 * Answers the analysis's questions about a move with the move commentary's own tests and
 * translates the results into the analysis's types and codes. The methods keep no state between
 * calls: where a move or position has to be altered first, a copy is altered. Those that read the
 * board directly check the square before they index it.
 */
#include "coach/move_commentator_patterns.h"

#include "coach/move_commentator.h"
#include "coach/patterns.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"

namespace zh {

int CoachMoveCommentary::DevelopmentMeasure(const Position& position, int side) {
  return DevelopmentScore(position, side);
}

int CoachMoveCommentary::KingShelter(const Position& position, CastlingWing wing, int side) {
  if (wing == CastlingWing::kNone) return 0;
  return KingShelterScore(position.board, wing == CastlingWing::kShort ? kKingSide : kQueenSide, side);
}

CastlingWing CoachMoveCommentary::CastlingStillPossible(const Position& before, const Move& move) {
  switch (CastlingPrevented(before, move)) {
    case PreventedCastle::kShort: return CastlingWing::kShort;
    case PreventedCastle::kLong: return CastlingWing::kLong;
    default: return CastlingWing::kNone;
  }
}

int CoachMoveCommentary::EndgameKingRemark(const Position& before, const Move& move) {
  if (!IsOnBoard(move.from) || TypeOf(before.board[move.from]) != kKing) return 0;
  return IsKingAdvance(move, before.side == 1 ? 1 : 0) ? 210 : 0;
}

bool CoachMoveCommentary::IsOutpost(const Position& after, int square, int side) {
  return zh::IsOutpost(square, side, after.board);
}

uint8_t CoachMoveCommentary::MinorPieceTest(const Position& after, int square, int side) {
  int pawn = -1;
  if (!IsBlockadeOfWeakPawn(square, side, after.board, pawn)) return 0;
  // The result is 0, 1 or 3: a weak pawn on rank index 4 gives 1 | 2 = 3, one on index 3 gives 1.
  return static_cast<uint8_t>(1 | (RankOf(pawn) >= 4 ? 2 : 0));
}

std::string CoachMoveCommentary::PawnStructureText(const Position& before, const Move& move) {
  if (!IsOnBoard(move.from) || !IsOnBoard(move.to)) return {};
  // DescribePawnStructure expects a completed move. A piece that takes a pawn passes the test
  // below too, since that also changes the pawns.
  Move played = move;
  played.CompleteFrom(before.board);
  if (TypeOf(played.piece) != kPawn && TypeOf(played.captured) != kPawn) return {};
  return DescribePawnStructure(before, played, nullptr);
}

int CoachMoveCommentary::PieceMobility(const Position& after, int square) {
  if (!IsOnBoard(square) || after.board[square] == kEmpty) return 0;
  Position own = after;
  const uint32_t side = ColourOf(after.board[square]) ? 1 : 0;
  // Moves are generated for the side to move only, so a piece of the other side gets the turn in
  // the copy. The en passant file belonged to the side that had the move and is cleared with it.
  if (own.side != side) {
    own.side = side;
    own.epFile = 0;
  }
  MoveList moves;
  moves.GenerateLegal(own);
  return moves.CountFromSquare(square);
}

}  // namespace zh
