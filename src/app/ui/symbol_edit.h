// The program's edit fields: key combinations of the symbol table (app/symbol_keys.h)
// insert chess symbols at the cursor in place of the selection; other keys edit as usual.
// Ctrl+Z is one of them: Alt+Backspace undoes, and the fields' edit menu says so.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QMenu;

namespace zh {

// The character a key event inserts; empty when the key is not a symbol key.
QString SymbolForKey(const QKeyEvent& event);

// The fields' edit menu names the keys that do its work here: Undo goes by
// Alt+Backspace, and an entry whose usual key types a symbol names no key (but Select
// All in a field where Ctrl+A selects, `selectAllKey`).
void NameEditMenuKeys(QMenu& menu, bool selectAllKey = false);

class TQEdit final : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
  // A name field: Ctrl+A selects the text, as in every edit field, instead of
  // inserting its symbol.
  void SetSelectAllKey(bool on) { selectAllKey_ = on; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool selectAllKey_ = false;
};

class TQMultiLineEdit final : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace zh
