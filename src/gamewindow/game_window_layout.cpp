/*
 * Computes the game window's rectangles: the touch box strip and the gaps are taken off first, the
 * board is fitted into what remains, and the panel and below-board area get the leftover space.
 * Panes too small to use are still computed but flagged as not shown.
 */
#include "gamewindow/game_window_layout.h"

namespace zh {

bool RightAreaSizeUsable(PaneSize size) { return size.width > 100 && size.height > 400; }

bool BelowBoardSizeAcceptable(PaneSize size) { return size.width > 120 && size.height >= 46; }

int PanelFrameWidth(int panelWidth, int workFrameWidth) {
  if (panelWidth >= 250 && panelWidth <= 32767) return workFrameWidth;
  if (workFrameWidth / 2 >= 4) return workFrameWidth / 2;
  return 4;
}

PaneRect TouchBoxStrip(const PaneRect& inner, int touchBoxHeight) {
  return {inner.x, inner.Bottom() - touchBoxHeight, inner.width, touchBoxHeight};
}

GameWindowLayout LayOutGameWindow(const GameWindowLayoutInput& in) {
  GameWindowLayout out;
  const int gap = in.gap;
  const int tb = in.touchBoxHeight;
  out.touchBox = TouchBoxStrip(in.inner, tb);

  const PaneSize proposed{in.inner.width - 2 * gap, in.inner.height - 2 * gap - tb};
  // Without boardFit the board fills the proposed size, which leaves the panel a width of -9 and
  // so hides it.
  const PaneSize board = in.boardFit ? in.boardFit(proposed) : proposed;
  out.board = {in.inner.x + gap, in.inner.y + gap, board.width, board.height};

  out.panel = {out.board.Right() + 9, out.board.y, in.inner.width - 2 * gap - board.width - 9,
               in.inner.height - tb - 2 * gap};
  out.frameWidth = PanelFrameWidth(out.panel.width, in.workFrameWidth);
  out.panelShown = RightAreaSizeUsable({out.panel.width, out.panel.height});

  out.belowBoard = {out.board.x, out.board.Bottom() + gap, board.width,
                    in.inner.height - 3 * gap - board.height - tb};
  // One retry: the area moves up 10 pixels and grows by as much, reaching over the board's lower
  // edge when the gap is below 10. A height of 40 becomes 50 and can be shown; 30 becomes 40 and
  // stays hidden.
  if (!BelowBoardSizeAcceptable({out.belowBoard.width, out.belowBoard.height})) {
    out.belowBoard.y -= 10;
    out.belowBoard.height += 10;
  }
  out.belowBoardShown = BelowBoardSizeAcceptable({out.belowBoard.width, out.belowBoard.height});
  return out;
}

// A 1000 × 100 box on class 1 gives a 400 × 70 panel at (330, 17).
PaneRect TitlePanelRect(PaneSize box, int screenClass) {
  if (box.height * 4 >= box.width) return {};
  int width = box.height;
  switch (screenClass) {
    case 0: width = 320; break;
    case 1: width = 400; break;
    case 2: width = 540; break;
    default: break;
  }
  const int height = box.height * 7 / 10;  // 0.7 of the height, truncated
  return {(box.width - width) / 2 + 30, (box.height - height) / 2 + 2, width, height};
}

PanePoint PlaceBesidePanel(PaneSize size, PaneSize window, const PaneRect* panel) {
  if (!panel) return {(window.width - size.width) / 2, (window.height - size.height) / 2};
  PanePoint at{panel->x, panel->y};
  if (at.x + size.width > window.width - 10) at.x = window.width - 10 - size.width;
  if (at.y + size.height > window.height) at.y = window.height - size.height;
  return at;
}

// Two entries and a separator make 251 hundredths; at 20 pixels a line that is 50, so a button at
// y 500 puts the menu at 440.
PanePoint PopupPosition(const std::vector<bool>& separators, int lineHeight, PanePoint button) {
  // In hundredths of a line, so that the truncation is the exact one.
  int hundredths = 0;
  for (bool separator : separators) hundredths += separator ? 43 : 104;
  const int height = hundredths * lineHeight / 100;
  return {button.x, button.y - height - 10};
}

}  // namespace zh
