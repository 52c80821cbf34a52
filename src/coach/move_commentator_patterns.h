// The pattern tests of the move commentary as the full-game analysis asks for them,
// so that the analysis and the move tutor judge moves with one code.
#pragma once

#include "analysis/move_commentary.h"

namespace zh {

class CoachMoveCommentary final : public MoveCommentary {
 public:
  int DevelopmentMeasure(const Position& position, int side) override;
  int KingShelter(const Position& position, CastlingWing wing, int side) override;
  // The opponent's castling that was a legal move before `move` and is no longer one
  // after it (the commentary's castling-prevention test).
  CastlingWing CastlingStillPossible(const Position& before, const Move& move) override;
  // 210 for an endgame king step forward onto the 5th rank (black: the 4th).
  int EndgameKingRemark(const Position& before, const Move& move) override;
  bool IsOutpost(const Position& after, int square, int side) override;
  // The blockade of a weak pawn: bit 0 set, value 2 when the pawn stands in black's half.
  uint8_t MinorPieceTest(const Position& after, int square, int side) override;
  std::string PawnStructureText(const Position& before, const Move& move) override;
  int PieceMobility(const Position& after, int square) override;
};

// Installs a commentary for the analysis while it lives and puts the one before back.
class ScopedCoachMoveCommentary {
 public:
  ScopedCoachMoveCommentary() : previous_(SetMoveCommentary(&commentary_)) {}
  ~ScopedCoachMoveCommentary() { SetMoveCommentary(previous_); }
  ScopedCoachMoveCommentary(const ScopedCoachMoveCommentary&) = delete;
  ScopedCoachMoveCommentary& operator=(const ScopedCoachMoveCommentary&) = delete;

 private:
  CoachMoveCommentary commentary_;
  MoveCommentary* previous_;
};

}  // namespace zh
