// The rows of the line and move selectors: one lettered row per variation that
// branches off the move at the cursor, then the main line's move; and the move
// selector's layout in dialog units.
#pragma once

#include <string>
#include <vector>

namespace zh {

class GameCursor;
class NotationFormatter;

inline constexpr int kSelectorMovesPerLine = 10;
// Result bits of the move selector's second and third buttons.
inline constexpr int kSelectorSecondChoice = 0x40;
inline constexpr int kSelectorThirdChoice = 0x80;

// "A) " + the first moves of each variation (up to 10, the first with its move number),
// then the next letter with the main line's move. The cursor is left where it was.
// Empty when the cursor stands at the end of its line.
std::vector<std::string> SelectorRows(const GameCursor& cursor, NotationFormatter& formatter);

struct DialogUnitRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DialogUnitRect&) const = default;
};

struct MoveSelectorLayout {
  DialogUnitRect dialog;
  DialogUnitRect list;
  DialogUnitRect label;
  DialogUnitRect buttons[4];  // first, second, third choice, cancel
};

inline constexpr int kMoveSelectorWidth = 160;
inline constexpr int kMoveSelectorHeight = 140;

// The layout for the dialog's output size in pixels, taken as dialog units.
MoveSelectorLayout LayOutMoveSelector(int outputWidth, int outputHeight);

}  // namespace zh
