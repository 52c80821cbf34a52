/*
 * Connects a scrolling Qt widget to a TextEditor. Key and mouse events become editor calls, after
 * which Changed() lays the text out again, scrolls if asked and requests a repaint; paintEvent()
 * then draws document, selection and caret from that layout. Layout, selection and caret work in
 * document pixels, mouse events in widget pixels, and Origin() is the offset between them: it is
 * added to paint and subtracted to find what was hit. A read-only window shares these paths but
 * scrolls with the up, down and page keys, hides the caret and follows links on a single click.
 */
#include "text/ui/edit_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <optional>

#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "text/ui/document_painter.h"
#include "text/ui/text_fonts.h"

namespace zh {

namespace {

// Window style of the scrolling base: the origin follows a dragged thumb.
constexpr int kScrollFlags = 1;

struct CursorKeyEntry {
  int qtKey;
  TextEditor::Key key;
};
constexpr std::array<CursorKeyEntry, 8> kCursorKeys{{
    {Qt::Key_Left, TextEditor::Key::Left},
    {Qt::Key_Right, TextEditor::Key::Right},
    {Qt::Key_Home, TextEditor::Key::Home},
    {Qt::Key_End, TextEditor::Key::End},
    {Qt::Key_Up, TextEditor::Key::Up},
    {Qt::Key_Down, TextEditor::Key::Down},
    {Qt::Key_PageUp, TextEditor::Key::PageUp},
    {Qt::Key_PageDown, TextEditor::Key::PageDown},
}};

// Answers nullopt for a key outside the table, which lets CursorKey() pass it on to EditKey(). The
// word and whole-text moves are not in the table because CtrlKey() maps them itself.
std::optional<TextEditor::Key> CursorKeyOf(int qtKey) {
  for (const CursorKeyEntry& e : kCursorKeys)
    if (e.qtKey == qtKey) return e.key;
  return std::nullopt;
}

// Keys that type a control character of their own.
struct TypedKeyEntry {
  int qtKey;
  uint8_t character;
};
// These keys are matched before EditKey() looks at the event's text, since Return and Tab carry
// control characters that its test for values below 32 would turn away.
constexpr std::array<TypedKeyEntry, 4> kTypedKeys{{
    {Qt::Key_Return, kParagraphEnd},
    {Qt::Key_Enter, kParagraphEnd},
    {Qt::Key_Tab, kTab},
    {Qt::Key_Space, ' '},
}};

// Bold, italic and underline toggle, and styles 0 to 3, on Ctrl with these keys; the
// owner hears of them afterwards.
bool StyleKey(TextEditor& editor, int qtKey) {
  switch (qtKey) {
    case Qt::Key_0: case Qt::Key_1: case Qt::Key_2: case Qt::Key_3:
      // The digit keys have consecutive codes, so Key_2 - Key_0 gives style 2.
      editor.SetStyle(static_cast<uint16_t>(qtKey - Qt::Key_0));
      return true;
    case Qt::Key_B: editor.ToggleBold(); return true;
    case Qt::Key_I: editor.ToggleItalic(); return true;
    case Qt::Key_U: editor.ToggleUnderline(); return true;
    case Qt::Key_E: editor.Centre(); return true;
    default: return false;
  }
}

// A TextRect ends one past its last pixel, so the differences are the size: left 10, right 30
// gives a width of 20.
QRect ToQRect(const TextRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }


}  // namespace

// The order matters: the measurer must exist before the editor that uses it, and the editor before
// Relayout(). width_ and height_ are set first because the editor receives this window as its
// LayoutView, whose Width() reads width_. Both are narrowed to int16_t for the editor, so a size
// must stay within 32767.
EditWindow::EditWindow(QWidget* parent, QSize size, LinkContext* context, TextMeasurer* measurer)
    : ScrollableWindow(parent, kScrollFlags), width_(size.width()), height_(size.height()) {
  if (!measurer) {
    ownMeasurer_ = std::make_unique<QtTextMeasurer>();
    measurer = ownMeasurer_.get();
  }
  editor_ = std::make_unique<TextEditor>(measurer, this, static_cast<int16_t>(width_), static_cast<int16_t>(height_),
                                         context);
  autoscroll_ = Timers().MakeTimer([this] { DragStep(); });
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(size);
  Relayout();
}

// Defined here because the header only declares QtTextMeasurer and Timer, and the unique_ptr
// members need the full types to delete them. Members go in reverse order of declaration: the
// timer first, then the editor, then the measurer it points to.
EditWindow::~EditWindow() = default;

void EditWindow::SetLinkPictures(LinkPictures pictures) {
  pictures_ = std::move(pictures);
  // The window's own measurer gets the same callback as the painting, so both ask one source for a
  // link's picture. A measurer supplied by the caller is not told.
  if (ownMeasurer_) ownMeasurer_->SetPictures(pictures_);
}

void EditWindow::SetEditable(bool editable) {
  editor_->SetEditable(editable);
  update();
}

// Only notes the size. The editor learns of it in resizeEvent(), which replaces both values with
// the widget's real ones.
void EditWindow::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

bool EditWindow::SetFormattedText(std::string_view text, std::string_view formatInfo) {
  const bool ok = editor_->SetFormattedText(text, formatInfo);
  Relayout();
  Changed(true);
  return ok;
}

uint32_t EditWindow::Find(std::string_view pattern, bool goThere, bool ignoreCase) {
  const uint32_t caret = editor_->Caret();
  const uint32_t found = editor_->Find(pattern, goThere, ignoreCase);
  if (goThere && found != TextEditor::kNotFound) {
    // Compares the caret after the search with the one before it: a hit further on may be centred,
    // one further back is not.
    const bool after = editor_->Caret() >= caret;
    ScrollLineIntoView(editor_->CaretLine(), after);
    update();
  }
  return found;
}

void EditWindow::Select(uint32_t start, uint32_t length, bool anchorAtStart) {
  editor_->Select(start, length, anchorAtStart);
  update();
}

QString EditWindow::ClipboardText(std::string_view copied) {
  std::string text(copied);
  // Both break characters are replaced while the text is still single bytes, one for one, so a
  // paragraph end and a line break look alike on the clipboard.
  for (char& c : text)
    if (c == kParagraphEnd || c == kLineBreak) c = '\n';
  return QString::fromUtf8(Windows1252ToUtf8(text));
}

bool EditWindow::TypedByte(const QString& text, uint8_t& byte) {
  bool lossy = false;
  const std::string bytes = Utf8ToWindows1252(text.toStdString(), &lossy);
  // Takes exactly one byte without loss: "é" gives 0xE9, while an empty text, two characters or a
  // character outside Windows-1252 leave the output untouched.
  if (lossy || bytes.size() != 1) return false;
  byte = static_cast<uint8_t>(bytes[0]);
  return true;
}

void EditWindow::Copy() {
  const std::string copied = editor_->Copy();
  if (copied.empty()) return;
  QGuiApplication::clipboard()->setText(ClipboardText(copied));
}

void EditWindow::Relayout() {
  editor_->Relayout();
  const int32_t docHeight = Document().Height(Document().EndsWithParagraphBreak());
  // The document is kept at least one pixel taller than the window: with height_ 300 and a text
  // 120 high it becomes 301.
  SetDocumentSize(QSize(std::max(1, width_ - kScrollAreaMargin), std::max(docHeight, height_ + 1)));
}

bool EditWindow::AutoscrollRunning() const { return autoscroll_->IsActive(); }

// ---- layout view

void EditWindow::Invalidate(const TextRect& rect) { InvalidateDocumentRect(ToQRect(rect), false); }

// ---- selection and caret

std::vector<QRect> EditWindow::SelectionRects() {
  std::vector<QRect> rects;
  const uint32_t start = editor_->SelectionStart();
  const uint32_t end = start + editor_->SelectionLength();
  if (start == end) return rects;
  CTextDocument& document = Document();
  const std::vector<CTextLine>& lines = document.Lines();
  uint32_t lineStart = 0;
  // lineStart advances in the loop header, so lines skipped by continue are still counted. For a
  // selection from 5 to 15 over lines of 10 characters, the first line gives columns 5 to 10 and
  // the second 0 to 5.
  for (size_t k = 0; k < lines.size() && lineStart < end; lineStart += lines[k].count, ++k) {
    const CTextLine& line = lines[k];
    const uint32_t lineEnd = lineStart + line.count;
    if (line.beyondLimit || lineEnd <= start) continue;
    const std::vector<int32_t> xs = document.XPositions(k);
    const uint32_t a = std::max(start, lineStart) - lineStart;
    const uint32_t b = std::min(end, lineEnd) - lineStart;
    const int32_t left = xs[std::min<size_t>(a, xs.size() - 1)];
    int32_t right = xs[std::min<size_t>(b, xs.size() - 1)];
    // When the selection goes on past this line, the rectangle reaches at least to the line's end,
    // even if the last character position lies short of it.
    if (end > lineEnd) right = std::max(right, line.x + line.width);
    if (right > left) rects.emplace_back(left, line.y, right - left, line.Height());
  }
  return rects;
}

QRect EditWindow::CaretRect() {
  if (!IsEditable() || editor_->SelectionLength() > 0) return {};
  CTextDocument& document = Document();
  const CCharFormat& typing = editor_->Cursor().Attributes().formatBefore;
  const FontMetricsInfo& typingFont = document.CharWidths(typing.ToFontDescription());
  const int typingHeight = typingFont.ascent + typingFont.descent;
  const int span = width_ - TextEditor::kLayoutMargin;
  // Places a caret that has no character to stand at, by the alignment typing would use: with span
  // 200 and indent 20, centred gives 20 + 90 = 110.
  auto alignedX = [&](int indent) {
    switch (typing.alignment) {
      case kAlignRight: return span;
      case kAlignCentre: return indent + (span - indent) / 2;
      default: return indent;
    }
  };
  const std::vector<CTextLine>& lines = document.Lines();
  if (document.Length() == 0 || lines.empty()) return QRect(alignedX(0), 0, 1, typingHeight);
  const uint32_t caret = editor_->Caret();
  // After a closing paragraph break the caret belongs on a line that the layout does not hold yet,
  // so it is drawn below the last one with that line's height.
  if (caret >= document.Length() && document.EndsWithParagraphBreak() && !editor_->CaretAtLineEnd()) {
    const CTextLine& last = lines.back();
    return QRect(alignedX(typing.indent), last.Bottom() + 1, 1, last.Height());
  }
  const size_t k = editor_->CaretLine();
  const std::vector<int32_t> xs = document.XPositions(k);
  // The inner min stops the unsigned difference from wrapping if the caret lies before the line's
  // start; the outer one keeps the column inside xs.
  const uint32_t column = std::min<uint32_t>(caret - std::min(caret, document.LineStart(k)),
                                             static_cast<uint32_t>(xs.size() - 1));
  return QRect(xs[column], lines[k].y, 1, lines[k].Height());
}

// ---- painting

void EditWindow::InvertSelection(QPainter& painter) {
  painter.save();
  // XOR with white inverts what is already there, black text on white becoming white on black, so
  // this must run after the document is painted. The mode is restored for the caret.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const QRect& r : SelectionRects()) painter.fillRect(r, Qt::white);
  painter.restore();
}

void EditWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect view(QPoint(0, 0), ViewSize());
  painter.setClipRect(view);
  // WA_OpaquePaintEvent stops Qt from clearing the widget, so the whole view has to be filled
  // here.
  painter.fillRect(view, Qt::white);
  painter.translate(Origin());
  PaintDocument(painter, Document(), view.translated(-Origin()), pictures_);
  InvertSelection(painter);
  if (hasFocus()) {
    const QRect caret = CaretRect();
    if (!caret.isEmpty()) painter.fillRect(caret, Qt::black);
  }
}

