/*
 * Turns key presses into chess symbols for a single-line and a multi-line field, and makes their
 * context menus name the keys that really work. Both fields try undo first, then the symbol table,
 * and pass what is left to Qt. The menu code asks the same symbol lookup, so labels and typing
 * stay in step.
 */
#include "app/ui/symbol_edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "app/symbol_keys.h"
#include "app/ui/key_map.h"
#include "core/toolbox/code_pages.h"

namespace zh {

QString SymbolForKey(const QKeyEvent& event) {
  const uint8_t byte = SymbolOfKey(ToKeyCode(event.key(), event.modifiers()));
  if (!byte) return {};
  // A byte of 0 means no symbol; any other is an index into the display code page.
  const char32_t code = kDisplayToUnicode[byte];
  return QString::fromUcs4(&code, 1);
}

namespace {

const QKeySequence kUndoKey(QKeyCombination(Qt::AltModifier, Qt::Key_Backspace));

bool IsUndoKey(const QKeyEvent& event) {
  // The keypad flag is ignored, but a further modifier such as Shift makes it another key.
  return event.key() == Qt::Key_Backspace && (event.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

// Shows the field's own edit menu with the keys named as they work here.
void ShowEditMenu(QMenu* menu, const QContextMenuEvent& event, bool selectAllKey = false) {
  NameEditMenuKeys(*menu, selectAllKey);
  // The caller owns a standard context menu, and popup() returns while it is still open, so the
  // menu has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event.globalPos());
}

}  // namespace

void NameEditMenuKeys(QMenu& menu, bool selectAllKey) {
  for (QAction* action : menu.actions()) {
    QString text = action->text();
    // Qt puts the key name after a tab in the entry's text, so cutting there removes only the
    // name.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QKeySequence keys =
        tab < 0 ? QKeySequence() : QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText);
    // The undo entry by its name where Qt gives one, else by its usual key.
    const bool undo = action->objectName() == QLatin1String("edit-undo") ||
                      (!keys.isEmpty() && QKeySequence::keyBindings(QKeySequence::Undo).contains(keys));
    if (tab < 0 && !undo) continue;
    // A name field selects its text with the usual key, so the entry keeps it.
    if (selectAllKey && !keys.isEmpty() && QKeySequence::keyBindings(QKeySequence::SelectAll).contains(keys))
      continue;
    bool symbol = false;
    if (!keys.isEmpty()) {
      // A made-up key press runs the entry's shortcut through the same lookup as real typing.
      const QKeyEvent press(QEvent::KeyPress, keys[0].key(), keys[0].keyboardModifiers());
      symbol = !SymbolForKey(press).isEmpty();
    }
    if (!undo && !symbol) continue;
    if (tab >= 0) text.truncate(tab);
    // "Undo", tab, "Ctrl+Z" thus becomes "Undo", tab, "Alt+Backspace"; other entries whose key
    // types a symbol end up with no key name.
    if (undo) text += QLatin1Char('\t') + kUndoKey.toString(QKeySequence::NativeText);
    action->setText(text);
  }
}

void TQEdit::keyPressEvent(QKeyEvent* event) {
  if (IsUndoKey(*event)) return undo();
  // Must come before the symbol lookup, which would otherwise take the key.
  if (selectAllKey_ && event->matches(QKeySequence::SelectAll)) return QLineEdit::keyPressEvent(event);
  const QString symbol = SymbolForKey(*event);
  if (symbol.isEmpty()) return QLineEdit::keyPressEvent(event);
  insert(symbol);
}

void TQEdit::contextMenuEvent(QContextMenuEvent* event) {
  ShowEditMenu(createStandardContextMenu(), *event, selectAllKey_);
}

void TQMultiLineEdit::keyPressEvent(QKeyEvent* event) {
  if (IsUndoKey(*event)) return undo();
  const QString symbol = SymbolForKey(*event);
  if (symbol.isEmpty()) return QPlainTextEdit::keyPressEvent(event);
  // Replaces the selection, if there is one, and goes on the undo stack like typed text.
  insertPlainText(symbol);
}

void TQMultiLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  ShowEditMenu(createStandardContextMenu(event->pos()), *event);
}

}  // namespace zh
