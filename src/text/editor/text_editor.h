// Everything an edit window does to its text apart from drawing and input devices: the
// live document, the cursor with its anchor, the undo list, the modified and editable
// flags, and the places the cursor keys lead to. The window is a thin layer that maps
// its keys and mouse to these operations and draws what the document lays out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/document/text_document.h"
#include "text/editor/undo_list.h"

namespace zh {

class LinkContext;

class TextEditor {
 public:
  // The undo list keeps this many actions.
  static constexpr uint16_t kUndoMaximum = 10;
  // The layout is this much narrower than the window.
  static constexpr int16_t kLayoutMargin = 22;
  // Find's answer when the pattern is nowhere.
  static constexpr uint32_t kNotFound = 65535;

  // Neither the measurer, the view nor the context is owned; the view and the context
  // may be null.
  TextEditor(TextMeasurer* measurer, LayoutView* view, int16_t width, int16_t height, LinkContext* context);
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  CTextDocument& Document() { return document_; }
  const CTextDocument& Document() const { return document_; }
  const CTextCursor& Cursor() const { return cursor_; }
  CUndoList& UndoList() { return undo_; }
  const CUndoList& UndoList() const { return undo_; }
  LinkContext* Context() const { return context_; }

  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool CaretAtLineEnd() const { return caretAtLineEnd_; }
  int16_t Width() const { return width_; }
  int16_t Height() const { return height_; }
  // The window's new size; the layout follows its width.
  void Resize(int16_t width, int16_t height);

  // ---- selection ----
  uint32_t SelectionStart() const { return cursor_.Position(); }
  uint32_t SelectionLength() const { return cursor_.Selection(); }
  uint32_t Anchor() const { return cursor_.Anchor(); }
  // The end of the selection that moves, opposite the anchor.
  uint32_t Caret() const;
  bool Select(uint32_t start, uint32_t length, bool anchorAtStart);
  // Collapses the selection at p.
  bool MoveTo(uint32_t p);
  // Moves the caret to p and keeps the anchor.
  bool ExtendTo(uint32_t p);
  void SelectAll();

  // ---- editing ----
  // Types n characters in place of the selection. Refused, nothing changed or recorded,
  // when the text would pass its limit.
  bool InsertTyped(const uint8_t* characters, uint32_t n, bool takeAfter, bool shiftLinks);
  bool InsertTyped(std::string_view text, bool takeAfter = false, bool shiftLinks = true) {
    return InsertTyped(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                       takeAfter, shiftLinks);
  }
  // One typed character, taking the format of the next character at a paragraph's start.
  bool Type(uint8_t c);
  // False when nothing is selected.
  bool DeleteSelection(bool record);
  // The Backspace and Delete keys; each answers whether the text changed.
  bool Backspace();
  bool Delete();
  // A copy of the selection, null without one.
  std::unique_ptr<CTextDocument> Snapshot() const;
  // Replaces the selection by the snapshot. Refused, nothing changed, when the text
  // would pass its limit.
  bool InsertDocument(const CTextDocument& snapshot);

  // ---- formats ----
  void ApplyFormat(const CCharFormat& format);
  // The format the toggles start from: the selection's first character, else the typing
  // format.
  CCharFormat CurrentFormat() const;
  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();
  void Centre();
  // Style 0 to 3 for the selection, or for the text typed next.
  void SetStyle(uint16_t style);

  // ---- undo ----
  bool Undo() { return undo_.Undo(); }
  bool Redo() { return undo_.Redo(); }

  // ---- plain text and stored text ----
  // The selection's plain text, object characters replaced by their links' texts;
  // empty without a selection.
  std::string Copy() const;
  // Copy, then the selection deleted as one recorded action.
  std::string Cut();
  // The position of the pattern after the caret (relative to the caret when goThere is
  // set), else before it (absolute); kNotFound when it is nowhere. goThere moves the
  // caret to the find.
  uint32_t Find(std::string_view pattern, bool goThere, bool ignoreCase);
  // Replaces the whole text by a stored one; the undo list starts empty and the
  // modified flag stays as it was.
  bool SetFormattedText(std::string_view text, std::string_view formatInfo);
  bool GetFormattedText(std::string& text, std::string& formatInfo) const;

  // ---- lines and cursor keys ----
  // The character boundary of the line at or right of x (with `nearest`, the closer
  // boundary); at the line's end before its paragraph break, and caret at line end set.
  uint32_t ColumnAt(size_t line, int32_t x, bool nearest);
  // The line the caret is shown on.
  size_t CaretLine() const;

  // Where each key takes the moving end of the selection. With `extend` (Shift) the
  // anchor stays; the key operations below apply it.
  enum class Key { Left, Right, Home, End, Up, Down, PageUp, PageDown, WordLeft, WordRight, TextStart, TextEnd };
  uint32_t KeyTarget(Key key, bool extend);
  // Moves or extends as the key says.
  void PressKey(Key key, bool extend);

  void Relayout();

 private:
  friend class CUndoList;
  uint32_t LineEnd(size_t line) const;
  uint32_t VerticalTarget(size_t line, bool down, bool belowLast);
  uint32_t PageTarget(size_t from, bool down) const;
  void Toggle(uint32_t field);
  void ChangeSelectionFormat(const CCharFormat* format, int style);

  CTextDocument document_;
  CTextCursor cursor_;
  CUndoList undo_;
  LinkContext* context_;
  int16_t width_;
  int16_t height_;
  bool modified_ = false;
  bool editable_ = true;
  bool caretAtLineEnd_ = false;
};

}  // namespace zh
