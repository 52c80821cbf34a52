// A pinned note in a small frameless window beside the pointer. It closes on Escape
// and on a click outside it.
#pragma once

#include <QWidget>
#include <memory>

#include "text/document/text_document.h"
#include "text/pin_note_geometry.h"
#include "text/ui/text_fonts.h"

namespace zh {

class HintTextWindow final : public QWidget {
  Q_OBJECT

 public:
  // The text's place inside the window's border.
  static constexpr int kTextLeft = 6;
  static constexpr int kTextTop = 4;

  // Lays the note out and places the window for the pointer at `screenPoint` on a
  // screen of `screen`; the caller shows it.
  HintTextWindow(QWidget* parent, const CTextDocument& note, QPoint screenPoint, QSize screen);

  const NoteGeometry& Geometry() const { return geometry_; }
  CTextDocument& Document() { return *document_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QtTextMeasurer measurer_;
  std::unique_ptr<CTextDocument> document_;
  NoteGeometry geometry_;
};

}  // namespace zh
