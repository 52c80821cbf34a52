/*
 * Shows the continuations of the tree's position, one blank line and the retro moves, and turns
 * mouse and menu input on them into calls of the owner's model. The owner supplies rows and
 * columns; this widget keeps the value boxes and the scroll offset. Sync fits both to new tables,
 * so it has to run after the rows, the values or the line height change. RowY and RowAt translate
 * between rows and pixels for painting, scrolling and clicks.
 */
#include "books/ui/tree_list_window.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "shell/shell_hooks.h"
#include "app/ui/small_widgets.h"
#include "widgets/frames.h"
#include "widgets/touch_box.h"
#include "books/treewindow/tree_menu_items.h"
#include "books/treewindow/tree_stat_cells.h"
#include "books/ui/tree_menu.h"
#include "books/ui/tree_nota_window.h"
#include "core/rules/notation.h"
#include "core/rules/symbols.h"
#include "database/game/game_cursor.h"
#include "gamewindow/command_rules.h"

namespace zh {

namespace {

constexpr int kGrey = 7, kLightRed = 12, kGreen = 2, kYellow = 14;
constexpr int kStarOffset = 64;  // the star stands this far right of the value column
constexpr int kSecondProbabilityGap = 7;

// Without a figurine font the figurines become the piece letters.
std::string RowText(const TreeMoveTable& table, int row, bool withMoveSymbol, bool figurine) {
  // Figurines are replaced before any symbol is appended, so the replacement does not touch the
  // symbols. The evaluation is added for both kinds of row, the move symbol only when
  // withMoveSymbol is set and the value is not 0.
  std::string text = figurine ? table.texts[row] : ReplaceFigurineChars(table.displays[row]).ToUtf8();
  if (withMoveSymbol && table.seconds[row] != 0) text += SymbolText(table.seconds[row]).ToUtf8();
  if (table.evals[row].flags != 0) text += SymbolText(table.evals[row].flags).ToUtf8();
  return text;
}

void DrawRight(QPainter& p, int x, int width, int y, int height, const std::string& text) {
  p.drawText(QRect(x, y, width, height), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(text));
}

void DrawLeft(QPainter& p, int x, int y, int height, const std::string& text) {
  p.drawText(QRect(x, y, 10000, height), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text));
}

}  // namespace

// Items count from 1; anything lower gives -1. The remainder makes the numbering repeat after the
// clearing item: with 16 position symbols, item 1 has index 0 and asks for symbol item 1, item 17
// has index 16 and gives 0, and item 18 starts again at index 0.
int TreeEvalSymbolOfItem(int item) {
  if (item < 1) return -1;
  const int index = (item - 1) % (kPositionSymbolItems + 1);
  return index == kPositionSymbolItems ? 0 : PositionSymbolOfItem(index + 1);
}

int TreeMoveSymbolOfItem(int item) { return MoveSymbolOfItem(item); }

// The pen colour on entry counts as the normal text colour and is restored at the end, so callers
// set it first. Games and score are right-aligned in fields six and three zeros wide, which keeps
// their right edges in line from row to row.
void DrawStatCells(QPainter& p, const TreeNotaWindow& owner, const TreeStatCells& cells, int y, int height) {
  const TreeColumns& c = owner.Columns();
  const QFontMetrics metrics(p.font());
  const QColor text = p.pen().color();
  DrawRight(p, c.games, metrics.horizontalAdvance("000000"), y, height, cells.games);
  if (!cells.score.empty()) {
    p.setPen(cells.scoreGrey ? NamedQColor(kGrey) : text);
    DrawRight(p, c.score, metrics.horizontalAdvance("000"), y, height, cells.score);
  }
  if (c.elos) {
    p.setPen(cells.averageGrey ? NamedQColor(kGrey) : text);
    DrawLeft(p, c.average, y, height, cells.average);
    p.setPen(cells.performanceGrey ? NamedQColor(kGrey) : text);
    DrawLeft(p, c.performance, y, height, cells.performance);
  }
  p.setPen(text);
}

TreeListWindow::TreeListWindow(TreeNotaWindow& owner) : QWidget(&owner), owner_(owner) {
  setAutoFillBackground(true);
}

