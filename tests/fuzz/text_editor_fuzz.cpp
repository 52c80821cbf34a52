// Random operation sequences on a text editor: typing, selections, deletions, cuts,
// formats, styles, undo and redo, cursor keys, finds, pasted pieces with links and
// reloads. After every operation the characters, attributes, lines, links, cursor and
// undo list must stay in step.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "text/document/text_document.h"
#include "text/editor/text_editor.h"
#include "text/links/plain_links.h"

namespace {

// Hands out the input byte by byte. Past the end Byte gives 0, so an operation that runs out of
// operands still completes; callers pass it by reference because they share the one read position.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // A place in a text of `length` characters.
  uint32_t Place(uint32_t length) { return static_cast<uint32_t>(Byte() * 256u + Byte()) % (length + 1); }
};

void Check(const zh::TextEditor& editor) {
  const zh::CTextDocument& doc = editor.Document();
  const uint32_t length = doc.Length();
  if (doc.Attributes().Count() != length) std::abort();
  uint32_t total = 0;
  for (size_t k = 0; k < doc.Lines().size(); ++k) {
    const zh::CTextLine& line = doc.Lines()[k];
    total += line.count;
    // Lines flagged beyondLimit are exempt from the placement rule, but their characters still
    // count towards the total.
    if (k > 0 && !line.beyondLimit && line.y != doc.Lines()[k - 1].Bottom() + 1) std::abort();
  }
  if (total != length) std::abort();
  uint32_t previous = 0;
  for (const auto& node : doc.Links().Nodes()) {
    // Link positions count from 1: position 1 belongs to byte 0 of the text. The range is tested
    // before the lookup below subtracts 1. Two links at an equal position pass; only a step
    // backwards aborts.
    if (node.position < 1 || node.position > length || node.position < previous) std::abort();
    if (doc.Text().Bytes()[node.position - 1] != zh::kObjectMark) std::abort();
    previous = node.position;
  }
  if (editor.SelectionStart() + editor.SelectionLength() > length || editor.Caret() > length) std::abort();
  // The anchor must be one end of the selection; with nothing selected both ends coincide, so it
  // has to equal the start.
  if (editor.Anchor() != editor.SelectionStart() &&
      editor.Anchor() != editor.SelectionStart() + editor.SelectionLength())
    std::abort();
  if (editor.UndoList().Count() > zh::TextEditor::kUndoMaximum) std::abort();
}

