// The opening tree's pane in the game window's right-hand panel: for the game's
// current position the title pane with the column titles and totals, the list of
// continuations and retro moves with the learned values in boxes, and optionally the
// selected row's results below. It stands in for the notation window while book
// editing is on and is the tree's view for the learning jobs.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "books/learning/tree_views.h"
#include "books/treewindow/tree_columns.h"
#include "books/treewindow/tree_pane_model.h"
#include "engines/game/game_views.h"

class QScrollBar;

namespace zh {

class GameManager;
class OpeningTree;
class TreeBook;
class TreeTopWindow;
class TreeListWindow;
class TreeBottomWindow;
struct FontSpec;

class TreeNotaWindow final : public QWidget, public NotationView, public TreeViews {
 public:
  static constexpr int kMaxTitleFontHeight = 24;
  static constexpr int kMaxBottomFontHeight = 22;

  // Binds itself to the game manager in place of `notation` (may be null), which it
  // hands back when it goes. `settings` are the tree switches; `font` may be null.
  TreeNotaWindow(QWidget* parent, GameManager& game, NotationView* notation, OpeningTree& tree,
                 TreeSettings& settings, TreeBook* book, FontSpec* font = nullptr);
  ~TreeNotaWindow() override;

  // Where the engine's tree book is asked for: while it answers another book than
  // this pane's, the pane's tree is gone and the panel makes a new pane.
  void SetBookSource(std::function<TreeBook*()> source) { bookSource_ = std::move(source); }
  // False once the tree is gone; nothing touches it then.
  bool Live();

  // NotationView: the game manager's calls.
  bool IsVisible() const override { return !isHidden(); }
  void Update(bool full) override;
  void Refresh() override;
  bool HandleKey(int keyCode) override { return Live() && model_.HandleKey(keyCode); }
  void AddGameMove() override {
    if (Live()) model_.AddGameMove();
  }
  // TreeViews, and every change of the position or the tree.
  void RefreshTree() override;

  TreePaneModel& Model() { return model_; }
  const TreeColumns& Columns() const { return columns_; }
  TreeFit Fit() const { return fit_; }
  const TreePanes& Panes() const { return panes_; }
  bool FigurineFont() const { return figurine_; }
  TreeSettings& Settings() { return settings_; }
  TreeTopWindow& Top() { return *top_; }
  TreeListWindow& List() { return *list_; }
  TreeBottomWindow* Bottom() { return bottom_; }
  QScrollBar& ScrollBar() { return *scroll_; }

  void SetTreeFont(const QFont& font);
  void ChooseFont();
  void ShowBottomWindow(bool on);
  void RunOptionsDialog();
  void RunWeedDialog();
  // The link the title button runs (later, through the delayed call). The button shows
  // the close cross; the program's link switches book editing, the mode that shows
  // this pane, off (command 82), which closes the pane.
  void SetChangeLink(CallbackLink link) { changeLink_ = link; }
  CallbackLink ChangeLink() const { return changeLink_; }
  // Lays the panes and the scroll bar out for the current size and font.
  void LayOut();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void MeasureColumns();
  void OnModelChanged();

  GameManager& game_;
  NotationView* notation_;
  TreeSettings& settings_;
  FontSpec* font_;
  TreePaneModel model_;
  TreeColumns columns_;
  TreeFit fit_;
  TreePanes panes_;
  TreeTopWindow* top_ = nullptr;
  TreeListWindow* list_ = nullptr;
  TreeBottomWindow* bottom_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  CallbackLink changeLink_;
  TreeBook* book_;
  std::function<TreeBook*()> bookSource_;
  bool gone_ = false;
  bool figurine_ = false;
  bool bound_ = false;
  bool applyingFont_ = false;
};

}  // namespace zh
