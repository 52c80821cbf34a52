// The chess pattern tests behind the quiet-position remarks of the full-game analysis.
// The verbal move commentary of the coach answers them; the analysis sees it only
// through this interface, and until an implementation is installed the null form has
// nothing to say.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/move.h"

namespace zh {

struct Position;

// The wing of a king: short (the f, g and h files) or long (the a, b and c files).
enum class CastlingWing : uint8_t { kNone, kShort, kLong };

class MoveCommentary {
 public:
  virtual ~MoveCommentary() = default;
  // How far `side` (0 white, 1 black) has developed its pieces (0 none .. 15).
  virtual int DevelopmentMeasure(const Position& position, int side) = 0;
  // Pawns sheltering the wing of `side`, weighted by their rank (0 .. 12).
  virtual int KingShelter(const Position& position, CastlingWing wing, int side) = 0;
  // The castling that `side` could still have made in `before`, where it played
  // `move` instead; kNone when it could not castle.
  virtual CastlingWing CastlingStillPossible(const Position& before, const Move& move) = 0;
  // The analysis-script event that an endgame king move `move` from `before`
  // deserves, 0 none.
  virtual int EndgameKingRemark(const Position& before, const Move& move) = 0;
  // Whether `square` is an outpost for `side` in `after`.
  virtual bool IsOutpost(const Position& after, int square, int side) = 0;
  // The minor-piece test of the piece that moved to `square`: 0 when it reports
  // nothing; otherwise bit 0 is set and bit 2 (the value 2) names the side whose half
  // holds the blockaded pawn (clear white, set black).
  virtual uint8_t MinorPieceTest(const Position& after, int square, int side) = 0;
  // What the pawn move `move` from `before` does to the pawns, "" nothing.
  virtual std::string PawnStructureText(const Position& before, const Move& move) = 0;
  // Legal moves of the piece on `square` in `after`.
  virtual int PieceMobility(const Position& after, int square) = 0;
};

// Has nothing to say.
class NullMoveCommentary final : public MoveCommentary {
 public:
  int DevelopmentMeasure(const Position&, int) override { return 0; }
  int KingShelter(const Position&, CastlingWing, int) override { return 0; }
  CastlingWing CastlingStillPossible(const Position&, const Move&) override { return CastlingWing::kNone; }
  int EndgameKingRemark(const Position&, const Move&) override { return 0; }
  bool IsOutpost(const Position&, int, int) override { return false; }
  uint8_t MinorPieceTest(const Position&, int, int) override { return 0; }
  std::string PawnStructureText(const Position&, const Move&) override { return {}; }
  int PieceMobility(const Position&, int) override { return 0; }
};

// The installed commentary, or the null form when none is installed.
MoveCommentary& InstalledMoveCommentary();
// Installs `commentary` (nullptr brings the null form back); answers the one before,
// or nullptr when the null form was installed. The caller keeps ownership.
MoveCommentary* SetMoveCommentary(MoveCommentary* commentary);

}  // namespace zh
