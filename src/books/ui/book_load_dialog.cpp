/*
 * Lets the user mark books in a list and add book files to it. The marks, the line texts and the
 * selected row live in `model_`, and the list only displays them. The constructor leaves the list
 * empty, so `FillBookList` has to run before the dialog is shown. A click or key then goes from
 * `BookLoadList` through `toggled` to `Toggle`, which changes the model and rewrites that line.
 * The choice takes effect only when the caller passes it on with `ApplyChoice`.
 */
#include "books/ui/book_load_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "books/book_manager.h"
#include "core/services.h"

namespace zh {

namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// The add button's file dialog: trees first, then book files, then every file.
FileDialogRequest AddRequest() {
  FileDialogRequest request;
  request.title = GetMessageTextPlain(msg::M_GW_LOAD_BOOK);
  request.defaultExtension = "ZBK";
  request.filters = {{"Trees (*.CTG)", "*.CTG"}, {"Books (*.ZBK)", "*.ZBK"}, {"*.*", "*.*"}};
  request.initialDir = GetBooksFolder().string();
  request.fileName = "*.CTG";
  return request;
}

}  // namespace

void BookLoadList::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // `currentRow()` is -1 when no line is current; the keys then go to the base class. With a
  // current line, Return and Enter end here and do not reach the dialog's default button.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && currentRow() >= 0) {
    emit toggled(currentRow());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void BookLoadList::mousePressEvent(QMouseEvent* event) {
  // The base class runs first so that the clicked line is current, and selected in the model,
  // before its mark changes.
  QListWidget::mousePressEvent(event);
  const QModelIndex at = indexAt(event->position().toPoint());
  // A click below the last line has no valid index and toggles nothing.
  if (at.isValid()) emit toggled(at.row());
}

ModalDialogBOOK_LOAD::ModalDialogBOOK_LOAD(QWidget* parent, LoadedBookList& books)
    : ModalWithPalette(parent, kResourceId, kHelpId), model_(books) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_GW_LOAD_BOOK)));
  auto* column = new QVBoxLayout(this);
  auto* label = new QLabel(Text(msg::M_BOOK_LOADED_BOOKS), this);
  Register(ControlKind::FixedText, kListLabel, label);
  column->addWidget(label);
  list_ = new BookLoadList(this);
  list_->setMinimumWidth(420);
  label->setBuddy(list_);
  Register(ControlKind::ListBox, kList, list_);
  column->addWidget(list_);
  auto* add = new QPushButton(Text(msg::M_BOOK_ADD), this);
  // Push buttons in a dialog are auto-default otherwise, and Enter could then open the file
  // dialog.
  add->setAutoDefault(false);
  Register(ControlKind::PushButton, kAddButton, add);
  column->addWidget(add, 0, Qt::AlignLeft);
  auto* hint = new QLabel(Text(msg::M_BOOK_MARK_HINT), this);
  hint->setWordWrap(true);
  Register(ControlKind::FixedText, kHint, hint);
  column->addWidget(hint);
  column->addWidget(MakeStandardButtons());
  connect(add, &QPushButton::clicked, this, &ModalDialogBOOK_LOAD::AddBook);
  connect(list_, &BookLoadList::toggled, this, &ModalDialogBOOK_LOAD::Toggle);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { model_.Select(row); });
}

void ModalDialogBOOK_LOAD::ShowLines() {
  // Clearing and refilling can change the current row. Without the blocker `currentRowChanged`
  // would call `model_.Select` and overwrite the selection that is restored below.
  const QSignalBlocker block(list_);
  list_->clear();
  for (int i = 0; i < model_.Count(); ++i) list_->addItem(ToQString(model_.LineText(i)));
  list_->setCurrentRow(model_.Selected());
}

void ModalDialogBOOK_LOAD::FillBookList() {
  model_.Fill();
  ShowLines();
}

void ModalDialogBOOK_LOAD::AddBook() {
  const FileDialogAnswer answer = RunFileDialog(AddRequest());
  if (!answer.ok) return;
  if (model_.Add(answer.path)) ShowLines();
}

void ModalDialogBOOK_LOAD::Toggle(int row) {
  model_.Toggle(row);
  // Only this line's text is replaced, so the list keeps its current row. `item` gives null for a
  // row outside the list.
  if (QListWidgetItem* item = list_->item(row)) item->setText(ToQString(model_.LineText(row)));
}

void ModalDialogBOOK_LOAD::ApplyChoice(ChessEngine* engine, bool toAll, const std::function<void()>& bookEditOff) {
  model_.ApplyChoice(engine, toAll, bookEditOff);
}

}  // namespace zh