// ---- keys

void EditWindow::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // With Ctrl down only CtrlKey() is asked. Otherwise cursor keys come first, and EditKey() is
  // reached only in an editable window.
  const bool handled = ctrl ? CtrlKey(event) : (CursorKey(event) || (IsEditable() && EditKey(event)));
  if (!handled) event->ignore();
}

bool EditWindow::CtrlKey(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int key = event->key();
  if (!IsEditable()) {
    if (key != Qt::Key_Home && key != Qt::Key_End) return false;
    // Without lines, size() - 1 wraps to a huge index, which ScrollLineIntoView() rejects.
    ScrollLineIntoView(key == Qt::Key_Home ? 0 : Document().Lines().size() - 1, false);
    return true;
  }
  if (StyleKey(*editor_, key)) {
    Changed(false);
    uint8_t c = 0;
    // AltGr can arrive as Ctrl with Alt, so a printable character that comes with the key is typed
    // as well; the limit of 32 drops the control characters Ctrl produces.
    if ((event->modifiers() & Qt::AltModifier) && TypedByte(event->text(), c) && c >= 32) TypeCharacter(c);
    return false;  // the owner hears of it as well
  }
  switch (key) {
    case Qt::Key_A: editor_->SelectAll(); break;
    case Qt::Key_C: Copy(); return true;
    case Qt::Key_V: return true;
    // Copy() has to come first, as the deletion removes the text it reads.
    case Qt::Key_X: Copy(), editor_->DeleteSelection(true); break;
    case Qt::Key_Z: shift ? editor_->Redo() : editor_->Undo(); break;
    case Qt::Key_Left: editor_->PressKey(TextEditor::Key::WordLeft, shift); break;
    case Qt::Key_Right: editor_->PressKey(TextEditor::Key::WordRight, shift); break;
    case Qt::Key_Home: editor_->PressKey(TextEditor::Key::TextStart, shift); break;
    case Qt::Key_End: editor_->PressKey(TextEditor::Key::TextEnd, shift); break;
    default: return false;
  }
  Changed(true);
  return true;
}