TouchNumericBox* TreeListWindow::Box(int row) const {
  return row >= 0 && row < BoxCount() ? boxes_[static_cast<size_t>(row)] : nullptr;
}

int TreeListWindow::RowY(int kind, int index) const {
  const int lh = owner_.Columns().lineHeight;
  const int line = kind == kTreeRetro ? owner_.Model().Tables().continuations.count + 1 + index : index;
  return kTreeFirstRowY + line * lh - offset_;
}

void TreeListWindow::RowAt(int y, int& kind, int& index) const {
  const TreeTableBuilder& t = owner_.Model().Tables();
  const int lh = std::max(1, owner_.Columns().lineHeight);
  const int line = (y + offset_ - kTreeFirstRowY) / lh;
  kind = kTreeNoRow, index = 0;
  // Above the first row, the empty line between the blocks and the space below the
  // last row are no row: a click there must not act on a row the user did not point at.
  if (y + offset_ < kTreeFirstRowY) return;
  const int retro = line - t.continuations.count - 1;
  if (line < t.continuations.count) {
    kind = kTreeContinuation, index = line;
  } else if (retro >= 0 && retro < t.retroMoves.count) {
    kind = kTreeRetro, index = retro;
  }
}

// Box i belongs to continuation i, so boxes are added and removed only at the end and the others
// are reused with new values. The bar's range is set before ShowSelection because ScrollTo clamps
// to the bar's maximum.
void TreeListWindow::Sync() {
  if (!owner_.Live()) return;
  TreePaneModel& model = owner_.Model();
  const int rows = model.Tables().continuations.count;
  const bool writable = model.Writable();
  while (BoxCount() > rows) {
    delete boxes_.back();
    boxes_.pop_back();
  }
  while (BoxCount() < rows) {
    auto* box = new TouchNumericBox(this);
    box->SetMinimum(-kTreeValueLimit);
    box->SetMaximum(kTreeValueLimit);
    box->SetChangeLink(CallbackLink::Bind<TreeListWindow, &TreeListWindow::OnBoxChange>(this));
    boxes_.push_back(box);
  }
  for (int i = 0; i < rows; ++i) {
    TouchNumericBox* box = boxes_[static_cast<size_t>(i)];
    box->SetValue(model.Value(i));
    box->ClearChanged();
    box->setEnabled(writable);
  }
  const TreeScroll s = ScrollSteps(TreeRowsHeight(rows, model.Tables().retroMoves.count, owner_.Columns().lineHeight),
                                   height(), owner_.Columns().lineHeight);
  QScrollBar& bar = owner_.ScrollBar();
  {
    // A smaller range can change the bar's value; its valueChanged signal would then run ScrollTo
    // with selectTop set and replace the selection by the top row.
    const QSignalBlocker quiet(&bar);
    bar.setRange(0, s.needed ? std::max(0, s.range - height()) : 0);
    bar.setSingleStep(std::max(1, s.lineStep));
    bar.setPageStep(std::max(1, s.pageStep));
    bar.setEnabled(s.needed);
  }
  // The bar is disabled when everything fits, so an old offset could no longer be scrolled away.
  if (!s.needed) offset_ = 0;
  PlaceBoxes();
  ShowSelection();
  update();
}

void TreeListWindow::PlaceBoxes() {
  const TreeColumns& c = owner_.Columns();
  const bool shown = owner_.Fit().learned;
  for (int i = 0; i < BoxCount(); ++i) {
    TouchNumericBox* box = boxes_[static_cast<size_t>(i)];
    box->setGeometry(c.learned, RowY(kTreeContinuation, i) + 2, kBoxWidth, std::max(1, c.lineHeight - 4));
    box->setVisible(shown);
  }
}

