/*
 * Shows a note in a frameless popup: the constructor inserts it into a document of its own, lays
 * that out to find the size and places the window, and painting draws the result.
 */
#include "text/ui/hint_text_window.h"

#include <QPainter>

#include "text/ui/document_painter.h"

namespace zh {

HintTextWindow::HintTextWindow(QWidget* parent, const CTextDocument& note, QPoint screenPoint, QSize screen)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // The window deletes itself when closed, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  document_ = std::make_unique<CTextDocument>(&measurer_, nullptr, kNoteStartWidth, kNoteStartHeight);
  CTextCursor cursor(*document_);
  document_->InsertDocument(note, cursor, nullptr);
  const int32_t height = NoteHeight([this](int32_t width, int32_t) {
    document_->SetLayoutWidth(static_cast<int16_t>(width));
    document_->Relayout();
    return document_->Height(document_->EndsWithParagraphBreak());
  });
  // MaxRight() is read after NoteHeight(), whose callback does the layout.
  geometry_ = PlaceNote(screenPoint.x(), screenPoint.y(), document_->MaxRight(), height, screen.width(),
                        screen.height());
  setGeometry(geometry_.x, geometry_.y, geometry_.width, geometry_.height);
}

void HintTextWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 225));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.translate(kTextLeft, kTextTop);
  // Without a picture callback, DrawRun() draws bitmap links as empty frames.
  PaintDocument(painter, *document_, QRect(0, 0, width(), height()), {});
}

}  // namespace zh
