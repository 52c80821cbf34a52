// The motif editor's state without its windows: the three drawn layers (required,
// forbidden, one of), the window of moves and the variant switches, with the rules
// that load them from a motif, store them back, take a click on the board and take
// the current position.
#pragma once

#include <array>
#include <cstdint>

#include "core/rules/board.h"
#include "database/masks/motif_mask.h"
#include "dbwindow/square_table.h"

namespace zh {

struct MotifInput {
  enum Layer { kRequired = 0, kForbidden = 1, kOneOf = 2, kLayers = 3 };

  std::array<SquareTable, kLayers> tables;
  int layer = kRequired;
  // The three window fields as numbers.
  int firstMove = 5;
  int requiredPlies = 1;
  int lastMove = 40;
  bool colourReversed = false;
  bool mirrored = false;
};

// Fills the layers from the motif's sets (kinds 1 to 7, White and Black), the fields
// and the switches; the shown layer is kept.
void LoadMotif(const MotifMask& motif, MotifInput& input);
// The motif from the layers and fields: plies and first move at least 1, a last move
// not after the first becomes first + 1; the variants are rebuilt.
void StoreMotif(const MotifInput& input, MotifMask& motif);

// A click on a square of a layer's board. `quarter` is 0..3 (left half top, bottom,
// right half top, bottom), `code` the selected piece code in the colour the click
// asks for. The required layer holds one code: a click on a square with a code, or a
// Ctrl-click, empties it, else sets the code. The other layers append the code, and a
// Ctrl-click removes the code of the clicked quarter.
void ClickSquare(SquareTable& table, int layer, int square, int quarter, int code, bool ctrl);
// The list position a quarter of a square shows: with one code the whole square is
// the first code; with more, quarter q shows code q.
int CodeIndexOfQuarter(const SquareTable& table, int square, int quarter);

// The current-position button: the position's pieces required, every empty square
// forbidden to any piece of either colour, the one-of layer empty; the fields around
// the ply (b = ply / 2: first b - 1 when b > 1 else 1, last b + 1 when b > 0 else 2,
// plies 1).
void TakeCurrentPosition(MotifInput& input, const Board& board, int ply);
// The clear button: the given layer's table and the forbidden and one-of tables.
void ClearMotifInput(MotifInput& input, int shownLayer);

}  // namespace zh
