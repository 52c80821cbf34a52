// Where the parts of the game window go: the board at the top left, the right-hand
// panel beside it, the below-board area under it and the touch box along the bottom;
// the title of the titled touch box; where dialogs and popup menus open. Plain sizes
// and rectangles in logical pixels.
#pragma once

#include <functional>
#include <vector>

namespace zh {

struct PaneSize {
  int width = 0;
  int height = 0;
  bool operator==(const PaneSize&) const = default;
};

struct PanePoint {
  int x = 0;
  int y = 0;
  bool operator==(const PanePoint&) const = default;
};

struct PaneRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Overlaps(const PaneRect& o) const {
    return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
  }
  bool operator==(const PaneRect&) const = default;
};

// Size tests of the two panes: the panel needs more than 100 × 400, the below-board
// area more than 120 wide and at least 46 high.
bool RightAreaSizeUsable(PaneSize size);
bool BelowBoardSizeAcceptable(PaneSize size);

// The frame width of the panel and the below-board area for a panel width: the work
// window's frame width for widths 250 to 32767, else its half when that is at least
// 4, else 4.
int PanelFrameWidth(int panelWidth, int workFrameWidth);

// The touch box's strip along the bottom of the area inside the window frame.
PaneRect TouchBoxStrip(const PaneRect& inner, int touchBoxHeight);

struct GameWindowLayoutInput {
  PaneRect inner;          // the window inside its frame, the touch box strip included
  int touchBoxHeight = 0;
  int gap = 4;             // the screen class's spacing
  int workFrameWidth = 4;  // the work window's pane frame width
  // The board's size within a proposed size.
  std::function<PaneSize(PaneSize)> boardFit;
};

struct GameWindowLayout {
  PaneRect touchBox;
  PaneRect board;
  PaneRect panel;
  PaneRect belowBoard;
  bool panelShown = false;
  bool belowBoardShown = false;
  int frameWidth = 4;  // the panes' frame width
};

GameWindowLayout LayOutGameWindow(const GameWindowLayoutInput& in);

// The framed title panel of a titled touch box of the given size on a screen class;
// nothing (width 0) when the box is at most four times as wide as high.
PaneRect TitlePanelRect(PaneSize box, int screenClass);

// Where a dialog of `size` opens in a game window of `window`: at the panel's top-left
// corner, moved left to keep 10 pixels inside the window's width and up to stay inside
// its height; centred without a panel.
PanePoint PlaceBesidePanel(PaneSize size, PaneSize window, const PaneRect* panel);

// Where a popup menu opens above a button: the height is estimated from the entries
// (0.43 lines for a separator, 1.04 for any other entry) times the menu line height;
// the menu's top-left is the button's left edge and its top minus that height minus
// 10. Button coordinates as given (the caller maps them to the screen).
PanePoint PopupPosition(const std::vector<bool>& separators, int lineHeight, PanePoint button);

}  // namespace zh
