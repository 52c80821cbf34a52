// The two small dialogs that ask which way to go where the game branches: the line
// selector (stepping forward) and the move selector (a move entered where the game
// already goes on).
#pragma once

#include <QDialog>
#include <QListWidget>

#include "core/services.h"
#include "gamewindow/selector_rows.h"

class QLabel;
class QPushButton;

namespace zh {

class GameCursor;
class NotationFormatter;

class LineListBox : public QListWidget {
 public:
  explicit LineListBox(QWidget* parent);
  CallbackLink leftLink;
  CallbackLink rightLink;
  CallbackLink selectLink;
  bool CursorMoved() const { return cursorMoved_ != 0; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A row chosen by the mouse; rows reached with the cursor keys choose nothing.
  void OnSelection();
  uint8_t cursorMoved_ = 0;
};

class LineSelector : public QDialog {
 public:
  LineSelector(QWidget* parent, const GameCursor& cursor, NotationFormatter& formatter);
  LineListBox& List() { return *list_; }
  // The chosen row, or -1.
  int Run() { return exec(); }
  void reject() override { done(-1); }

 private:
  int32_t OnLeft(std::intptr_t);
  int32_t OnChoose(std::intptr_t);
  LineListBox* list_;
};

class MoveSelector : public QDialog {
 public:
  MoveSelector(QWidget* parent, const GameCursor& cursor, NotationFormatter& formatter);
  LineListBox& List() { return *list_; }
  QPushButton& Button(int i) { return *buttons_[i]; }
  int Run() { return exec(); }
  void reject() override { done(-1); }

 private:
  void Choose(int bits);
  void Place();
  LineListBox* list_;
  QLabel* label_;
  QPushButton* buttons_[4];
};

}  // namespace zh
