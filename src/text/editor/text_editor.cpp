/*
 * Turns typed characters, keys and edit commands into changes of one document and one cursor.
 * Typing, deletion and a format change of a selection record undo first, then change the document,
 * break its marked lines again and set the modified flag. A key goes from PressKey through
 * KeyTarget, which only computes a position, to MoveTo or ExtendTo. The position alone cannot tell
 * the end of a wrapped line from the start of the next, so caretAtLineEnd_ carries that choice
 * from one key to the next.
 */
#include "text/editor/text_editor.h"

#include <algorithm>
#include <array>

#include "core/toolbox/code_pages.h"
#include "text/links/link_context.h"

namespace zh {

namespace {

// The lower-case letter of a code point of the display set, or the code point itself.
char32_t LowerLetter(char32_t u) {
  if (u >= U'A' && u <= U'Z') return u + 32;
  // Upper and lower case lie 32 apart here too, as in 0xC4 and 0xE4; 0xD7 is the multiplication
  // sign and has no case.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  switch (u) {
    case 0x160: return 0x161;  // S caron
    case 0x152: return 0x153;  // OE
    case 0x17D: return 0x17E;  // Z caron
    case 0x178: return 0xFF;   // Y diaeresis
    default: return u;
  }
}

// Byte to byte: the letters of ASCII and of the display code page to lower case.
std::array<uint8_t, 256> MakeCaseFold() {
  std::array<uint8_t, 256> fold{};
  for (int b = 0; b < 256; ++b) {
    fold[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    const char32_t u = kDisplayToUnicode[static_cast<size_t>(b)];
    const char32_t lower = LowerLetter(u);
    uint8_t byte = 0;
    // A letter whose lower case has no byte in the display code page keeps its own byte.
    if (lower != u && UnicodeToDisplayByte(lower, byte)) fold[static_cast<size_t>(b)] = byte;
  }
  return fold;
}

// Replaces byte for byte, so an offset found in the folded text is also a position in the
// document.
void FoldCase(std::string& s) {
  static const std::array<uint8_t, 256> fold = MakeCaseFold();
  for (char& c : s) c = static_cast<char>(fold[static_cast<uint8_t>(c)]);
}

bool IsBreak(uint8_t c) { return c == kParagraphEnd || c == kLineBreak; }

}  // namespace

// The cursor is bound to document_, which therefore has to be constructed before it. The lines get
// kLayoutMargin less than the full width.
TextEditor::TextEditor(TextMeasurer* measurer, LayoutView* view, int16_t width, int16_t height,
                       LinkContext* context)
    : document_(measurer, view, static_cast<int16_t>(width - kLayoutMargin)),
      cursor_(document_),
      undo_(kUndoMaximum, *this),
      context_(context),
      width_(width),
      height_(height) {}

void TextEditor::Resize(int16_t width, int16_t height) {
  width_ = width;
  height_ = height;
  document_.SetLayoutWidth(static_cast<int16_t>(width - kLayoutMargin - 1));
  if (document_.Length() > 0) Relayout();
}

void TextEditor::Relayout() { document_.Relayout(); }

// ---- selection ----

uint32_t TextEditor::Caret() const {
  const uint32_t start = cursor_.Position();
  const uint32_t end = start + cursor_.Selection();
  return cursor_.Anchor() == start ? end : start;
}

// MoveTo and ExtendTo both end here. A refused range answers false before the cursor's parts are
// set again.
bool TextEditor::Select(uint32_t start, uint32_t length, bool anchorAtStart) {
  if (!cursor_.SetSelection(start, length, anchorAtStart)) return false;
  cursor_.Refresh();
  return true;
}

bool TextEditor::MoveTo(uint32_t p) { return Select(p, 0, true); }

// Keeps the anchor and moves the other end, clamped to the text. With anchor 5, a target of 9
// selects 5 to 9 anchored at its start, and a target of 2 selects 2 to 5 anchored at its end.
bool TextEditor::ExtendTo(uint32_t p) {
  const uint32_t anchor = cursor_.Anchor();
  p = std::min(p, document_.Length());
  if (p >= anchor) return Select(anchor, p - anchor, true);
  return Select(p, anchor - p, false);
}

void TextEditor::SelectAll() {
  // Puts the anchor at 0, from where ExtendTo then selects.
  MoveTo(0);
  ExtendTo(document_.Length());
}

// ---- editing ----

bool TextEditor::InsertTyped(const uint8_t* characters, uint32_t n, bool takeAfter, bool shiftLinks) {
  if (n == 0) return false;
  const uint32_t selection = cursor_.Selection();
  // Tested before anything is recorded or deleted, so that a refusal loses nothing.
  if (uint64_t{document_.Length()} - selection + n > CTextDocument::kMaxLength) return false;
  // Recorded while the selection to be replaced is still in the document.
  undo_.RecordInsert(n);
  if (selection > 0) {
    document_.DeleteAt(cursor_, selection);
    cursor_.Refresh();
  }
  const uint32_t p = cursor_.Position();
  if (!document_.InsertAt(cursor_, characters, n, takeAfter, shiftLinks)) return false;
  // With p 4 and three characters inserted, the caret goes to 7.
  cursor_.SetPosition(p + n);
  caretAtLineEnd_ = false;
  Relayout();
  cursor_.Refresh();
  modified_ = true;
  return true;
}

bool TextEditor::Type(uint8_t c) {
  const uint32_t p = cursor_.Position();
  // Directly behind a break the character before belongs to the previous line, so the insertion is
  // asked to take after instead; at position 0 there is no byte before to look at.
  const bool takeAfter = p > 0 && IsBreak(document_.Text().Bytes()[p - 1]);
  return InsertTyped(&c, 1, takeAfter, true);
}

// With record false the text goes without an undo entry; the modified flag is set either way.
bool TextEditor::DeleteSelection(bool record) {
  const uint32_t selection = cursor_.Selection();
  if (selection == 0) return false;
  if (record) undo_.RecordDelete();
  document_.DeleteAt(cursor_, selection);
  cursor_.Refresh();
  caretAtLineEnd_ = false;
  modified_ = true;
  Relayout();
  return true;
}

bool TextEditor::Backspace() {
  if (cursor_.Selection() == 0) {
    const uint32_t p = cursor_.Position();
    if (p == 0) return false;
    // Selecting the character before the caret lets a plain backspace share the recording and
    // relayout of a selection's deletion.
    Select(p - 1, 1, true);
  }
  return DeleteSelection(true);
}

bool TextEditor::Delete() {
  if (document_.Length() == 0) return false;
  if (cursor_.Selection() == 0) {
    const uint32_t p = cursor_.Position();
    if (p >= document_.Length()) return false;
    Select(p, 1, true);
  }
  return DeleteSelection(true);
}

// Answers null both for an empty selection and for a failed copy, so callers have to test the
// result. The capacity asked for is exactly the selection's length.
std::unique_ptr<CTextDocument> TextEditor::Snapshot() const {
  const uint32_t selection = cursor_.Selection();
  if (selection == 0) return nullptr;
  auto snapshot = std::make_unique<CTextDocument>(selection);
  if (!document_.CopyRange(*snapshot, cursor_.Position(), selection)) return nullptr;
  return snapshot;
}

// Makes no undo record itself. The length test counts the selection as already gone, because the
// snapshot replaces it.
bool TextEditor::InsertDocument(const CTextDocument& snapshot) {
  const uint32_t n = snapshot.Length();
  const uint32_t selection = cursor_.Selection();
  const uint32_t p = cursor_.Position();
  if (uint64_t{document_.Length()} - selection + n > CTextDocument::kMaxLength) return false;
  // Copied before the deletion, as it is the only source for putting the selection back if the
  // insertion fails; it is null when nothing was selected.
  std::unique_ptr<CTextDocument> replaced = Snapshot();
  if (selection > 0) document_.DeleteAt(cursor_, selection);
  if (!document_.InsertDocument(snapshot, cursor_, context_)) {
    // Puts the selection back as it was.
    cursor_.SetPosition(p);
    if (replaced) document_.InsertDocument(*replaced, cursor_, context_);
    cursor_.SetSelection(p, selection, true);
    cursor_.Refresh();
    Relayout();
    return false;
  }
  cursor_.SetPosition(p + n);
  cursor_.Refresh();
  caretAtLineEnd_ = false;
  Relayout();
  modified_ = true;
  return true;
}

// ---- formats ----

void TextEditor::ChangeSelectionFormat(const CCharFormat* format, int style) {
  const bool selected = cursor_.Selection() > 0;
  if (selected) undo_.RecordAttributeChange();
  if (format) document_.ApplyFormat(cursor_, *format);
  else document_.SetStyle(cursor_, static_cast<uint16_t>(style));
  if (!selected) return;
  Relayout();
  modified_ = true;
}

void TextEditor::ApplyFormat(const CCharFormat& format) { ChangeSelectionFormat(&format, 0); }

// A style change of a selection is recorded like a format change, so that undoing
// the actions before it brings back whole earlier states.
void TextEditor::SetStyle(uint16_t style) { ChangeSelectionFormat(nullptr, style); }

CCharFormat TextEditor::CurrentFormat() const {
  // Assigned, not copy-constructed: every field is kept, present or not.
  CCharFormat f;
  // A selection answers with the format at its start, however mixed the rest is, so Toggle takes
  // its direction from there.
  if (cursor_.Selection() > 0) f = document_.Attributes().FormatAtClamped(cursor_.Position(), true);
  else f = cursor_.Attributes().formatBefore;
  return f;
}

void TextEditor::Toggle(uint32_t field) {
  const CCharFormat current = CurrentFormat();
  // Only the toggled field is set in the change, leaving the others out of what is applied.
  CCharFormat change;
  switch (field) {
    case kBold: change.SetBold(current.bold ? 0 : 1); break;
    case kItalic: change.SetItalic(current.italic ? 0 : 1); break;
    default: change.SetUnderline(current.underline ? 0 : 1); break;
  }
  ApplyFormat(change);
}

void TextEditor::ToggleBold() { Toggle(kBold); }
void TextEditor::ToggleItalic() { Toggle(kItalic); }
void TextEditor::ToggleUnderline() { Toggle(kUnderline); }

void TextEditor::Centre() {
  CCharFormat change;
  change.SetAlignment(kAlignCentre);
  ApplyFormat(change);
}

// ---- plain text and stored text ----

std::string TextEditor::Copy() const {
  const std::unique_ptr<CTextDocument> snapshot = Snapshot();
  if (!snapshot) return {};
  const std::string& texts = snapshot->LinkTexts();
  const uint8_t* bytes = snapshot->Text().Bytes();
  std::string plain;
  plain.reserve(snapshot->Length());
  // Runs on through the link texts from mark to mark and is never reset.
  size_t next = 0;
  for (uint32_t i = 0; i < snapshot->Length(); ++i) {
    if (bytes[i] != kObjectMark) {
      plain += static_cast<char>(bytes[i]);
      continue;
    }
    // The next link text up to its '#'; a '/' keeps the character after it.
    while (next < texts.size() && texts[next] != '#') {
      // Skips the '/' so that the character behind it is copied even if it is '#': "a/#b#" yields
      // "a#b".
      if (texts[next] == '/' && next + 1 < texts.size()) ++next;
      plain += texts[next++];
    }
    // Steps over the closing '#', so that the next mark starts with its own text. Once the texts
    // are used up, further marks add nothing.
    if (next < texts.size()) ++next;
  }
  return plain;
}

std::string TextEditor::Cut() {
  if (cursor_.Selection() == 0) return {};
  // Copied first, since the deletion removes the selection that Copy reads.
  std::string plain = Copy();
  DeleteSelection(true);
  return plain;
}

// Searches from the caret to the end, then the part before the caret. A hit in the first search is
// answered as a position without goThere and as a distance from the old caret with it: caret 10
// and a hit at 14 give 14 or 4. A hit in the second search is answered as a position in both
// cases.
uint32_t TextEditor::Find(std::string_view pattern, bool goThere, bool ignoreCase) {
  if (pattern.empty()) return kNotFound;
  std::string text = document_.GetText();
  std::string wanted(pattern);
  if (ignoreCase) {
    FoldCase(text);
    FoldCase(wanted);
  }
  // Kept in a local because MoveTo changes the caret before the distance is taken.
  const uint32_t caret = std::min(Caret(), document_.Length());
  size_t found = text.find(wanted, caret);
  if (found != std::string::npos) {
    const auto at = static_cast<uint32_t>(found);
    if (!goThere) return at;
    MoveTo(at);
    return at - caret;
  }
  found = std::string_view(text).substr(0, caret).find(wanted);
  if (found == std::string::npos) return kNotFound;
  const auto at = static_cast<uint32_t>(found);
  if (goThere) MoveTo(at);
  return at;
}

bool TextEditor::SetFormattedText(std::string_view text, std::string_view formatInfo) {
  const bool wasModified = modified_;
  // The old text's media files stay: its links are not reported removed.
  if (context_) context_->SetCollecting(false);
  if (document_.Length() > 0) {
    SelectAll();
    DeleteSelection(true);
  }
  // DeleteSelection has set the flag, but loading a text does not count as a modification.
  modified_ = wasModified;
  if (context_) context_->SetCollecting(true);
  // Has to follow the deletion, which makes a record of its own; entries for the old text would
  // not fit the new one.
  undo_.Clear();
  bool ok = true;
  // An empty text is a success and leaves the document empty.
  if (!text.empty()) {
    MoveTo(0);
    ok = document_.SetFormattedText(text, formatInfo, cursor_, context_);
    Relayout();
  }
  MoveTo(0);
  caretAtLineEnd_ = false;
  return ok;
}

bool TextEditor::GetFormattedText(std::string& text, std::string& formatInfo) const {
  return document_.GetFormattedText(text, formatInfo);
}

// ---- lines and cursor keys ----

uint32_t TextEditor::ColumnAt(size_t line, int32_t x, bool nearest) {
  const std::vector<CTextLine>& lines = document_.Lines();
  if (line >= lines.size()) return 0;
  const std::vector<int32_t> xs = document_.XPositions(line);
  const uint32_t count = lines[line].count;
  if (xs.empty()) return 0;
  // Keeps the column within both the line and the measured positions, so xs[column] stays valid
  // below.
  const uint32_t limit = std::min<uint32_t>(count, static_cast<uint32_t>(xs.size() - 1));
  uint32_t column = 0;
  while (column < limit && xs[column] < x) ++column;
  // With boundaries 0, 10 and 20, x 14 first stops at column 2 and steps back to 1, as 4 is less
  // than 6. At x 15 the distances are equal and column 2 stays.
  if (nearest && column > 0 && xs[column] >= x && x - xs[column - 1] < xs[column] - x) --column;
  if (column == count && count > 0) {
    // Behind the last character the position equals the start of the next line; the flag makes
    // CaretLine keep the caret on this one.
    caretAtLineEnd_ = true;
    const uint32_t end = document_.LineStart(line) + count;
    // The caret stands before a break, not behind it, where the next line begins.
    if (IsBreak(document_.Text().Bytes()[end - 1])) --column;
  }
  return column;
}

// LineAt gives a line boundary to the next line; the flag moves the caret back to the line it
// ends.
size_t TextEditor::CaretLine() const {
  uint32_t offset = 0;
  const size_t k = document_.LineAt(Caret(), &offset);
  if (caretAtLineEnd_ && offset == 0 && k > 0) return k - 1;
  return k;
}

// With start 10 and count 6 the end is 15 if the last character is a break, and 16 on a wrapped
// line.
uint32_t TextEditor::LineEnd(size_t line) const {
  const std::vector<CTextLine>& lines = document_.Lines();
  if (line >= lines.size()) return document_.Length();
  const uint32_t end = std::min(document_.LineStart(line) + lines[line].count, document_.Length());
  if (end > 0 && lines[line].count > 0 && IsBreak(document_.Text().Bytes()[end - 1])) return end - 1;
  return end;
}

// Goes one line up or down and keeps the caret's pixel x rather than its column, since characters
// differ in width.
uint32_t TextEditor::VerticalTarget(size_t line, bool down, bool belowLast) {
  const std::vector<CTextLine>& lines = document_.Lines();
  const uint32_t caret = Caret();
  const uint32_t length = document_.Length();
  if (lines.empty() || length == 0) return caret;
  if (belowLast) {
    if (down) return caret;
    const size_t last = lines.size() - 1;
    // From the empty line below the text, up leads to the start of the last line, whose x is the
    // one passed.
    return document_.LineStart(last) + ColumnAt(last, lines[last].x, true);
  }
  // Below the last line there is a place to go only after a final paragraph break.
  if (down && line + 1 >= lines.size()) return document_.EndsWithParagraphBreak() ? length : caret;
  if (!down && line == 0) return caret;
  const std::vector<int32_t> xs = document_.XPositions(line);
  if (xs.empty()) return caret;
  const uint32_t start = document_.LineStart(line);
  // The inner minimum keeps the unsigned difference from wrapping if the caret lies before the
  // line's start.
  const uint32_t column = std::min<uint32_t>(caret - std::min(caret, start), static_cast<uint32_t>(xs.size() - 1));
  const size_t target = down ? line + 1 : line - 1;
  return document_.LineStart(target) + ColumnAt(target, xs[column], true);
}

uint32_t TextEditor::PageTarget(size_t from, bool down) const {
  const std::vector<CTextLine>& lines = document_.Lines();
  if (lines.empty()) return 0;
  size_t k = std::min(from, lines.size() - 1);
  int32_t covered = 0;
  for (;;) {
    const size_t next = down ? k + 1 : k - 1;
    if (down ? next >= lines.size() : k == 0) break;
    if (lines[next].beyondLimit) break;
    const int32_t h = lines[next].Height() + 1;
    if (covered + h >= height_) break;
    covered += h;
    k = next;
  }
  return document_.LineStart(k);
}

uint32_t TextEditor::KeyTarget(Key key, bool extend) {
  const uint32_t length = document_.Length();
  const uint32_t caret = Caret();
  const uint32_t start = cursor_.Position();
  const uint32_t end = start + cursor_.Selection();
  // The caret's line is the one it is shown on before the key; after a final paragraph
  // break it stands on the empty line below the last.
  const size_t line = CaretLine();
  const bool belowLast = caret == length && document_.EndsWithParagraphBreak() && !caretAtLineEnd_;
  // Cleared only now, as CaretLine and belowLast depend on the old value. End sets it again, and
  // so can ColumnAt on a vertical move.
  caretAtLineEnd_ = false;
  switch (key) {
    case Key::Left:
      if (extend) return caret > 0 ? caret - 1 : caret;
      if (caret == 0) return caret;
      // An unextended move steps off the selection's edge: from 5 to 8, Left goes to 4 and Right
      // to 9.
      return cursor_.Selection() > 0 ? (start > 0 ? start - 1 : 0) : caret - 1;
    case Key::Right:
      if (!extend && cursor_.Selection() > 0) return std::min(end + 1, length);
      return std::min(caret + 1, length);
    case Key::Home:
      return document_.LineStart(line);
    case Key::End:
      // On a wrapped line the end is also the next line's start; the flag keeps the caret on this
      // line.
      caretAtLineEnd_ = true;
      return LineEnd(line);
    case Key::Up:
    case Key::Down:
      return VerticalTarget(line, key == Key::Down, belowLast);
    case Key::PageUp:
      return PageTarget(line, false);
    case Key::PageDown:
      return PageTarget(extend ? document_.LineAt(end) : line, true);
    case Key::WordLeft:
      return document_.Text().FindWordBoundary(caret, true);
    case Key::WordRight:
      return document_.Text().FindWordBoundary(caret, false);
    case Key::TextStart:
      return 0;
    case Key::TextEnd:
      return length;
  }
  return caret;
}

void TextEditor::PressKey(Key key, bool extend) {
  // At the start of the text Left does nothing, so a selection whose caret is at 0 stays.
  if (key == Key::Left && !extend && Caret() == 0) return;
  const uint32_t target = KeyTarget(key, extend);
  // Neither call touches caretAtLineEnd_, so what KeyTarget set still holds after the move.
  if (extend) ExtendTo(target);
  else MoveTo(target);
}

}  // namespace zh
