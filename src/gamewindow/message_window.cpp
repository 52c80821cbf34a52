/*
 * Forwards message-line calls to the one registered view, dropping them while none is set, and
 * computes the line's margins, font height and minimum size.
 */
#include "gamewindow/message_window.h"

#include <algorithm>

namespace zh {
namespace {

MessageLineView* current = nullptr;

}  // namespace

void SetMessageLineView(MessageLineView* view) { current = view; }
MessageLineView* CurrentMessageLineView() { return current; }

void ShowMessageLine(std::string_view text) {
  if (current) current->AddMessage(text);
}

void ClearMessageLine() {
  if (current) current->Clear();
}

PaneRect MessageLineRect(PaneSize size) {
  const int mx = size.width / 50;
  const int my = size.height / 50;
  return {mx, my, std::max(size.width - 2 * mx, 0), std::max(size.height - 2 * my, 0)};
}

// The width and fitting limits follow the clamp and may go below its minimum: a 200 × 260 window
// gives 20 by height, then 12 by width.
int MessageFontHeight(PaneSize size, int fitting) {
  int height = std::clamp(size.height / kMessageHeightPerPoint, kMessageFontMin, kMessageFontMax);
  height = std::min(height, size.width / 16);
  return std::max(std::min(height, fitting), 1);
}

PaneSize MessageMinimumSize(PaneSize size) { return {std::max(size.width, 60), std::max(size.height, 28)}; }

std::string NumberedMessage(int number, std::string_view text) {
  return std::to_string(number) + "=" + std::string(text);
}

}  // namespace zh
