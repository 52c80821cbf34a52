// Where the move-input dialog's parts stand: a pure function of the right-hand
// panel's width and the screen's height, in the dialog's client coordinates.
#pragma once

#include <array>

namespace zh {

struct LayoutBox {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool operator==(const LayoutBox&) const = default;
};

struct MoveInputLayout {
  static constexpr int kMinSide = 400;
  static constexpr int kMargin = 15;
  static constexpr int kButtonWidth = 140, kButtonHeight = 32;
  static constexpr int kDigitsWidth = 160, kDigitsHeight = 42;
  static constexpr int kRowHeight = 22;
  static constexpr int kRows = 3;

  LayoutBox dialog;  // its client size
  LayoutBox text;
  LayoutBox action, retry;
  LayoutBox frame;  // the group frame around the score rows
  std::array<LayoutBox, kRows> labels, values;
  LayoutBox digits;
};

MoveInputLayout LayOutMoveInput(int panelWidth, int screenHeight);

}  // namespace zh
