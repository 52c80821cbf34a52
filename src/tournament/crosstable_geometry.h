// Where a crosstable's texts, cells and lines stand, in pixels of the table: one
// function of the kind and the font metrics. The window paints what this lays out and
// finds the game under a click in the same layout, so that the two cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

class Tournament;

// The four fonts of a table: the body, results of marked games, player names and the
// title line.
enum class TableFont : uint8_t { kBody = 0, kMarked = 1, kName = 2, kTitle = 3 };

class TableMetrics {
 public:
  virtual ~TableMetrics() = default;
  // The width of UTF-8 text in the font.
  virtual int Width(TableFont font, std::string_view text) const = 0;
  // The font height of the body font.
  virtual int Height() const = 0;
};

// The characters for a draw and for the colours White and Black, as UTF-8.
struct TableCharacters {
  std::string draw = "\u00BD";
  std::string white = "+";
  std::string black = "-";
};

// The title font's height in percent of the body font's.
inline constexpr int kTitleScalePercent = 170;

// Not a cell: a text a click does not pick.
inline constexpr int32_t kNotACell = -2;

struct TableText {
  int64_t x = 0;  // top left
  int64_t y = 0;
  int width = 0;
  int height = 0;
  std::string text;
  TableFont font = TableFont::kBody;
  int32_t game = kNotACell;  // a cell: its game's number, -1 for none
  bool IsCell() const { return game != kNotACell; }
};

struct TableLine {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TableSpan {
  int64_t begin = 0;
  int64_t end = 0;  // past the last pixel
};

struct TableLayout {
  // The largest scroll area a window holds; a larger table is cut.
  static constexpr int64_t kLargestExtent = 16'000'000;

  int64_t width = 100;
  int64_t height = 100;
  int64_t titleBottom = 0;  // the title line ends here
  std::vector<TableText> texts;
  std::vector<TableLine> lines;
  std::vector<TableSpan> rows;     // the table's rows, top to bottom
  std::vector<TableSpan> columns;  // the columns of cells, left to right
  bool pickGivesZero = false;      // a knock-out: every pick answers 0

  // The index of the row or column under a coordinate; -1 for none.
  int32_t RowAt(int64_t y) const;
  int32_t ColumnAt(int64_t x) const;
  // The game of the cell under a point; -1 off every cell (0 everywhere for a
  // knock-out).
  int32_t GameAtPoint(int64_t x, int64_t y) const;
  // The title line's text item, or null.
  const TableText* Title() const;
};

TableLayout LayOutTable(const Tournament& kind, const TableMetrics& metrics,
                        const TableCharacters& characters);

// The text of a grid symbol with the table's draw character.
std::string SymbolOnScreen(uint8_t symbol, const TableCharacters& characters);

}  // namespace zh
