// The book move list inside the engine search display: 32 small lines, filled after
// every move with the book moves of the game's position (move number, notation and
// the class suffix in its colour). A click on a line plays its move.
#pragma once

#include <QFont>
#include <QLabel>
#include <functional>
#include <memory>

#include "shell/params.h"
#include "books/book_move_rows.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh {

class AppParams;
class BookListWindow;
class OpeningBookManager;

// One line of the list.
class BookMove final : public QLabel {
 public:
  BookMove(BookListWindow& owner, int index);
  int Index() const { return index_; }

  // Clicks on lines run their handler again (the game manager, after each move).
  static void EnableClicks();
  static bool ClicksEnabled();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  BookListWindow& owner_;
  int index_;
};

class BookListWindow final : public BookListPane, public Observer {
 public:
  // The book shown is that of the current engine object (`currentBook`, null for none).
  BookListWindow(QWidget* parent, AppParams* app, std::function<OpeningBookManager*()> currentBook);
  ~BookListWindow() override;

  // BookListView.
  void ShowBookMoves(const GameCursor& cursor) override;
  void ClearMoves() override;
  Move GetSelectedMove() override;
  void EnableClicks() override { BookMove::EnableClicks(); }

  void ShowBookMovesForPosition(const Position& position, OpeningBookManager* book);
  // Shows the lines; the list's move for a line comes from its row.
  void ShowRows(const BookMoveRows& rows);
  // False without a selected line in use; else the move with its line's text.
  bool GetSelectedMove(Move& move) const;
  void ApplyFont(const QFont& font);
  // Lays the lines out for the window's width.
  void Resize();
  void ApplyColours();

  // Observer: the settings changed.
  void Update(ObservedSubject& subject) override;

  int UsedLines() const { return rows_.used; }
  const BookMoveRow& Row(int index) const { return rows_.rows[static_cast<size_t>(index)]; }
  int Selected() const { return selected_; }
  BookMove& Line(int index) const { return *lines_[static_cast<size_t>(index)]; }
  QPoint LastPress() const { return lastPress_; }

  // From the lines.
  void LineClicked(int index);
  void LineRightPressed(QPoint at);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  AppParams* app_;
  std::function<OpeningBookManager*()> currentBook_;
  std::array<BookMove*, BookMoveRows::kLines> lines_{};
  BookMoveRows rows_;
  int selected_ = -1;
  QPoint lastPress_;
  bool applyingFont_ = false;
};

}  // namespace zh
