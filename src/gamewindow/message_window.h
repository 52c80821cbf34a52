// The one-line message below the board: the view that shows it, the global calls
// that reach it from anywhere (and do nothing while there is none), and the
// measures of the window: where the line goes and how big its font is.
#pragma once

#include <string>
#include <string_view>

#include "gamewindow/game_window_layout.h"

namespace zh {

// The message window as everyone else reaches it.
class MessageLineView {
 public:
  virtual ~MessageLineView() = default;
  virtual void AddMessage(std::string_view text) = 0;
  virtual void Clear() = 0;
};

// The view that the global calls reach; the message window sets itself here while it
// exists. Null: the calls do nothing.
void SetMessageLineView(MessageLineView* view);
MessageLineView* CurrentMessageLineView();
void ShowMessageLine(std::string_view text);
void ClearMessageLine();

// The least font height of the line, its greatest, and the window heights per point.
inline constexpr int kMessageFontMin = 16;
inline constexpr int kMessageFontMax = 25;
inline constexpr int kMessageHeightPerPoint = 13;

// The line inside a window of `size`: a margin of a fiftieth of each side.
PaneRect MessageLineRect(PaneSize size);
// The line's font height in a window of `size` whose text fits up to `fitting`.
int MessageFontHeight(PaneSize size, int fitting);
// The size raised to at least 60 × 28.
PaneSize MessageMinimumSize(PaneSize size);
// The list mode's entry: the number, "=" and the text.
std::string NumberedMessage(int number, std::string_view text);

}  // namespace zh
