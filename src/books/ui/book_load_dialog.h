// The book load dialog: the loaded books and the files added, a click (or Space,
// Enter) marking a line; after OK the choice is applied to the list of loaded books.
#pragma once

#include <QListWidget>
#include <functional>

#include "shell/help_ids.h"
#include "widgets/modal_with_palette.h"
#include "books/book_load_model.h"

namespace zh {

class ChessEngine;

// The list box: a click, Space or Enter on a line toggles its mark; the cursor keys
// only move.
class BookLoadList final : public QListWidget {
  Q_OBJECT

 public:
  explicit BookLoadList(QWidget* parent) : QListWidget(parent) {}

 signals:
  void toggled(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

class ModalDialogBOOK_LOAD final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 620, kHelpId = help::kBookLoad;
  // Control ids.
  static constexpr int kListLabel = 2, kList = 3, kAddButton = 4, kHint = 5;

  ModalDialogBOOK_LOAD(QWidget* parent, LoadedBookList& books);

  void FillBookList();
  // The add button: the file dialog, then the checks.
  void AddBook();
  void ApplyChoice(ChessEngine* engine, bool toAll, const std::function<void()>& bookEditOff);

  BookLoadModel& Model() { return model_; }
  BookLoadList* List() const { return list_; }

 private:
  void Toggle(int row);
  void ShowLines();

  BookLoadModel model_;
  BookLoadList* list_;
};

}  // namespace zh
