/*
 * Hosts the opening tree's title, list and optional result pane and connects their shared model to
 * the game manager. Construction takes the notation window's place and destruction gives it back.
 * A model change syncs the list and repaints the panes; a font change measures the columns, lays
 * out the panes and then syncs the list. Work on the tree first asks Live, which notices when the
 * engine has moved to another book and has the panel remove the pane.
 */
#include "books/ui/tree_nota_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/ui/small_dialogs.h"
#include "books/tree/opening_tree.h"
#include "books/ui/tree_dialogs.h"
#include "books/ui/tree_list_window.h"
#include "books/ui/tree_title_panes.h"
#include "core/rules/move.h"
#include "core/toolbox/profile_file.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/panes.h"

namespace zh {

namespace {

constexpr int kFontTitleMessage = 163;
constexpr const char* kFigurineMark = "Figurine";

// A font set in points has no pixel size, so its point size is compared instead. Only a font above
// the cap changes: with a cap of 24, size 30 becomes 24 pixels and size 12 is returned as it came.
QFont Capped(QFont font, int cap) {
  const int height = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
  if (height > cap) font.setPixelSize(cap);
  return font;
}

int Width(const QFontMetrics& m, const char* text) { return m.horizontalAdvance(QString::fromUtf8(text)); }

}  // namespace

TreeNotaWindow::TreeNotaWindow(QWidget* parent, GameManager& game, NotationView* notation, OpeningTree& tree,
                               TreeSettings& settings, TreeBook* book, FontSpec* storedFont)
    : QWidget(parent),
      game_(game),
      notation_(notation),
      settings_(settings),
      font_(storedFont),
      model_(tree, game.Cursor(), settings),
      book_(book) {
  model_.SetBook(book);
  model_.SetLinks({
      [this] { moveClick.Call(reinterpret_cast<std::intptr_t>(static_cast<NotationView*>(this))); },
      [this](const GameMove& move) {
        // The receiver gets the address of this local, which is valid only during the call.
        const Move shown = move.ToMove();
        moveLink.Call(reinterpret_cast<std::intptr_t>(&shown));
      },
      [this] { OnModelChanged(); },
  });
  top_ = new TreeTopWindow(*this);
  list_ = new TreeListWindow(*this);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) { list_->ScrollTo(value, true); });
  if (settings_.bottomWin) bottom_ = new TreeBottomWindow(*this);
  if (font_ != nullptr && !font_->face.empty()) {
    QFont stored(QString::fromStdString(font_->face));
    if (font_->height > 0) stored.setPixelSize(font_->height);
    setFont(stored);
  }
  // Runs even without a stored font, since it also measures the columns and lays out the panes.
  // The title, list and scroll bar must exist by now because the layout places them
  // unconditionally.
  SetTreeFont(font());
  InstallTreeViews(this);
  game_.SetNotationWindow(nullptr);
  game_.SetTreeNotationWindow(this);
  bound_ = true;
}

TreeNotaWindow::~TreeNotaWindow() {
  // Values are committed while the links still work; then the links are cut so that the model no
  // longer calls into this pane.
  model_.CommitValues();
  model_.SetLinks({});
  // Another pane may have installed itself in the meantime, and its registration must stay.
  if (&InstalledTreeViews() == this) InstallTreeViews(nullptr);
  if (bound_) {
    game_.SetTreeNotationWindow(nullptr);
    game_.SetNotationWindow(notation_);
  }
}

bool TreeNotaWindow::Live() {
  if (gone_) return false;
  // Without a book source the pane counts as live. Once the books differ, gone_ stays set, so the
  // removal is scheduled a single time.
  if (!bookSource_ || bookSource_() == book_) return true;
  gone_ = true;
  model_.DropEdits();
  // Live is called from within the pane's own methods, so deletion waits until control is back in
  // the event loop. With the panel as context, the call is dropped if the panel is destroyed
  // first.
  if (auto* panel = dynamic_cast<RightAreaWindow*>(parentWidget()))
    QTimer::singleShot(0, panel, [panel] {
      panel->DeleteTreePane();
      panel->Relayout();
    });
  return false;
}

void TreeNotaWindow::Update(bool) { RefreshTree(); }

void TreeNotaWindow::Refresh() {
  top_->update();
  list_->update();
  if (bottom_) bottom_->update();
}

void TreeNotaWindow::RefreshTree() {
  if (Live()) model_.RefreshTree();
}

void TreeNotaWindow::OnModelChanged() {
  list_->Sync();
  Refresh();
}

// ---- fonts and layout