bool EditWindow::CursorKey(QKeyEvent* event) {
  const std::optional<TextEditor::Key> key = CursorKeyOf(event->key());
  if (!key) return false;
  if (!IsEditable()) {
    const int page = ViewSize().height();
    switch (*key) {
      // A positive amount moves the view towards the start of the text, a negative one towards its
      // end.
      case TextEditor::Key::PageUp: ScrollBy(0, page); return true;
      case TextEditor::Key::PageDown: ScrollBy(0, -page); return true;
      case TextEditor::Key::Up: ScrollBy(0, kReadOnlyLineStep); return true;
      case TextEditor::Key::Down: ScrollBy(0, -kReadOnlyLineStep); return true;
      default: break;
    }
  }
  editor_->PressKey(*key, IsEditable() && (event->modifiers() & Qt::ShiftModifier));
  Changed(true);
  return true;
}

bool EditWindow::EditKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool alt = mods & Qt::AltModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Insert:
      return false;
    case Qt::Key_Backspace:
      alt ? editor_->Undo() : editor_->Backspace();
      Changed(true);
      return true;
    case Qt::Key_Delete:
      if (mods & Qt::ShiftModifier) Copy(), editor_->DeleteSelection(true);
      else editor_->Delete();
      Changed(true);
      return true;
    default:
      break;
  }
  for (const TypedKeyEntry& e : kTypedKeys)
    if (e.qtKey == event->key()) {
      // With Alt nothing is typed, yet the key still counts as handled and does not reach the
      // parent.
      if (!alt) TypeCharacter(e.character);
      return true;
    }
  if (alt || event->text().isEmpty() || event->text()[0].unicode() < 32) return false;
  uint8_t c = 0;
  if (!TypedByte(event->text(), c)) {
    Beep();
    return true;
  }
  TypeCharacter(c);
  return true;
}

