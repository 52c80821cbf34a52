// The tree pane's list: a row per continuation with its statistics, learned value in
// a box, star and probabilities, then an empty line and the retro moves; the
// selection frame; clicks that select and play rows; and the context menu.
#pragma once

#include <QWidget>
#include <vector>

namespace zh {

class TreeNotaWindow;
class TouchNumericBox;
struct TreeStatCells;

// Draws a row's statistics cells at the owner's columns, grey where they say.
void DrawStatCells(class QPainter& p, const TreeNotaWindow& owner, const TreeStatCells& cells, int y, int height);

class TreeListWindow final : public QWidget {
 public:
  static constexpr int kBoxWidth = 60;

  explicit TreeListWindow(TreeNotaWindow& owner);

  // Boxes, scroll range and drawing after the rows or values changed.
  void Sync();
  // The y of a row (kind 2 continuation, 3 retro) in the list, scrolled.
  int RowY(int kind, int index) const;
  // The row under y: its kind (1 none) and index.
  void RowAt(int y, int& kind, int& index) const;
  int ScrollOffset() const { return offset_; }
  // Scrolls to `offset` pixels (whole lines), places the boxes, selects the top row
  // when `selectTop`.
  void ScrollTo(int offset, bool selectTop);
  // Scrolls the selected row into view.
  void ShowSelection();
  int BoxCount() const { return static_cast<int>(boxes_.size()); }
  TouchNumericBox* Box(int row) const;
  // The context menu at `global` for continuation `row` (-1 none), then its item.
  void RunMenu(QPoint global, int row);
  // An item of the context menu (or of its submenus: `item` 1 and up) for `row`.
  void ActOnMenu(int id, int row, int item = 0);
  int LastHitRow() const { return lastHit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PlaceBoxes();
  void PaintContinuation(class QPainter& painter, int row, int y);
  void PaintRetro(class QPainter& painter, int row, int y);
  int32_t OnBoxChange(std::intptr_t box);

  TreeNotaWindow& owner_;
  std::vector<TouchNumericBox*> boxes_;
  int offset_ = 0;
  int lastHit_ = -1;
};

// The evaluation symbol of an item of the tree's evaluation menu: the game window's
// list and a 17th item that clears; the move symbol of an item of its symbol menu.
int TreeEvalSymbolOfItem(int item);
int TreeMoveSymbolOfItem(int item);

}  // namespace zh