// A piece with a link in it, as the clipboard holds it.
std::unique_ptr<zh::CTextDocument> LinkPiece(Input& in) {
  zh::CTextDocument source{std::string_view("a b")};
  zh::CTextCursor at(source, 1);
  if (in.Byte() % 2) {
    source.InsertLink(at, std::make_unique<zh::CInternalTextLink>(nullptr, "x/#y"));
  } else {
    auto line = std::make_unique<zh::CLineLink>(nullptr);
    line->thickness = static_cast<uint16_t>(1 + in.Byte() % 4);
    line->SetState(zh::kLinkUsable);
    source.InsertLink(at, std::move(line));
  }
  auto piece = std::make_unique<zh::CTextDocument>(source.Length());
  // The length is read again after the link went in, so the range takes in whatever the insertion
  // added.
  source.CopyRange(*piece, 0, source.Length());
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const auto width = static_cast<int16_t>(40 + in.Byte());
  // The editor receives pointers to the measurer and the view, so both are declared before it and
  // outlive it.
  zh::FixedWidthMeasurer measurer(7);
  zh::NullLayoutView view(width);
  zh::TextEditor editor(&measurer, &view, width, static_cast<int16_t>(20 + in.Byte()), nullptr);
  {
    std::string text;
    for (uint8_t n = in.Byte() % 64; n > 0; --n) text += static_cast<char>(in.Byte());
    const zh::CTextDocument start{std::string_view(text)};
    std::string stored, info;
    // The starting text of up to 63 characters goes through a document's formatted form; if that
    // cannot be made, the editor stays as constructed.
    if (start.GetFormattedText(stored, info)) editor.SetFormattedText(stored, info);
  }
  Check(editor);
  // The cap of 400 steps bounds the time a long input can take.
  for (int step = 0; in.More() && step < 400; ++step) {
    // Read anew at each step, because the previous operation may have changed the text.
    const uint32_t length = editor.Document().Length();
    switch (in.Byte() % 18) {
      case 0: editor.Type(in.Byte()); break;
      case 1: {
        std::string text;
        for (uint8_t n = in.Byte() % 5; n > 0; --n) text += static_cast<char>(in.Byte());
        editor.InsertTyped(text, in.Byte() % 2, true);
        break;
      }
      case 2: {
        const uint32_t start = in.Place(length);
        // The length is drawn from what remains after start, so the selection cannot pass the end:
        // with 10 characters and start 7 it is 0 to 3.
        editor.Select(start, in.Place(length - start), in.Byte() % 2);
        break;
      }
      case 3: editor.MoveTo(in.Place(length)); break;
      case 4: editor.Delete(); break;
      case 5: editor.Backspace(); break;
      case 6: editor.Cut(); break;
      case 7:
        switch (in.Byte() % 4) {
          case 0: editor.ToggleBold(); break;
          case 1: editor.ToggleItalic(); break;
          case 2: editor.ToggleUnderline(); break;
          default: editor.Centre(); break;
        }
        break;
      case 8: editor.SetStyle(in.Byte() % 5); break;
      case 9: editor.Undo(); break;
      case 10: editor.Redo(); break;
      case 11: {
        const uint8_t key = in.Byte();
        // One byte gives both the key and the flag: 0x80 is 128, so key 8 with the flag set.
        editor.PressKey(static_cast<zh::TextEditor::Key>(key % 12), key & 0x80);
        break;
      }
      case 12: {
        std::string pattern;
        for (uint8_t n = in.Byte() % 4; n > 0; --n) pattern += static_cast<char>(in.Byte());
        const uint32_t found = editor.Find(pattern, in.Byte() % 2, in.Byte() % 2);
        if (found != zh::TextEditor::kNotFound && found > length) std::abort();
        break;
      }
      // The temporary piece lives until the end of this statement, so the reference stays valid
      // throughout the call.
      case 13: editor.InsertDocument(*LinkPiece(in)); break;
      case 14: {
        zh::CCharFormat format;
        format.SetSize(0, static_cast<int16_t>(6 + in.Byte() % 40));
        if (in.Byte() % 2) format.SetTabs({static_cast<int16_t>(in.Byte()), 200});
        if (in.Byte() % 2) format.SetIndent(static_cast<int16_t>(in.Byte() % 60));
        editor.ApplyFormat(format);
        break;
      }
      case 15: {
        std::string text, info;
        if (editor.GetFormattedText(text, info)) {
          editor.SetFormattedText(text, info);
          // Reloading the editor's own output must give the same text and leave the undo list
          // empty.
          if (editor.Document().GetText() != text || editor.UndoList().Count() != 0) std::abort();
        }
        break;
      }
      case 16: editor.Resize(static_cast<int16_t>(30 + in.Byte()), static_cast<int16_t>(10 + in.Byte())); break;
      default: {
        // The line may be one past the last, and x runs from -20 to 490, so places outside the
        // text are tried as well; the column is checked only where the line exists.
        const size_t line = in.Byte() % (editor.Document().Lines().size() + 1);
        const uint32_t column = editor.ColumnAt(line, in.Byte() * 2 - 20, in.Byte() % 2);
        if (line < editor.Document().Lines().size() && column > editor.Document().Lines()[line].count) std::abort();
        break;
      }
    }
    Check(editor);
    // Copy runs after the check, so anything it disturbed shows up in the next step's Check.
    editor.Copy();
  }
  return 0;
}
