/*
 * Works out rectangles for the replay bar, its buttons, the message window and the animation from
 * sizes alone, drawing nothing and keeping no state. The bar's size follows from the button size
 * and then feeds the below-board layout, which places the bar first because the parts under it
 * start from its frame's height.
 */
#include "gamewindow/replay_layout.h"

#include <algorithm>

#include "gamewindow/message_window.h"

namespace zh {

// Classes outside 0 to 2 are clamped, so the sizes are 32, 34 and 36.
int ReplayButtonSize(int screenClass) { return 32 + 2 * std::clamp(screenClass, 0, 2); }

PaneSize ReplayBarSize(int buttonSize) { return {(buttonSize - 2) * kReplayButtons, buttonSize}; }

std::array<ReplayButtonPlace, kReplayButtons> LayOutReplayButtons(PaneSize bar, int buttonSize, bool takeBackShown,
                                                                 bool toEndShown) {
  std::array<ReplayButtonPlace, kReplayButtons> places{};
  const int w = buttonSize - 2;
  // The start counts all five buttons, so hiding one keeps the row's left edge in place and frees
  // room at the right.
  int x = (bar.width - kReplayButtons * w) / 2;
  const int y = (bar.height - buttonSize) / 2;
  const ReplayButton order[] = {kReplayToStart, kReplayBack, kReplayTakeBack, kReplayForward, kReplayToEnd};
  for (const ReplayButton b : order) {
    const bool shown = (b != kReplayTakeBack || takeBackShown) && (b != kReplayToEnd || toEndShown);
    places[b].visible = shown;
    if (!shown) continue;
    places[b].rect = {x, y, w, buttonSize};
    x += w;
  }
  return places;
}

BelowBoardLayout LayOutBelowBoard(const BelowBoardInput& in) {
  BelowBoardLayout out;
  const int w = in.size.width;
  const int h = in.size.height;
  out.barBorder = std::max(in.frameWidth - 1, 3);
  int barFrameHeight = 0;
  // A bar larger than the area is left out; barFrameHeight then stays 0 and the message window
  // gets that height.
  if (in.replayBarWanted && in.bar.width <= w && in.bar.height <= h) {
    const int around = out.barBorder + in.frameMargin;
    out.barFrame = {(w - in.bar.width) / 2 - out.barBorder, 0, in.bar.width + 2 * around,
                    in.bar.height + 2 * around};
    out.bar = {out.barFrame.x + around, around, in.bar.width, in.bar.height};
    out.barVisible = true;
    barFrameHeight = out.barFrame.height;
  }
  out.animation = {w - in.animation.width - 10, out.barFrame.Bottom() + 10};

  out.messageBorder = in.frameWidth + 3;
  const int available = h - in.gap - barFrameHeight;
  const PaneSize least = MessageMinimumSize({w, available});
  if (available < least.height || least.height < kMessageLeastHeight) return out;
  out.messageFrame = {(w - least.width) / 2, barFrameHeight + in.gap, least.width, least.height};
  const int b = out.messageBorder;
  out.message = {out.messageFrame.x + b, out.messageFrame.y + b, std::max(least.width - 2 * b, 0),
                 std::max(least.height - 2 * b, 0)};
  out.messageVisible = out.message.width > 0 && out.message.height > 0;
  return out;
}

}  // namespace zh