void EditWindow::TypeCharacter(uint8_t c) {
  editor_->Type(c);
  Changed(true);
}

// Qt asks this on Tab before keyPressEvent(); false means the focus did not move, so the key goes
// on to EditKey().
bool EditWindow::focusNextPrevChild(bool next) {
  // Tab is typed in an editable text.
  return IsEditable() ? false : ScrollableWindow::focusNextPrevChild(next);
}

void EditWindow::Changed(bool scroll) {
  // Must come first: the scrolling below reads line positions from the new layout.
  Relayout();
  if (scroll && !Document().Lines().empty()) ScrollLineIntoView(editor_->CaretLine(), false);
  update();
}

// Scrolls only when the line is not fully in view. With top 100, height 200 and a line ending at
// 320, the new top is 120 and ScrollBy() gets -20. `centre` matters only for a line below the
// view; one above it is put at the top.
void EditWindow::ScrollLineIntoView(size_t k, bool centre) {
  const std::vector<CTextLine>& lines = Document().Lines();
  if (k >= lines.size()) return;
  const CTextLine& line = lines[k];
  const int top = -Origin().y();
  const int height = ViewSize().height();
  int newTop = top;
  if (line.y < top) newTop = line.y;
  else if (line.Bottom() > top + height)
    newTop = centre ? line.y + line.Height() / 2 - height / 2 : line.Bottom() - height;
  if (newTop != top) ScrollBy(0, top - newTop);
}

