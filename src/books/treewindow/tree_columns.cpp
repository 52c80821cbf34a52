/*
 * Pure arithmetic for the tree window, without drawing. LayoutColumns turns text widths into
 * column positions, and FitColumns and SortOrderForTitleClick work on those, so a click agrees
 * with the layout only if both use the same TreeColumns.
 */
#include "books/treewindow/tree_columns.h"

#include <algorithm>

namespace zh {

TreeColumns LayoutColumns(const TreeColumnSamples& s, int ascent, int descent, bool elos) {
  TreeColumns c;
  c.elos = elos;
  c.lineHeight = ascent + descent + 4;
  c.move = s.space;
  c.games = c.move + s.move;
  c.score = c.games + s.games;
  // Without ratings the learned column moves up behind the score, and average and performance stay
  // -1.
  if (elos) {
    c.average = c.score + s.score;
    c.performance = c.average + s.average;
    c.learned = c.performance + s.performance;
  } else {
    c.learned = c.score + s.score;
  }
  c.probability = c.learned + kTreeProbabilityOffset;
  return c;
}

TreePanes PlaceTreePanes(int width, int height, int lineHeight, bool bottomOn) {
  const int f = kTreeFrameWidth;
  const int bottom = bottomOn ? 2 * lineHeight + 10 : 0;
  const int title = 2 * lineHeight + 8;
  // The list gets what the other panes leave. Height 400 and line height 20 with the bottom pane
  // give 400 - 8 - 50 - 48 = 294; the list ends at 344 and the bottom pane runs from 350 to 400.
  const int listHeight = std::max(0, height - 2 * (f + 2) - bottom - title);
  TreePanes p;
  p.title = {0, 0, std::max(0, width), std::max(0, title)};
  p.list = {0, f + title, std::max(0, width - kTreeScrollWidth), listHeight};
  p.scroll = {std::max(0, width - kTreeScrollWidth), f + title, kTreeScrollWidth, listHeight};
  p.bottom = {4, p.list.Bottom() + f + 4, std::max(0, width - 8), bottom};
  p.firstSeparator = title;
  p.secondSeparator = p.list.Bottom();
  return p;
}

TreeFit FitColumns(const TreeColumns& c, int listWidth) {
  return {c.learned - 2 < listWidth, c.probability + 50 < listWidth};
}

TreeScroll ScrollSteps(int rowsHeight, int viewHeight, int lineHeight) {
  TreeScroll s;
  s.needed = rowsHeight > viewHeight;
  s.range = rowsHeight;
  s.lineStep = lineHeight;
  // A view of 300 pages by 100; one of 45 with lines of 20 pages by 20, not 15.
  s.pageStep = std::max(lineHeight, viewHeight / 3);
  return s;
}

int TreeRowsHeight(int continuations, int retros, int lineHeight) {
  // The extra line separates the blocks, so it is added only when there are retros: 10 and 3 make
  // 14 lines.
  const int lines = continuations + (retros > 0 ? retros + 1 : 0);
  return kTreeFirstRowY + lines * lineHeight;
}

int SortOrderForTitleClick(int x, const TreeColumns& c) {
  // Both bounds are exclusive, so a click exactly on a column's start matches no column and ends
  // in the final 1.
  const auto inside = [x](int left, int right) { return x > left && x < right; };
  if (inside(c.games, c.score)) return 0;
  if (c.elos) {
    if (inside(c.score, c.average)) return 1;
    if (inside(c.average, c.performance)) return 2;
    if (inside(c.performance, c.learned)) return 3;
  } else if (inside(c.score, c.learned)) {
    return 1;
  }
  if (inside(c.learned, c.probability)) return 4;
  if (x > c.probability) return 5;
  return 1;
}

}  // namespace zh
