#include "coach/piece_events.h"

#include "core/rules/board.h"

namespace zh {

namespace {

std::string Head(const char* name, int ply) {
  return std::string(name) + " ply " + std::to_string(ply);
}

std::string MoveText(const MoveEvent& move) {
  return std::string(1, PieceLetter(move.piece)) + " " + SquareName(move.from) + "-" + SquareName(move.to);
}

}  // namespace

std::string PieceEvent::Describe() const {
  return Head("PieceEvent", ply_);
}

RealMoveEvent::RealMoveEvent(int ply, int from, int to, int piece)
    : MoveEvent{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(piece)},
      PieceEvent(ply, kKind) {}

std::string RealMoveEvent::Describe() const {
  return Head("RealMove", Ply()) + " " + MoveText(*this);
}

std::string GetsCapturedEvent::Describe() const {
  return Head("GetsCaptured", Ply()) + " " + SquareName(square_);
}

ThreatensMoveEvent::ThreatensMoveEvent(int ply, int from, int to, int piece, int value)
    : MoveEvent{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(piece)},
      PieceEvent(ply, kKind),
      value_(static_cast<int16_t>(value)) {}

std::string ThreatensMoveEvent::Describe() const {
  return Head("ThreatensMove", Ply()) + " " + MoveText(*this) + " " + std::to_string(value_);
}

SupportsThreatEvent::SupportsThreatEvent(int ply, int from, int square, int value)
    : PieceEvent(ply, kKind),
      from_(static_cast<uint8_t>(from)),
      square_(static_cast<uint8_t>(square)),
      value_(static_cast<int16_t>(value)) {}

std::string SupportsThreatEvent::Describe() const {
  return Head("SupportsThreat", Ply()) + " " + SquareName(from_) + " " + SquareName(square_) + " " +
         std::to_string(value_);
}

}  // namespace zh