// ---- mouse

void EditWindow::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void EditWindow::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void EditWindow::Press(QMouseEvent* event, bool doubleClick) {
  setFocus();
  if (event->button() == Qt::RightButton || Document().Length() == 0) {
    event->ignore();
    return;
  }
  captured_ = true;
  lastPoint_ = event->position().toPoint();
  // With Shift the press extends the selection to the point instead of moving the caret, and no
  // link is followed.
  if (event->modifiers() & Qt::ShiftModifier) {
    DragStep();
    return;
  }
  CTextDocument& document = Document();
  const QPoint p = DocumentPoint(lastPoint_);
  bool outside = false;
  const int line = std::max(0, document.LineAtPoint(p.x(), p.y(), &outside));
  const std::vector<CTextLine>& lines = document.Lines();
  // lines.back() is reached only if line + 1 equals the size, so the list cannot be empty there.
  const bool belowLast = static_cast<size_t>(line) + 1 == lines.size() && p.y() >= lines.back().Bottom();
  if (belowLast && document.EndsWithParagraphBreak()) {
    editor_->MoveTo(document.Length());
  } else {
    const uint32_t column = editor_->ColumnAt(static_cast<size_t>(line), p.x(), doubleClick && IsEditable());
    editor_->MoveTo(document.LineStart(static_cast<size_t>(line)) + column);
  }
  update();
  // Relies on MoveTo() above, because LinkCommand() looks for the link at the caret.
  if (doubleClick || !IsEditable())
    LinkCommand(event->modifiers() & Qt::ControlModifier ? kToggleLink : kFollowLink);
}

void EditWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !IsEditable() || !captured_) return;
  lastPoint_ = event->position().toPoint();
  DragStep();
}

void EditWindow::mouseReleaseEvent(QMouseEvent*) {
  autoscroll_->Stop();
  captured_ = false;
  update();
}

// Runs on mouse moves and again from the timer, which reuses lastPoint_ while the mouse rests
// outside. The further out, the faster it scrolls: with height 200, y 204 scrolls by -5 and y -8
// by 8. Scrolling comes before DocumentPoint(), so the selection extends to the text now under the
// point.
void EditWindow::DragStep() {
  const int height = ViewSize().height();
  const int y = lastPoint_.y();
  if (y >= height || y < 0) {
    if (captured_ && !autoscroll_->IsActive()) autoscroll_->StartPeriodic(kAutoscrollMs);
    ScrollBy(0, y < 0 ? -y : -(y - height + 1));
  } else {
    autoscroll_->Stop();
  }
  CTextDocument& document = Document();
  const QPoint p = DocumentPoint(lastPoint_);
  const int line = std::max(0, document.LineAtPoint(p.x(), p.y()));
  const uint32_t column = editor_->ColumnAt(static_cast<size_t>(line), p.x(), true);
  editor_->ExtendTo(document.LineStart(static_cast<size_t>(line)) + column);
  update();
}

void EditWindow::LinkCommand(int code) {
  AHyperLink* link = Document().Links().Find(editor_->Caret());
  if (!link) return;
  if (code == kToggleLink) {
    if (IsEditable() && link->Toggle()) {
      // Toggle() is called on the link and not through the editor, so the text is marked as
      // modified here.
      editor_->SetModified(true);
      Changed(false);
    }
    return;
  }
  link->SetPoint(static_cast<int16_t>(lastPoint_.x()), static_cast<int16_t>(lastPoint_.y()));
  // Following may replace this window's text, and the link with it.
  link->Follow();
  update();
}

// ---- size and focus

void EditWindow::resizeEvent(QResizeEvent* event) {
  ScrollableWindow::resizeEvent(event);
  width_ = width();
  height_ = height();
  // The editor needs the new size before Relayout() computes lines and document height from it.
  editor_->Resize(static_cast<int16_t>(width_), static_cast<int16_t>(height_));
  Relayout();
  update();
}

void EditWindow::focusInEvent(QFocusEvent* event) {
  ScrollableWindow::focusInEvent(event);
  update();
}

}  // namespace zh
