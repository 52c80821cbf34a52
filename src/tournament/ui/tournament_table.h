// The window that shows a crosstable: it builds the table from a list of games,
// lays the chosen kind out once and paints that layout; a double click asks the
// layout for the game under the mouse. Without a kind it shows why at (20, 20).
#pragma once

#include <QFont>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/scrollable_window.h"
#include "tournament/crosstable_builder.h"
#include "tournament/crosstable_geometry.h"

class QPainter;

namespace zh {

// The table's fonts and characters: the font height, the round-robin tolerance and
// the draw, white and black characters.
struct TableDisplay {
  int fontHeight = 16;
  int tolerance = kStrictRoundRobin;
  TableCharacters characters;
};

// The four fonts of a table at a font height: "Times" for the body, its italic for
// results of marked games, its bold for names, and "Arial" bold 1.7 times as high for
// the title.
std::array<QFont, 4> TableFonts(int fontHeight);

// Widths from the fonts of a table.
class QtTableMetrics final : public TableMetrics {
 public:
  explicit QtTableMetrics(int fontHeight);
  int Width(TableFont font, std::string_view text) const override;
  int Height() const override { return height_; }

 private:
  std::array<QFont, 4> fonts_;
  int height_;
};

// Paints the texts and lines of a layout that meet `visible` (table coordinates),
// with the painter's origin at the table's top left. The title is painted only while
// the top of the table is visible.
void PaintTableLayout(QPainter& painter, const TableLayout& layout,
                      const std::array<QFont, 4>& fonts, const QRect& visible);

class TournamentTable final : public ScrollableWindow {
 public:
  TournamentTable(QWidget* parent, Database& database, const GameNumberRange& games,
                  const TableDisplay& display);

  // The kind (null when there is none), its layout and the message shown instead.
  const Tournament* Kind() const { return builder_.Kind(); }
  const TableLayout& Layout() const { return layout_; }
  const std::string& Message() const { return builder_.Message(); }
  const TableDisplay& Display() const { return display_; }

  // Called on a double click; GameAtClick then answers the game under it.
  std::function<void()> pickLink;
  int32_t GameAtClick() const;
  bool CanCutTable() const { return Kind() && Kind()->CanCutTable(); }
  std::string WriteText(bool tabs) const {
    return Kind() ? Kind()->WriteTextTable(tabs) : std::string();
  }
  // Window point to table point and back.
  QPoint ToTable(QPoint window) const { return window - Origin(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TableDisplay display_;
  CrosstableBuilder builder_;
  TableLayout layout_;
  std::array<QFont, 4> fonts_;
  QPoint click_;
};

}  // namespace zh
