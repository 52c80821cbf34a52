#include "gamewindow/selector_rows.h"

#include "core/rules/notation.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/position_stacks.h"

namespace zh {

namespace {

std::string Letter(size_t row) { return std::string(1, static_cast<char>('A' + row)) + ") "; }

// The move at the cursor formatted from the cursor's position; `numbered` puts its
// move number first.
std::string MoveText(const GameCursor& cursor, NotationFormatter& formatter, bool numbered) {
  const GameMove* move = cursor.GetMove(cursor.Ply());
  if (!move) return {};
  const int flags = numbered ? cursor.Ply() : 0x8000;
  return formatter.FormatMoveString(cursor.GetPosition(), *move, flags).ToUtf8();
}

}  // namespace

std::vector<std::string> SelectorRows(const GameCursor& cursor, NotationFormatter& formatter) {
  std::vector<std::string> rows;
  const int ply = cursor.Ply();
  if (ply >= cursor.LineEnd()) return rows;
  formatter.SetStart(cursor.GetStartRecord());
  const int count = cursor.VariationCount(ply);
  for (int i = 0; i < count; ++i) {
    GameCursor walker(cursor);
    std::string row = Letter(rows.size());
    if (walker.BeginLine(i) == 0) {
      for (int n = 0; n < kSelectorMovesPerLine && walker.Ply() < walker.LineEnd(); ++n) {
        row += MoveText(walker, formatter, n == 0) + " ";
        walker.Forward();
      }
    }
    rows.push_back(row);
  }
  // The line the variations branch off: a cursor standing at the start of one of them
  // (entered on the way back) steps out of it first.
  GameCursor mainLine(cursor);
  while (mainLine.Lines().Count() > 0 && mainLine.Lines().Top().position.ply == ply && mainLine.EndLine() == 0) {
  }
  rows.push_back(Letter(rows.size()) + MoveText(mainLine, formatter, true));
  return rows;
}

MoveSelectorLayout LayOutMoveSelector(int outputWidth, int outputHeight) {
  MoveSelectorLayout layout;
  layout.dialog = {0, 0, kMoveSelectorWidth, kMoveSelectorHeight};
  const int x0 = (outputWidth - 120) / 3;
  const int y0 = outputHeight / 2 - 42;
  layout.list = {x0, y0, 65, 90};
  layout.label = {x0, 5, 40, 10};
  const int bx = 2 * x0 + 65;
  const int offsets[4] = {0, 18, 36, 64};
  for (int i = 0; i < 4; ++i) layout.buttons[i] = {bx, y0 + offsets[i], 55, 18};
  return layout;
}

}  // namespace zh
