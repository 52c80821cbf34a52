/*
 * Stores up to four codes for each of the 64 squares, oldest first, with a count beside each list.
 * AddCode and RemoveAt keep the lists packed and their unused slots zero; the default comparison
 * relies on that, as it compares the slots too.
 */
#include "dbwindow/square_table.h"

namespace zh {

void SquareTable::ClearSquareTable() {
  for (auto& list : codes_) list.fill(0);
  counts_.fill(0);
}

void SquareTable::AddCode(int code, int square, bool replace) {
  if (!IsOnBoard(square)) return;
  auto& list = codes_[square];
  uint16_t& count = counts_[square];
  if (replace) {
    list.fill(0);
    list[0] = static_cast<uint16_t>(code);
    count = 1;
    return;
  }
  for (int i = 0; i < count; ++i)
    if (list[i] == code) return;
  // `count` is a reference, so RemoveAt lowers it from 4 to 3 and the new code lands in slot 3.
  if (count == kMaxCodes) RemoveAt(0, square);
  list[count++] = static_cast<uint16_t>(code);
}

void SquareTable::RemoveAt(int index, int square) {
  if (!IsOnBoard(square)) return;
  auto& list = codes_[square];
  uint16_t& count = counts_[square];
  if (index < 0 || index >= count) return;
  // Shifting keeps the order of age, which decides what a full list drops next.
  for (int i = index; i + 1 < count; ++i) list[i] = list[i + 1];
  list[--count] = 0;
}

void SquareTable::ClearSquare(int square) {
  if (!IsOnBoard(square)) return;
  codes_[square].fill(0);
  counts_[square] = 0;
}

void SquareTable::FromBoard(const Board& board) {
  ClearSquareTable();
  for (int square = 0; square < 64; ++square) {
    const int code = board[square];
    const int kind = TypeOf(code);
    if (kind < kKing || kind > kPawn) continue;
    AddCode(MotifCode(kind, ColourOf(code)), square, true);
  }
}

// The inverse of AddCodeToSet: bit n of the result stands for square n.
uint64_t SquareTable::SquaresWithCode(int code) const {
  uint64_t set = 0;
  for (int square = 0; square < 64; ++square)
    for (int i = 0; i < counts_[square]; ++i)
      if (codes_[square][i] == code) set |= uint64_t{1} << square;
  return set;
}

void SquareTable::AddCodeToSet(uint64_t set, int code) {
  for (int square = 0; square < 64; ++square)
    if (set >> square & 1) AddCode(code, square, false);
}

}  // namespace zh
