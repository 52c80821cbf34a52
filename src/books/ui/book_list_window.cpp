/*
 * Shows a position's book moves in a fixed set of labels and reports clicks on them. The rows come
 * from the book selected for the position and its ECO code, and ShowRows keeps a copy that
 * GetSelectedMove later reads. A label passes its mouse presses to the window, which records them
 * and calls the matching link. Font and size changes lead to a new layout, and a change in the
 * observed settings reapplies the colours.
 */
#include "books/ui/book_list_window.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include "shell/app_params.h"
#include "widgets/frames.h"
#include "books/book_manager.h"
#include "database/eco_table.h"
#include "database/game/game_cursor.h"

namespace zh {

namespace {

// The widest line the list makes room for.
constexpr const char* kSampleText = "33...Kaxa3!?  ";
constexpr int kSystemBackground = 21, kLightGrey = 8;

// One flag for all book lists in the program, so a click being handled in one blocks the others as
// well.
bool gClicksEnabled = true;

void SetTextColour(QWidget& widget, int colour) {
  QPalette p = widget.palette();
  p.setColor(QPalette::WindowText, NamedQColor(colour));
  widget.setPalette(p);
}

}  // namespace

BookMove::BookMove(BookListWindow& owner, int index) : QLabel(&owner), owner_(owner), index_(index) {
  setAutoFillBackground(true);
}

void BookMove::EnableClicks() { gClicksEnabled = true; }
bool BookMove::ClicksEnabled() { return gClicksEnabled; }

void BookMove::mousePressEvent(QMouseEvent* event) {
  // A press of a button other than the right one counts as a click. mapTo turns the label's
  // coordinates into the list's, as for a press on the list itself.
  if (event->button() == Qt::RightButton)
    owner_.LineRightPressed(mapTo(&owner_, event->position().toPoint()));
  else
    owner_.LineClicked(index_);
}

BookListWindow::BookListWindow(QWidget* parent, AppParams* app, std::function<OpeningBookManager*()> currentBook)
    : BookListPane(parent), app_(app), currentBook_(std::move(currentBook)) {
  // Created before the font, colour and layout calls, since those walk through the labels. The
  // window is their Qt parent and deletes them.
  for (int i = 0; i < BookMoveRows::kLines; ++i) lines_[static_cast<size_t>(i)] = new BookMove(*this, i);
  if (app_ != nullptr) {
    if (!app_->fontSrchInfo.face.empty()) {
      QFont font(QString::fromStdString(app_->fontSrchInfo.face));
      // Qt takes only positive pixel sizes, so a height of 0 or less leaves the font at its
      // default size.
      if (app_->fontSrchInfo.height > 0) font.setPixelSize(app_->fontSrchInfo.height);
      ApplyFont(font);
    }
    app_->Attach(this);
  }
  ApplyColours();
  Resize();
}

BookListWindow::~BookListWindow() {
  if (app_ != nullptr) app_->Detach(this);
}

void BookListWindow::ApplyColours() {
  const int colour = app_ != nullptr && app_->winColors ? kSystemBackground : kLightGrey;
  FillBackground(*this, colour);
  for (BookMove* line : lines_) FillBackground(*line, colour);
}

void BookListWindow::Update(ObservedSubject& subject) {
  (void)subject;
  ApplyColours();
}

void BookListWindow::ApplyFont(const QFont& font) {
  // setFont sends a FontChange event to this window at once; without the flag changeEvent would
  // call ApplyFont again before the labels were done.
  applyingFont_ = true;
  setFont(font);
  for (BookMove* line : lines_) line->setFont(font);
  applyingFont_ = false;
  Resize();
}

void BookListWindow::changeEvent(QEvent* event) {
  // The search display hands its font to the list alone; the lines follow.
  if (event->type() == QEvent::FontChange && !applyingFont_) ApplyFont(font());
  BookListPane::changeEvent(event);
}

void BookListWindow::Resize() {
  const QFontMetrics metrics(font());
  const QSize sample = metrics.size(Qt::TextSingleLine, QString::fromLatin1(kSampleText));
  const std::vector<LinePlace> places = BookLinePlaces(sample.width(), sample.height(), width());
  for (size_t i = 0; i < places.size(); ++i) {
    lines_[i]->setGeometry(places[i].x, places[i].y, places[i].width, places[i].height);
    lines_[i]->show();
  }
}

void BookListWindow::resizeEvent(QResizeEvent* event) {
  BookListPane::resizeEvent(event);
  Resize();
}

void BookListWindow::ShowRows(const BookMoveRows& rows) {
  rows_ = rows;
  for (size_t i = 0; i < lines_.size(); ++i) {
    SetTextColour(*lines_[i], rows_.rows[i].colour);
    lines_[i]->setText(QString::fromStdString(rows_.rows[i].text));
  }
}

void BookListWindow::ShowBookMoves(const GameCursor& cursor) {
  OpeningBookManager* manager = currentBook_ ? currentBook_() : nullptr;
  // A missing book empties the list here, while ShowBookMovesForPosition leaves the old rows
  // standing when its book is null.
  if (manager == nullptr) {
    ClearMoves();
    return;
  }
  EcoTable* eco = CurrentEcoTable();
  const uint16_t code = eco != nullptr ? eco->Classify(cursor, false) : uint16_t{0};
  ShowRows(FillBookRows(cursor, manager->SelectBookForPosition(cursor.GetPosition(), code)));
}

void BookListWindow::ShowBookMovesForPosition(const Position& position, OpeningBookManager* book) {
  BookMove::EnableClicks();
  if (book == nullptr) return;
  EcoTable* eco = CurrentEcoTable();
  const uint16_t code = eco != nullptr ? eco->ClassifyPosition(position) : uint16_t{0};
  ShowRows(FillBookRowsForPosition(position, book->SelectBookForPosition(position, code)));
}

void BookListWindow::ClearMoves() { ShowRows(BookMoveRows{}); }

bool BookListWindow::GetSelectedMove(Move& move) const {
  // New rows don't reset selected_, so it is checked against the present number of used rows; a
  // negative index or an unused line gives false.
  if (selected_ < 0 || selected_ >= rows_.used) return false;
  const BookMoveRow& row = rows_.rows[static_cast<size_t>(selected_)];
  move = Move::FromCode(row.entry);
  move.text = row.text;
  return true;
}

Move BookListWindow::GetSelectedMove() {
  Move move;
  return GetSelectedMove(move) ? move : Move{};
}

void BookListWindow::LineClicked(int index) {
  if (!gClicksEnabled) return;
  // Stops a second click from starting while the link's handler still runs, for instance in a
  // nested event loop. EnableClicks can end this early, as ShowBookMovesForPosition does.
  gClicksEnabled = false;
  selected_ = index;
  if (index < rows_.used && selection.IsSet()) selection.Call(reinterpret_cast<std::intptr_t>(this));
  gClicksEnabled = true;
}

void BookListWindow::LineRightPressed(QPoint at) {
  lastPress_ = at;
  // Sent as a QWidget pointer, so the receiver must turn the number back into QWidget* and not
  // into another class; the selection link sends a BookListWindow pointer instead.
  if (contextLink.IsSet()) contextLink.Call(reinterpret_cast<std::intptr_t>(static_cast<QWidget*>(this)));
}

void BookListWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    LineRightPressed(event->position().toPoint());
    return;
  }
  BookListPane::mousePressEvent(event);
}

}  // namespace zh
