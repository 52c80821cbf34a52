/*
 * Translates a motif between its mask, which holds a White and a Black square set for each piece
 * kind, and the editor's three layers, which hold a short code list for each square. LoadMotif
 * fills the layers, ClickSquare changes one square of one of them, and StoreMotif turns the lists
 * back into sets with the same layer and kind loops. TakeCurrentPosition and ClearMotifInput
 * overwrite layers without touching a mask, so their effect reaches the motif with the next
 * StoreMotif.
 */
#include "dbwindow/motif_input.h"

namespace zh {

namespace {

// The White and Black tables of the motif that a layer draws.
constexpr int kWhiteTableOfLayer[MotifInput::kLayers] = {MotifMask::kWhiteRequired, MotifMask::kWhiteForbidden,
                                                         MotifMask::kWhiteOneOf};

}  // namespace

void LoadMotif(const MotifMask& motif, MotifInput& input) {
  for (int layer = 0; layer < MotifInput::kLayers; ++layer) {
    SquareTable& table = input.tables[static_cast<size_t>(layer)];
    // AddCodeToSet adds to what is there, so codes of the previous motif would stay without this.
    table.ClearSquareTable();
    const int white = kWhiteTableOfLayer[layer];
    for (int kind = 1; kind <= MotifMask::kAllPieces; ++kind) {
      // A square keeps four codes, and later kinds push out earlier ones. A square in both
      // colours' sets of kinds 1, 2 and 3 receives 1, 17, 2, 18, 3, 19 and ends with 2, 18, 3, 19.
      table.AddCodeToSet(motif.Set(white, kind), MotifCode(kind, 0));
      table.AddCodeToSet(motif.Set(white + 1, kind), MotifCode(kind, 1));
    }
  }
  input.firstMove = motif.firstMove;
  input.requiredPlies = motif.requiredPlies;
  input.lastMove = motif.lastMove;
  input.colourReversed = motif.colourReversed != 0;
  input.mirrored = motif.mirrored != 0;
}

void StoreMotif(const MotifInput& input, MotifMask& motif) {
  for (int layer = 0; layer < MotifInput::kLayers; ++layer) {
    const SquareTable& table = input.tables[static_cast<size_t>(layer)];
    const int white = kWhiteTableOfLayer[layer];
    for (int kind = 1; kind <= MotifMask::kAllPieces; ++kind) {
      motif.Set(white, kind) = table.SquaresWithCode(MotifCode(kind, 0));
      motif.Set(white + 1, kind) = table.SquaresWithCode(MotifCode(kind, 1));
    }
  }
  const auto clamp16 = [](int v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  int first = input.firstMove < 1 ? 1 : input.firstMove;
  int plies = input.requiredPlies < 1 ? 1 : input.requiredPlies;
  int last = input.lastMove;
  // With first and last both 40 the stored window is 40 to 41.
  if (first >= last) last = first + 1;
  motif.firstMove = clamp16(first);
  motif.requiredPlies = clamp16(plies);
  motif.lastMove = clamp16(last);
  motif.colourReversed = input.colourReversed;
  motif.mirrored = input.mirrored;
  // Comes last because the variants are rebuilt from the sets and switches written above.
  motif.Recompute();
}

void ClickSquare(SquareTable& table, int layer, int square, int quarter, int code, bool ctrl) {
  if (!IsOnBoard(square)) return;
  if (layer == MotifInput::kRequired) {
    // A square with a code is emptied even when another code is selected, so changing a piece
    // takes two clicks.
    if (ctrl || table.Count(square) > 0)
      table.ClearSquare(square);
    else
      table.AddCode(code, square, true);
    return;
  }
  if (ctrl) {
    // A quarter that shows no code gives -1, and the Ctrl-click then changes nothing.
    const int index = CodeIndexOfQuarter(table, square, quarter);
    if (index >= 0) table.RemoveAt(index, square);
    return;
  }
  table.AddCode(code, square, false);
}

int CodeIndexOfQuarter(const SquareTable& table, int square, int quarter) {
  const int count = table.Count(square);
  // Three codes leave quarter 3 without one (-1); an empty square gives -1 for every quarter.
  if (count == 1) return 0;
  return quarter >= 0 && quarter < count ? quarter : -1;
}

void TakeCurrentPosition(MotifInput& input, const Board& board, int ply) {
  input.tables[MotifInput::kRequired].FromBoard(board);
  SquareTable& forbidden = input.tables[MotifInput::kForbidden];
  forbidden.ClearSquareTable();
  for (int square = 0; square < 64; ++square) {
    const int kind = TypeOf(board[square]);
    // Occupied squares were handled by FromBoard; any other square gets codes 7 and 23.
    if (kind >= kKing && kind <= kPawn) continue;
    forbidden.AddCode(MotifCode(SquareTable::kAnyPiece, 0), square, false);
    forbidden.AddCode(MotifCode(SquareTable::kAnyPiece, 1), square, false);
  }
  input.tables[MotifInput::kOneOf].ClearSquareTable();
  // Ply 20 gives b = 10 and the window 9 to 11; ply 0 gives 1 to 2.
  const int b = ply / 2;
  input.firstMove = b > 1 ? b - 1 : 1;
  input.lastMove = b > 0 ? b + 1 : 2;
  input.requiredPlies = 1;
}

void ClearMotifInput(MotifInput& input, int shownLayer) {
  // The required layer survives unless it is the shown one; the move fields and switches stay.
  if (shownLayer >= 0 && shownLayer < MotifInput::kLayers)
    input.tables[static_cast<size_t>(shownLayer)].ClearSquareTable();
  input.tables[MotifInput::kForbidden].ClearSquareTable();
  input.tables[MotifInput::kOneOf].ClearSquareTable();
}

}  // namespace zh
