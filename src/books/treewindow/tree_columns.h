// Where the tree window puts things: the x positions of its columns from measured
// sample texts, the rectangles of its panes, which right-hand columns fit the list,
// and the sort order that a click on a column title asks for.
#pragma once

namespace zh {

// Widths of the sample texts in the window's font.
struct TreeColumnSamples {
  int space = 0;        // " "
  int move = 0;         // "33...Sg3-g3  "
  int games = 0;        // "333333   "
  int score = 0;        // "100   "
  int average = 0;      // "2800   "
  int performance = 0;  // "2800    "
};

inline constexpr const char* kTreeSampleSpace = " ";
inline constexpr const char* kTreeSampleMove = "33...Sg3-g3  ";
inline constexpr const char* kTreeSampleGames = "333333   ";
inline constexpr const char* kTreeSampleScore = "100   ";
inline constexpr const char* kTreeSampleAverage = "2800   ";
inline constexpr const char* kTreeSamplePerformance = "2800    ";

struct TreeColumns {
  int lineHeight = 20;
  int move = 0;
  int games = 0;
  int score = 0;
  int average = -1;      // -1 without the rating columns
  int performance = -1;
  int learned = 0;
  int probability = 0;
  bool elos = true;
};

// The probability column lies this far right of the learned-value column.
inline constexpr int kTreeProbabilityOffset = 80;

TreeColumns LayoutColumns(const TreeColumnSamples& samples, int ascent, int descent, bool elos);

struct TreeRect {
  int x = 0, y = 0, width = 0, height = 0;
  int Bottom() const { return y + height; }
  bool operator==(const TreeRect&) const = default;
};

struct TreePanes {
  TreeRect title, list, scroll, bottom;
  int firstSeparator = 0;   // y of the line at the list's top
  int secondSeparator = 0;  // y of the line at the list's bottom
};

inline constexpr int kTreeFrameWidth = 2;
inline constexpr int kTreeScrollWidth = 20;

// Panes of a window W × H; the bottom pane has no height while it is off.
TreePanes PlaceTreePanes(int width, int height, int lineHeight, bool bottomOn);

struct TreeFit {
  bool learned = false;
  bool probability = false;
};
TreeFit FitColumns(const TreeColumns& columns, int listWidth);

// The list's scroll bar: shown when the rows are taller than the view; the rows'
// height as range, a line per step, a third of the view (at least a line) per page.
struct TreeScroll {
  bool needed = false;
  int range = 0;
  int lineStep = 0;
  int pageStep = 0;
};
TreeScroll ScrollSteps(int rowsHeight, int viewHeight, int lineHeight);
// The height of the rows: the first row 5 below the top, one empty line between the
// blocks.
int TreeRowsHeight(int continuations, int retros, int lineHeight);
inline constexpr int kTreeFirstRowY = 5;

// The sort order (0 to 5) of a click at x in the title pane.
int SortOrderForTitleClick(int x, const TreeColumns& columns);

}  // namespace zh
