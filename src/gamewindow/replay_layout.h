// Where the parts of the below-board area go: the replay bar centred at the top in its
// frame, the message window's frame below it, and the animation at the right; and
// the five buttons inside the bar.
#pragma once

#include <array>

#include "gamewindow/game_window_layout.h"

namespace zh {

// The replay buttons in the bar's order, with their bitmap ids.
enum ReplayButton { kReplayBack, kReplayForward, kReplayTakeBack, kReplayToStart, kReplayToEnd, kReplayButtons };
inline constexpr std::array<int, kReplayButtons> kReplayBitmaps = {258, 259, 262, 260, 261};

// The button height on a screen class (0, 1, 2); each button is 2 narrower.
int ReplayButtonSize(int screenClass);
// The bar's size: five buttons side by side.
PaneSize ReplayBarSize(int buttonSize);

struct ReplayButtonPlace {
  PaneRect rect;
  bool visible = false;
};

// The buttons in a bar of `bar`: a centred row, from the left to start, back, take
// back, forward, to end; take back and to end only when shown, leaving no gap.
std::array<ReplayButtonPlace, kReplayButtons> LayOutReplayButtons(PaneSize bar, int buttonSize,
                                                                 bool takeBackShown = true, bool toEndShown = true);

struct BelowBoardInput {
  PaneSize size;
  int gap = 4;          // the screen class's spacing
  int frameWidth = 4;   // the game window's pane frame width
  bool replayBarWanted = true;
  PaneSize bar;         // the bar's fitting size
  int frameMargin = 1;  // the bar frame's inner margin
  PaneSize animation;   // the animation window's size; 0 × 0 without one
};

struct BelowBoardLayout {
  int barBorder = 3;
  PaneRect barFrame;
  PaneRect bar;
  bool barVisible = false;
  int messageBorder = 7;
  PaneRect messageFrame;
  PaneRect message;
  bool messageVisible = false;
  PanePoint animation;
};

// Message windows lower than this are hidden.
inline constexpr int kMessageLeastHeight = 41;

BelowBoardLayout LayOutBelowBoard(const BelowBoardInput& in);

}  // namespace zh
