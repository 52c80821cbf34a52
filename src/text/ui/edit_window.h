// The window of one formatted text: it scrolls, shows the caret and the selection,
// maps keys and the mouse onto its TextEditor, copies to the clipboard and follows
// links on a click. Editing itself is the editor's; keys the window does not use go
// on to its parent.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/ui/scrollable_window.h"
#include "text/editor/text_editor.h"
#include "text/ui/document_painter.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace zh {

class QtTextMeasurer;
class Timer;

class EditWindow : public ScrollableWindow, public LayoutView {
 public:
  // The autoscroll timer repeats the drag step this often while the mouse is outside.
  static constexpr int kAutoscrollMs = 10;
  // The layout's margin on the right, and the part of it the scroll area leaves.
  static constexpr int kScrollAreaMargin = 21;
  // Up and Down scroll a read-only window this far.
  static constexpr int kReadOnlyLineStep = 16;
  // Link commands of a click and of a click with Ctrl.
  static constexpr int kFollowLink = 154;
  static constexpr int kToggleLink = 155;

  // The measurer is not owned; null measures the real fonts.
  EditWindow(QWidget* parent, QSize size, LinkContext* context, TextMeasurer* measurer = nullptr);
  ~EditWindow() override;

  TextEditor& Editor() { return *editor_; }
  CTextDocument& Document() { return editor_->Document(); }
  bool IsEditable() const { return editor_->IsEditable(); }
  // Every window that shows texts makes its editor read-only: texts are read and their
  // links followed, never typed into. The editable mode (typing, formats, undo) stays
  // built for the editor's own use but no window switches it on.
  void SetEditable(bool editable);
  // The owner's size; the owner then moves and sizes the window.
  void SetSize(int width, int height);

  bool SetFormattedText(std::string_view text, std::string_view formatInfo);
  bool GetFormattedText(std::string& text, std::string& formatInfo) const {
    return editor_->GetFormattedText(text, formatInfo);
  }
  uint32_t Find(std::string_view pattern, bool goThere, bool ignoreCase);
  void Select(uint32_t start, uint32_t length, bool anchorAtStart);
  // Puts the selection's text on the clipboard in Unicode; nothing without a selection.
  void Copy();
  void Relayout();
  // The pictures of the links drawn as bitmaps; by default empty frames.
  void SetLinkPictures(LinkPictures pictures);
  // The selection as it is shown: one rectangle per line, in document pixels.
  std::vector<QRect> SelectionRects();
  // Where the caret is drawn, in document pixels; empty when it is hidden.
  QRect CaretRect();
  bool AutoscrollRunning() const;

  // The clipboard's text of a copy: Windows-1252 to Unicode, line breaks as "\n".
  static QString ClipboardText(std::string_view copied);
  // The Windows-1252 byte of a typed text of one character; false when it has none.
  static bool TypedByte(const QString& text, uint8_t& byte);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // LayoutView.
  void Invalidate(const TextRect& rect) override;
  int32_t Width() const override { return width_ - TextEditor::kLayoutMargin; }

  bool CtrlKey(QKeyEvent* event);
  bool CursorKey(QKeyEvent* event);
  bool EditKey(QKeyEvent* event);
  void TypeCharacter(uint8_t c);
  void DeleteKey();
  void Changed(bool scroll);
  void Press(QMouseEvent* event, bool doubleClick);
  void DragStep();
  void LinkCommand(int code);
  void ScrollLineIntoView(size_t line, bool centre);
  QPoint DocumentPoint(QPoint widgetPoint) const { return widgetPoint - Origin(); }
  void InvertSelection(QPainter& painter);

  std::unique_ptr<QtTextMeasurer> ownMeasurer_;
  std::unique_ptr<TextEditor> editor_;
  std::unique_ptr<Timer> autoscroll_;
  LinkPictures pictures_;
  int width_;
  int height_;
  bool captured_ = false;
  QPoint lastPoint_;
};

}  // namespace zh
