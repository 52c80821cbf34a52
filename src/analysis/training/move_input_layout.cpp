#include "analysis/training/move_input_layout.h"

#include <algorithm>

namespace zh {

// From the bottom up: the countdown centred at the bottom, the framed score rows above
// it, the two buttons 30 pixels under the text, and the text filling the rest.
MoveInputLayout LayOutMoveInput(int panelWidth, int screenHeight) {
  using L = MoveInputLayout;
  L l;
  const int w = std::max(L::kMinSide, panelWidth);
  const int h = std::max(L::kMinSide, screenHeight * 3 / 4);
  l.dialog = {0, 0, w, h};
  l.digits = {(w - L::kDigitsWidth) / 2, h - L::kMargin - L::kDigitsHeight, L::kDigitsWidth, L::kDigitsHeight};
  const int frameHeight = L::kRows * L::kRowHeight + 24;
  l.frame = {L::kMargin, l.digits.y - 10 - frameHeight, w - 2 * L::kMargin, frameHeight};
  // The label column takes 0.65 and the value column 0.35 of the width less 61.
  const int columns = w - 61;
  const int labelWidth = columns * 65 / 100;
  const int valueWidth = columns - labelWidth;
  for (int row = 0; row < L::kRows; ++row) {
    const int y = l.frame.y + 16 + row * L::kRowHeight;
    l.labels[static_cast<size_t>(row)] = {23, y, labelWidth, L::kRowHeight};
    l.values[static_cast<size_t>(row)] = {23 + labelWidth, y, valueWidth, L::kRowHeight};
  }
  const int buttonsY = l.frame.y - 10 - L::kButtonHeight;
  l.action = {L::kMargin, buttonsY, L::kButtonWidth, L::kButtonHeight};
  l.retry = {w - L::kMargin - L::kButtonWidth, buttonsY, L::kButtonWidth, L::kButtonHeight};
  l.text = {L::kMargin, L::kMargin, w - 2 * L::kMargin, std::max(0, buttonsY - 30 - L::kMargin)};
  return l;
}

}  // namespace zh
