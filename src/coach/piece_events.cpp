/*
 * Each event is turned into one line of text that starts with its name and ply and goes on with
 * its own details. Every Describe sends the finished line through one helper, which writes it to
 * the dump window and hands it back. Asking for a description therefore has a visible effect, and
 * asking twice writes the line twice.
 */
#include "coach/piece_events.h"

#include "core/rules/board.h"
#include "core/services.h"

namespace zh {

namespace {

std::string Head(const char* name, int ply) {
  return std::string(name) + " ply " + std::to_string(ply);
}

// The line goes to the dump window as well.
std::string Dumped(std::string line) {
  DumpText(line);
  return line;
}

std::string MoveText(const MoveEvent& move) {
  return std::string(1, PieceLetter(move.piece)) + " " + SquareName(move.from) + "-" + SquareName(move.to);
}

}  // namespace

std::string PieceEvent::Describe() const {
  return Dumped(Head("PieceEvent", ply_));
}

RealMoveEvent::RealMoveEvent(int ply, int from, int to, int piece)
    : MoveEvent{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(piece)},
      PieceEvent(ply, kKind) {}

std::string RealMoveEvent::Describe() const {
  // `*this` is passed as its MoveEvent base, so real and threatened moves share one text form.
  return Dumped(Head("RealMove", Ply()) + " " + MoveText(*this));
}

std::string GetsCapturedEvent::Describe() const {
  return Dumped(Head("GetsCaptured", Ply()) + " " + SquareName(square_));
}

ThreatensMoveEvent::ThreatensMoveEvent(int ply, int from, int to, int piece, int value)
    : MoveEvent{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(piece)},
      PieceEvent(ply, kKind),
      value_(static_cast<int16_t>(value)) {}

std::string ThreatensMoveEvent::Describe() const {
  return Dumped(Head("ThreatensMove", Ply()) + " " + MoveText(*this) + " " + std::to_string(value_));
}

SupportsThreatEvent::SupportsThreatEvent(int ply, int from, int square, int value)
    : PieceEvent(ply, kKind),
      from_(static_cast<uint8_t>(from)),
      square_(static_cast<uint8_t>(square)),
      value_(static_cast<int16_t>(value)) {}

std::string SupportsThreatEvent::Describe() const {
  return Dumped(Head("SupportsThreat", Ply()) + " " + SquareName(from_) + " " + SquareName(square_) + " " +
                std::to_string(value_));
}

std::string PawnPressureEvent::Describe() const {
  // std::to_string prints the 8-bit side as a number, not as a character. The words for an
  // isolated and a backward pawn are added independently, so both can appear.
  return Dumped(Head("PawnPressure", ply) + " side " + std::to_string(side) + " " + SquareName(target) + " " +
                std::to_string(pieces) + (isolated ? " isolated" : "") + (backward ? " backward" : ""));
}

std::string PrepareAdvanceEvent::Describe() const {
  // The letter P is fixed because the advancing piece is a pawn by definition; `pieces` closes the
  // line.
  return Dumped(Head("PrepareAdvance", ply) + " side " + std::to_string(side) + " P " + SquareName(pawn) + "-" +
                SquareName(target) + " " + std::to_string(pieces));
}

}  // namespace zh