void TreeListWindow::ScrollTo(int offset, bool selectTop) {
  const int lh = std::max(1, owner_.Columns().lineHeight);
  offset_ = std::clamp(offset / lh * lh, 0, std::max(0, owner_.ScrollBar().maximum()));
  {
    // Without the blocker, setting the value would re-enter this method through the bar's signal
    // with selectTop set, even for a caller that passed false.
    const QSignalBlocker quiet(&owner_.ScrollBar());
    owner_.ScrollBar().setValue(offset_);
  }
  PlaceBoxes();
  if (selectTop) {
    int kind = kTreeNoRow, index = 0;
    RowAt(kTreeFirstRowY, kind, index);
    if (kind != kTreeNoRow) owner_.Model().Select(kind, index);
  }
  update();
}

void TreeListWindow::ShowSelection() {
  const TreeSelection s = owner_.Model().Selection();
  if (s.kind == kTreeNoRow) return;
  const int lh = owner_.Columns().lineHeight;
  const int y = RowY(s.kind, s.index);
  if (y < 0)
    ScrollTo(offset_ + y - kTreeFirstRowY + lh - 1, false);
  else if (y + lh > height())
    ScrollTo(offset_ + y + lh - height() + lh - 1, false);
}

// The argument is the box's address as an integer; the index of the matching pointer in boxes_ is
// the continuation row. An address that matches no box changes nothing.
int32_t TreeListWindow::OnBoxChange(std::intptr_t box) {
  if (!owner_.Live()) return 0;
  for (int i = 0; i < BoxCount(); ++i)
    if (reinterpret_cast<std::intptr_t>(boxes_[static_cast<size_t>(i)]) == box)
      owner_.Model().SetValue(i, boxes_[static_cast<size_t>(i)]->Value());
  return 0;
}

// ---- painting

void TreeListWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const TreeTableBuilder& t = owner_.Model().Tables();
  for (int i = 0; i < t.continuations.count; ++i) PaintContinuation(p, i, RowY(kTreeContinuation, i));
  for (int i = 0; i < t.retroMoves.count; ++i) PaintRetro(p, i, RowY(kTreeRetro, i));
  // The selection frame: inverted over the move column.
  const TreeSelection s = owner_.Model().Selection();
  if (s.kind != kTreeNoRow) {
    const TreeColumns& c = owner_.Columns();
    // XOR with white inverts the pixels already there, so this has to come after the rows. The
    // painter stays in this mode, and later drawing would be combined in the same way.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(c.move, RowY(s.kind, s.index), std::max(0, c.games - c.move - 5), c.lineHeight), Qt::white);
  }
}

void TreeListWindow::PaintContinuation(QPainter& p, int row, int y) {
  TreePaneModel& model = owner_.Model();
  const TreeTableBuilder& t = model.Tables();
  const TreeMoveTable& table = t.continuations;
  const TreeColumns& c = owner_.Columns();
  const int lh = c.lineHeight;
  const QColor normal = palette().color(QPalette::WindowText);
  const uint8_t flags = table.zelko[row].flags;
  QColor colour = normal;
  // The first matching case wins: a move that the list does not contain is grey even if it carries
  // a mark, and red goes before green.
  if (!t.found || !t.list.Contains(table.moves[row]))
    colour = NamedQColor(kGrey);
  else if (flags & kTreeRedFlag)
    colour = NamedQColor(kLightRed);
  else if (flags & kTreeGreenFlag)
    colour = NamedQColor(kGreen);
  p.setPen(colour);
  DrawLeft(p, c.move, y, lh, RowText(table, row, true, owner_.FigurineFont()));
  // DrawStatCells takes the current pen as its normal colour, so the mark's colour must be gone by
  // then.
  p.setPen(normal);
  const bool black = model.TablePosition().IsBlackToMove();
  DrawStatCells(p, owner_, DrawStatColumns(table.statistics[row], t.statistics.games, black, c.elos), y, lh);
  const TreeFit fit = owner_.Fit();
  if ((flags & kTreeLearnedFlag) && fit.learned) {
    p.setPen(NamedQColor((flags & 16) ? kLightRed : (flags & 32) ? kGreen : kYellow));
    DrawLeft(p, c.learned + kStarOffset, y, lh, "*");
    p.setPen(normal);
  }
  if (fit.probability) {
    const int width = QFontMetrics(p.font()).horizontalAdvance("100.0");
    DrawRight(p, c.probability, width, y, lh, ProbabilityText(model.Probability(0, row)));
    DrawRight(p, c.probability + width + kSecondProbabilityGap, width, y, lh,
              ProbabilityText(model.Probability(1, row)));
  }
}