void TreeNotaWindow::SetTreeFont(const QFont& font) {
  // setFont delivers a FontChange event at once; the flag keeps changeEvent from calling this
  // method again.
  applyingFont_ = true;
  setFont(font);
  applyingFont_ = false;
  top_->setFont(Capped(font, kMaxTitleFontHeight));
  list_->setFont(Capped(font, kMaxTitleFontHeight));
  if (bottom_) {
    QFont smaller = font;
    const int height = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
    // The bottom pane is two sizes smaller, within 1 to kMaxBottomFontHeight: 14 becomes 12 and 30
    // becomes 22.
    smaller.setPixelSize(std::clamp(height - 2, 1, kMaxBottomFontHeight));
    bottom_->setFont(smaller);
  }
  figurine_ = font.family().contains(kFigurineMark);
  // Measuring uses the list's capped font, set above, and yields the line height that LayOut
  // needs.
  MeasureColumns();
  LayOut();
}

void TreeNotaWindow::MeasureColumns() {
  const QFontMetrics m(list_->font());
  TreeColumnSamples samples;
  samples.space = Width(m, kTreeSampleSpace);
  samples.move = Width(m, kTreeSampleMove);
  samples.games = Width(m, kTreeSampleGames);
  samples.score = Width(m, kTreeSampleScore);
  samples.average = Width(m, kTreeSampleAverage);
  samples.performance = Width(m, kTreeSamplePerformance);
  columns_ = LayoutColumns(samples, m.ascent(), m.descent(), settings_.elos);
}

void TreeNotaWindow::LayOut() {
  panes_ = PlaceTreePanes(width(), height(), columns_.lineHeight, bottom_ != nullptr);
  const auto place = [](QWidget* w, const TreeRect& r) { w->setGeometry(r.x, r.y, r.width, r.height); };
  place(top_, panes_.title);
  place(list_, panes_.list);
  place(scroll_, panes_.scroll);
  if (bottom_) place(bottom_, panes_.bottom);
  // Comes before Sync, which reads the fit to decide whether the value boxes are shown.
  fit_ = FitColumns(columns_, panes_.list.width);
  if (Live()) list_->Sync();
  update();
}

void TreeNotaWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TreeNotaWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The panel hands its notation font over with setFont.
  if (event->type() == QEvent::FontChange && top_ && !applyingFont_) SetTreeFont(font());
}

void TreeNotaWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::WindowText), kTreeFrameWidth));
  p.drawLine(0, panes_.firstSeparator, width(), panes_.firstSeparator);
  p.drawLine(0, panes_.secondSeparator, width(), panes_.secondSeparator);
}

void TreeNotaWindow::ChooseFont() {
  QFont chosen = font();
  if (!RunFontDialog(GetMessageTextPlain(kFontTitleMessage), chosen, false)) return;
  SetTreeFont(chosen);
  if (font_ != nullptr)
    *font_ = FontSpec{chosen.family().toStdString(), 0,
                      chosen.pixelSize() > 0 ? chosen.pixelSize() : chosen.pointSize()};
  update();
}

void TreeNotaWindow::ShowBottomWindow(bool on) {
  delete bottom_;
  bottom_ = on ? new TreeBottomWindow(*this) : nullptr;
  // A child created after its parent is on screen stays hidden until it is shown explicitly.
  if (bottom_) bottom_->show();
  settings_.bottomWin = on;
  SetTreeFont(font());
}

// ---- dialogs

void TreeNotaWindow::RunOptionsDialog() {
  if (!Live()) return;
  OpeningTree& tree = model_.Tree();
  const std::string name = std::filesystem::path(tree.GetPath()).filename().string();
  ModalTREE_OPT dialog(this, name, tree.Files().Pages().PositionCount());
  // The order must match the dialog's box numbers 1 to 4.
  const bool values[4] = {settings_.transpositions, settings_.retroMoves, settings_.elos, settings_.bottomWin};
  for (int i = 0; i < 4; ++i) dialog.Box(i + 1).setChecked(values[i]);
  if (!dialog.Run()) return;
  settings_.transpositions = dialog.Box(ModalTREE_OPT::kTranspositions).isChecked();
  settings_.retroMoves = dialog.Box(ModalTREE_OPT::kRetroMoves).isChecked();
  settings_.elos = dialog.Box(ModalTREE_OPT::kElos).isChecked();
  // Called even if this switch did not change: it ends in SetTreeFont, which measures the columns
  // again with the elos setting stored just before.
  ShowBottomWindow(dialog.Box(ModalTREE_OPT::kBottomWin).isChecked());
  RefreshTree();
}

void TreeNotaWindow::RunWeedDialog() {
  if (!Live()) return;
  ModalWEED_TREE dialog(this);
  if (!dialog.Run()) return;
  int depth = 0, minimum = 0, decrement = 0;
  dialog.GetNumbers(depth, minimum, decrement);
  model_.Weed(depth, minimum, decrement);
}

}  // namespace zh
