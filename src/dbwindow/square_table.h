// One layer of a drawn motif: for each square a short list of piece codes (the kind
// 1 king .. 6 pawn, 7 any piece, plus 16 for Black), and the operations the motif
// editor and its board need.
#pragma once

#include <array>
#include <cstdint>

#include "core/rules/board.h"

namespace zh {

class SquareTable {
 public:
  static constexpr int kMaxCodes = 4;
  static constexpr int kBlackCode = 16;
  static constexpr int kAnyPiece = 7;

  SquareTable() { ClearSquareTable(); }

  void ClearSquareTable();
  // With `replace` the list becomes this one code. Otherwise nothing when the code is
  // listed already; a full list drops its oldest code; the code is appended.
  void AddCode(int code, int square, bool replace);
  // Removes the code at that position; an index beyond the count changes nothing.
  void RemoveAt(int index, int square);
  void ClearSquare(int square);
  // Each occupied square gets the one code of its piece; empty squares get none.
  void FromBoard(const Board& board);
  // The square set (one byte per file, bit r for rank r) of the squares listing it.
  uint64_t SquaresWithCode(int code) const;
  void AddCodeToSet(uint64_t set, int code);

  int Count(int square) const { return IsOnBoard(square) ? counts_[square] : 0; }
  int Code(int square, int index) const {
    return IsOnBoard(square) && index >= 0 && index < counts_[square] ? codes_[square][index] : 0;
  }
  bool operator==(const SquareTable&) const = default;

 private:
  std::array<std::array<uint16_t, kMaxCodes>, 64> codes_{};
  std::array<uint16_t, 64> counts_{};
};

// The code of a piece kind in a colour (colour 0 White, else Black).
constexpr int MotifCode(int kind, int colour) {
  return kind + (colour ? SquareTable::kBlackCode : 0);
}

}  // namespace zh