void TreeListWindow::PaintRetro(QPainter& p, int row, int y) {
  const TreeMoveTable& table = owner_.Model().Tables().retroMoves;
  const TreeColumns& c = owner_.Columns();
  DrawLeft(p, c.move, y, c.lineHeight, RowText(table, row, false, owner_.FigurineFont()));
  // A retro row's statistics are those of its predecessor, whose mover is the other side.
  const bool black = !owner_.Model().TablePosition().IsBlackToMove();
  DrawStatCells(p, owner_, DrawStatColumns(table.statistics[row], 0, black, c.elos), y, c.lineHeight);
}

// ---- mouse and menu

void TreeListWindow::mousePressEvent(QMouseEvent* event) {
  if (!owner_.Live()) return;
  const QPoint at = event->position().toPoint();
  const TreeColumns& c = owner_.Columns();
  if (at.x() < c.move || at.x() >= c.games) return;
  int kind = kTreeNoRow, index = 0;
  RowAt(at.y(), kind, index);
  TreePaneModel& model = owner_.Model();
  if (kind != kTreeNoRow) model.Select(kind, index);
  // A hit row is selected before its menu opens. A retro row or empty space passes -1, which leads
  // to the general menu.
  if (event->button() == Qt::RightButton) {
    RunMenu(event->globalPosition().toPoint(), kind == kTreeContinuation ? index : -1);
    return;
  }
  if (kind == kTreeContinuation)
    model.PlayContinuation(index);
  else if (kind == kTreeRetro)
    model.PlayTransposition(index);
}

void TreeListWindow::RunMenu(QPoint global, int row) {
  lastHit_ = row;
  MenuTREE menu(this, row >= 0, owner_.Model().Writable(), DbWindowHook().TakesPositionSearch());
  QAction* chosen = menu.exec(global);
  // QMenu::exec also returns actions chosen in submenus, so the symbol menus are asked first;
  // otherwise one of their actions would be read below as a command id.
  if (menu.Marks().Chosen() > 0) return ActOnMenu(kTreeMoveSymbols, row, menu.Marks().Chosen());
  if (menu.Evals().Chosen() > 0) return ActOnMenu(kTreeEvalSymbols, row, menu.Evals().Chosen());
  if (chosen) ActOnMenu(chosen->data().toInt(), row);
}

void TreeListWindow::ActOnMenu(int id, int row, int item) {
  // The menu ran its own event loop, during which the tree may have gone, so the test is repeated
  // here.
  if (!owner_.Live()) return;
  TreePaneModel& model = owner_.Model();
  lastHit_ = row;
  switch (id) {
    case kTreeMoveSymbols:
      return model.SetMoveSymbol(row, TreeMoveSymbolOfItem(item));
    case kTreeEvalSymbols:
      return model.SetEvalSymbol(row, TreeEvalSymbolOfItem(item));
    case kTreeGreenMark:
      return model.ToggleMark(row, kTreeGreenFlag);
    case kTreeRedMark:
      return model.ToggleMark(row, kTreeRedFlag);
    case kTreeDeleteMove:
      return model.DeleteMove(row);
    case kTreeDeleteSubtree:
      return model.DeleteSubtree(row);
    case kTreeSearchPosition:
      if (DbWindowHook().TakesPositionSearch() && model.Cursor().Game())
        DbWindowHook().SearchPosition(*model.Cursor().Game());
      return;
    case kTreeWeed:
      return owner_.RunWeedDialog();
    case kTreeEmpty:
      model.MakeEmpty();
      return;
    case kTreeOptions:
      return owner_.RunOptionsDialog();
    case kTreeFont:
      return owner_.ChooseFont();
    default:
      // The sort ids must be consecutive: the distance from kTreeSortGames is the order number, 0
      // for kTreeSortGames itself. Other ids are ignored.
      if (id >= kTreeSortGames && id <= kTreeSortPerformance) model.SetSortOrder(id - kTreeSortGames);
      return;
  }
}

}  // namespace zh
