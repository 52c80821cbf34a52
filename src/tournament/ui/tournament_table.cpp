/*
 * Turns a list of games into a crosstable widget and paints it. The constructor does the costly
 * part once: the builder chooses a kind, and its layout is computed with the same fonts that later
 * paint it. Painting and clicks then only translate between window and table coordinates by the
 * scroll origin. The painting function does not depend on the widget, so it can serve any painter.
 */
#include "tournament/ui/tournament_table.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "shell/gui_tables.h"

namespace zh {

namespace {

constexpr QPoint kMessageAt{20, 20};

// A string_view need not end in a zero, so the length is passed along.
QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QRect ToRect(int64_t x, int64_t y, int64_t w, int64_t h) {
  return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

}  // namespace

// The array is indexed by the value of TableFont, so the order body, marked, name, title must
// match that enumeration. Heights are kept at 1 or more because Qt refuses a pixel size of 0. The
// title height is rounded down: 16 at 170 percent gives 27.
std::array<QFont, 4> TableFonts(int fontHeight) {
  QFont body(Q(DisplayFace("Times")));
  body.setPixelSize(std::max(1, fontHeight));
  QFont marked = body;
  marked.setItalic(true);
  QFont name = body;
  name.setBold(true);
  QFont title(Q(DisplayFace("Arial")));
  title.setPixelSize(std::max(1, fontHeight * kTitleScalePercent / 100));
  title.setBold(true);
  return {body, marked, name, title};
}

QtTableMetrics::QtTableMetrics(int fontHeight)
    : fonts_(TableFonts(fontHeight)), height_(fontHeight) {}

int QtTableMetrics::Width(TableFont font, std::string_view text) const {
  return QFontMetrics(fonts_[static_cast<size_t>(font)]).horizontalAdvance(Q(text));
}

void PaintTableLayout(QPainter& painter, const TableLayout& layout,
                      const std::array<QFont, 4>& fonts, const QRect& visible) {
  painter.setPen(Qt::black);
  const bool topVisible = visible.top() < layout.titleBottom;
  for (const TableText& t : layout.texts) {
    if (t.font == TableFont::kTitle && !topVisible) continue;
    // QRect::bottom() is the last row inside, hence the + 1: for an area from 0 to 99, a text at y
    // 99 is painted and one at 100 is skipped.
    if (t.y >= visible.bottom() + 1 || t.y + t.height <= visible.top()) continue;
    if (t.x >= visible.right() + 1 || t.x + t.width <= visible.left()) continue;
    painter.setFont(fonts[static_cast<size_t>(t.font)]);
    const QFontMetrics metrics(painter.font());
    // drawText takes the baseline, not the top: a text at y 40 with height 16 and descent 3 is
    // drawn at 53.
    painter.drawText(
        QPoint(static_cast<int>(t.x), static_cast<int>(t.y + t.height - metrics.descent())),
        Q(t.text));
  }
  for (const TableLine& l : layout.lines) {
    // The + 1 gives a straight line a box with some area, since an empty QRect intersects nothing:
    // a line from (10, 30) to (200, 30) gets a box of 191 by 1.
    const QRect box = ToRect(std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::abs(l.x2 - l.x1) + 1,
                             std::abs(l.y2 - l.y1) + 1);
    if (!box.intersects(visible)) continue;
    painter.drawLine(static_cast<int>(l.x1), static_cast<int>(l.y1), static_cast<int>(l.x2),
                     static_cast<int>(l.y2));
  }
}

TournamentTable::TournamentTable(QWidget* parent, Database& database, const GameNumberRange& games,
                                 const TableDisplay& display)
    : ScrollableWindow(parent, 0),
      display_(display),
      builder_(database, games, display.tolerance),
      fonts_(TableFonts(display.fontHeight)) {
  if (const Tournament* kind = builder_.Kind()) {
    layout_ = LayOutTable(*kind, QtTableMetrics(display.fontHeight), display.characters);
    SetDocumentSize(QSize(static_cast<int>(layout_.width), static_cast<int>(layout_.height)));
  } else {
    SetDocumentSize(QSize(400, 400));
  }
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// The stored click is in window coordinates and is converted with the present origin, so ask
// before the table scrolls. Without a kind the answer is -1.
int32_t TournamentTable::GameAtClick() const {
  if (!Kind()) return -1;
  const QPoint at = ToTable(click_);
  return layout_.GameAtPoint(at.x(), at.y());
}

void TournamentTable::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRect(QRect(QPoint(0, 0), ViewSize()));
  if (!Kind()) {
    painter.setFont(fonts_[0]);
    painter.drawText(kMessageAt + QPoint(0, QFontMetrics(fonts_[0]).ascent()), Q(Message()));
    return;
  }
  painter.translate(Origin());
  // The origin is negative once scrolled: at (0, -300), window rows 0 to 199 are table rows 300 to
  // 499.
  const QRect visible =
      event->rect().translated(-Origin()).intersected(QRect(-Origin(), ViewSize()));
  PaintTableLayout(painter, layout_, fonts_, visible);
}

void TournamentTable::mouseDoubleClickEvent(QMouseEvent* event) {
  // Stored before the callback, which reads it through GameAtClick.
  click_ = event->position().toPoint();
  if (pickLink) pickLink();
}

}  // namespace zh
