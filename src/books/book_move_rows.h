// The lines of the book move list: for the game at a cursor, or for a bare position,
// the moves the book knows, each with its move number, its notation and the suffix
// and colour of its class, and the places of the 32 lines in the window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/move.h"
#include "core/rules/position.h"

namespace zh {

class GameCursor;
class OpeningBook;

struct BookMoveRow {
  std::string text;   // UTF-8
  int colour = 0;     // colour-name index of the text
  MoveCode entry{0, 0, 0, 0};  // the book entry, its kind byte the move's kind flags
};

struct BookMoveRows {
  static constexpr int kLines = 32;
  std::array<BookMoveRow, kLines> rows;
  int used = 0;  // lines that stand for a book move
};

// Suffix and colour-name index of a book move class.
struct BookClassLook {
  const char* suffix;
  int colour;
};
BookClassLook LookOfClass(uint8_t moveClass);

// The book's moves for the cursor's position, in book order, at most 32; with none,
// "--" in the first two lines. A null book gives the empty list.
BookMoveRows FillBookRows(const GameCursor& cursor, OpeningBook* book);
// The same for a bare position: entries that are not legal there are dropped and the
// moves are written in long form.
BookMoveRows FillBookRowsForPosition(const Position& position, OpeningBook* book);

// Where the 32 lines go in a window `width` wide: rows from (2, 2), each line the
// sample text's size, a row ending before a line would pass width - 4.
struct LinePlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LinePlace&) const = default;
};
std::vector<LinePlace> BookLinePlaces(int sampleWidth, int sampleHeight, int width);

}  // namespace zh
