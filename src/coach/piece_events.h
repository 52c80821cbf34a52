// What the game annotator knows about a game ply by ply: the marks the analysis sets,
// the events of each piece (its moves, its capture, its threats and the threats it
// supports), the initiative phases it finds, and the attack, pawn-pressure and
// prepared-advance events it reads off the positions.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/square_set.h"

namespace zh {

// Piece slots: 1 king, 2 queen, 3 the knight that started on the b-file, 4 the other
// knight, 5 light-squared bishop, 6 dark-squared bishop, 7 the rook that started on the
// a-file, 8 the other rook, 9 the pawns together. 0 is no slot.
enum PieceSlot : uint8_t {
  kNoPieceSlot = 0,
  kKingSlot = 1,
  kQueenSlot = 2,
  kKnightBSlot = 3,
  kKnightSlot = 4,
  kLightBishopSlot = 5,
  kDarkBishopSlot = 6,
  kRookASlot = 7,
  kRookSlot = 8,
  kPawnSlot = 9,
};
inline constexpr int kPieceSlots = 9;

constexpr bool IsHeavySlot(int slot) {
  return slot == kQueenSlot || slot == kRookASlot || slot == kRookSlot;
}

// What the analysis marked at a ply.
enum PlyMarkFlag : int16_t {
  kForcingMark = 1,  // a forcing capture sequence starts here
  kCheckMark = 2,    // the move gives check
  kThreatMark = 4,   // after the move the mover threatens something
  kDirectMark = 8,   // counted on its own; the flags / 8 name the threat's piece slot
};

struct PlyMark {
  int16_t flags = 0;
  int16_t threatValue = 0;
  uint8_t threatSquare = 255;  // 255 none
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  int16_t reserved3 = -1;

  int Slot() const { return flags >> 3; }
  bool IsQuiet() const { return (flags & (kForcingMark | kCheckMark | kThreatMark)) == 0; }
};

struct MoveInterval {
  int16_t firstPly = 0;
  int16_t lastPly = 0;
};

struct InitiativeInterval : MoveInterval {
  uint8_t kind = 1;      // 1 or 3 (threats close to the piece, with a direct ply)
  int32_t holder = 0;    // 0 white, 1 black
  int16_t lastEval = 0;  // the evaluation at the last ply, white's view
  bool hasEval = false;
  int16_t meanThreat = 0;
};

class RealMoveEvent;
class ThreatensMoveEvent;
class SupportsThreatEvent;

// The move of a real or a threatened move.
struct MoveEvent {
  uint8_t from = 0;
  uint8_t to = 0;
  uint8_t piece = 0;
};

class PieceEvent {
 public:
  PieceEvent(int ply, int kind) : ply_(static_cast<int16_t>(ply)), kind_(static_cast<int16_t>(kind)) {}
  virtual ~PieceEvent() = default;
  virtual bool IsThreat() const { return false; }
  virtual int ThreatValue() const { return 0; }
  virtual const MoveEvent* AsMoveEvent() const { return nullptr; }
  virtual const RealMoveEvent* AsRealMoveEvent() const { return nullptr; }
  virtual const ThreatensMoveEvent* AsThreatensMoveEvent() const { return nullptr; }
  virtual const SupportsThreatEvent* AsSupportsThreatEvent() const { return nullptr; }
  // One line for the debugging view (name, ply, piece letter and squares), written
  // to the dump window and answered.
  virtual std::string Describe() const;

  int Ply() const { return ply_; }
  int Kind() const { return kind_; }

 private:
  int16_t ply_;
  int16_t kind_;
};

class RealMoveEvent final : public MoveEvent, public PieceEvent {
 public:
  static constexpr int kKind = 2;
  RealMoveEvent(int ply, int from, int to, int piece);
  const MoveEvent* AsMoveEvent() const override { return this; }
  const RealMoveEvent* AsRealMoveEvent() const override { return this; }
  std::string Describe() const override;
};

class GetsCapturedEvent final : public PieceEvent {
 public:
  static constexpr int kKind = 3;
  GetsCapturedEvent(int ply, int square) : PieceEvent(ply, kKind), square_(static_cast<uint8_t>(square)) {}
  std::string Describe() const override;

 private:
  uint8_t square_;
};

class ThreatensMoveEvent final : public MoveEvent, public PieceEvent {
 public:
  static constexpr int kKind = 4;
  ThreatensMoveEvent(int ply, int from, int to, int piece, int value);
  bool IsThreat() const override { return true; }
  int ThreatValue() const override { return value_; }
  const MoveEvent* AsMoveEvent() const override { return this; }
  const ThreatensMoveEvent* AsThreatensMoveEvent() const override { return this; }
  std::string Describe() const override;

 private:
  int16_t value_;
};

class SupportsThreatEvent final : public PieceEvent {
 public:
  static constexpr int kKind = 5;
  // The supporting piece stands on `from`; the threat goes to `square`.
  SupportsThreatEvent(int ply, int from, int square, int value);
  bool IsThreat() const override { return true; }
  int ThreatValue() const override { return value_; }
  const SupportsThreatEvent* AsSupportsThreatEvent() const override { return this; }
  std::string Describe() const override;
  int From() const { return from_; }
  int Square() const { return square_; }

 private:
  uint8_t from_;
  uint8_t square_;
  int16_t value_;
};

// The number of a side's attackers of a square rose at this ply.
struct AttackEvent {
  int16_t ply = 0;
  int32_t side = 0;
  int16_t attackers = 0;
  int16_t square = 0;
};

// Pieces of `side` press on an enemy pawn on `target`.
struct PawnPressureEvent {
  int16_t ply = 0;
  uint8_t target = 0;
  int16_t pieces = 0;
  uint8_t side = 0;
  bool isolated = false;
  bool backward = false;
  SquareSet attackers;
  // Its line in the dump window, as the piece events write theirs.
  std::string Describe() const;
};

// `side` gathers guards on the stop square `target` of its pawn on `pawn`.
struct PrepareAdvanceEvent {
  int16_t ply = 0;
  uint8_t target = 0;
  int16_t pieces = 0;
  uint8_t side = 0;
  uint8_t pawn = 0;
  std::string Describe() const;
};

}  // namespace zh
