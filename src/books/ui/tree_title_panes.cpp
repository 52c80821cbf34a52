/*
 * Paints the strips above and below the tree pane's move list and handles the title strip's mouse
 * input. Both widgets keep no data of their own: on each paint they read columns, fit flags,
 * statistics and selection from the owning TreeNotaWindow and its model. A title click goes back
 * to the model as a sort order, and the button triggers the owner's change link.
 */
#include "books/ui/tree_title_panes.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/ui/delayed_call.h"
#include "widgets/resource_bundle.h"
#include "widgets/frames.h"
#include "widgets/touch_box.h"
#include "books/treewindow/tree_stat_cells.h"
#include "books/ui/tree_list_window.h"
#include "books/ui/tree_nota_window.h"
#include "text/ui/link_bitmap_cache.h"
#include "text/ui/link_pictures.h"

namespace zh {

namespace {

constexpr int kTitleY = 3;
constexpr int kIconX = 10;
constexpr int kLabelGap = 40;                  // a count's distance from its label
constexpr int kBarColours[3] = {2, 6, 4};     // green, brown, red

// The 10000-wide rectangle keeps a title from being cut at its column's edge; only the left
// position matters.
void Title(QPainter& p, int x, int lineHeight, const char* text) {
  p.drawText(QRect(x, kTitleY, 10000, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(text));
}

}  // namespace

TreeTopWindow::TreeTopWindow(TreeNotaWindow& owner) : QWidget(&owner), owner_(owner), button_(new TouchButton(this)) {
  setAutoFillBackground(true);
  button_->SetBitmap(ResourceBitmap(kButtonBitmap).toImage());
  button_->SetHighlightBitmap(ResourceBitmap(kButtonBitmap).toImage());
  button_->SetPressedBitmap(ResourceBitmap(kButtonPressedBitmap).toImage());
  button_->SetReleaseLink(CallbackLink::Bind<TreeTopWindow, &TreeTopWindow::OnButton>(this));
}

// The link goes through CallLater rather than being called from inside the button's release
// handler, because it may end the editing that shows this very pane.
int32_t TreeTopWindow::OnButton(std::intptr_t) {
  CallLater(owner_.ChangeLink(), 0);
  return 0;
}

void TreeTopWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the button 2 pixels from the top and right edges: at width 300 it starts at 272 and ends
  // at 298.
  button_->setGeometry(width() - kButtonSize - 2, 2, kButtonSize, kButtonSize);
}

void TreeTopWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const TreeColumns& c = owner_.Columns();
  const int lh = c.lineHeight;
  // The tree's icon of the link pictures; its place stays empty while there is none.
  if (LinkBitmapCache* icons = ProgramLinkIcons()) {
    const QImage& icon = icons->IconBitmap(LinkBitmapCache::kTreeIcon);
    if (!icon.isNull()) p.drawImage(kIconX, lh / 2 - 2, icon);
  }
  const QFontMetrics metrics(font());
  // The seven digits give the width of the games column, so the title is centred over the numbers
  // and not over the free space.
  p.drawText(QRect(c.games, kTitleY, metrics.horizontalAdvance("1234567"), lh), Qt::AlignCenter, "N");
  Title(p, c.score, lh, " %");
  if (c.elos) {
    Title(p, c.average, lh, "Av");
    Title(p, c.performance, lh, "Perf");
  }
  if (owner_.Fit().learned) Title(p, c.learned, lh, "Zelko");
  if (owner_.Fit().probability) Title(p, c.probability, lh, "Prob [%]");
  const TreePaneModel& model = owner_.Model();
  // The elos flag that decides on the rating titles above is passed on here, so titles and totals
  // agree on which columns exist.
  const TreeStatCells totals =
      DrawStatColumns(model.Tables().statistics, 0, model.TablePosition().IsBlackToMove(), c.elos);
  // The totals row sits below the titles: with a line height of 16 the titles cover 3 to 19 and
  // the totals start at 23.
  DrawStatCells(p, owner_, totals, lh + 7, lh);
}

void TreeTopWindow::mousePressEvent(QMouseEvent* event) {
  if (!owner_.Live()) return;
  owner_.Model().SetSortOrder(SortOrderForTitleClick(event->position().toPoint().x(), owner_.Columns()));
}

TreeBottomWindow::TreeBottomWindow(TreeNotaWindow& owner) : QWidget(&owner), owner_(owner) {
  setAutoFillBackground(true);
}

void TreeBottomWindow::paintEvent(QPaintEvent*) {
  const TreePaneModel& model = owner_.Model();
  const TreeSelection s = model.Selection();
  const TreeMoveTable& table = s.kind == kTreeRetro ? model.Tables().retroMoves : model.Tables().continuations;
  // The index is checked against the table chosen above, since retro moves and continuations have
  // separate counts; without a valid row the pane stays blank.
  if (s.kind == kTreeNoRow || s.index < 0 || s.index >= table.count) return;
  const int bar = BarHeight();
  const TreeBottomText text = BottomPaneText(table.statistics[s.index], model.Tables().statistics.games, BarLength());
  if (!text.shown) return;
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  // Text starts to the right of the bars: at width 500 the bars are 200 long and the labels begin
  // at 209.
  const int x = BarLength() + 9;
  for (int i = 0; i < 3; ++i) {
    const QRect line(x, kBarOrigin + i * bar, 10000, bar);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text.labels[static_cast<size_t>(i)]));
    p.drawText(line.translated(kLabelGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(text.counts[static_cast<size_t>(i)]));
  }
  // The sample string reserves room for a long result entry, so the second text column keeps its
  // place whatever the counts are.
  const int second = x + QFontMetrics(font()).horizontalAdvance("1-0: 1234567 (=50%)");
  const std::string lines[3] = {text.total, text.whiteRatings, text.blackRatings};
  for (int i = 0; i < 3; ++i)
    p.drawText(QRect(second, kBarOrigin + i * bar, 10000, bar), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(lines[i]));
  // The textured frame must come first, as the coloured bars are painted over it; the rest of each
  // row keeps the texture.
  p.fillRect(QRect(kBarOrigin, kBarOrigin, BarLength(), 3 * bar), QBrush(ResourceBitmap(kFrameBitmap)));
  for (int i = 0; i < 3; ++i)
    p.fillRect(QRect(kBarOrigin, kBarOrigin + i * bar, text.bars[static_cast<size_t>(i)], bar),
               NamedQColor(kBarColours[i]));
}

}  // namespace zh
