/*
 * Paints a medal value as coloured boxes, or as a line of text when no bit is set. The widget
 * keeps just the value and asks for a repaint when it changes; Medals supplies the boxes and their
 * colours.
 */
#include "gamewindow/ui/attr_window.h"

#include <QPainter>

#include "shell/message_ids.h"
#include "widgets/frames.h"
#include "core/rules/medals.h"
#include "core/services.h"

namespace zh {

namespace {

constexpr int kBevel = 2;

QColor ColourOfMedal(const MedalColour& colour) {
  // With a negative index the colour carries its own channels, read as 16-bit values and opaque by
  // default.
  if (colour.nameIndex < 0) return QColor::fromRgba64(colour.red, colour.green, colour.blue);
  return NamedQColor(colour.nameIndex);
}

}  // namespace

void DrawMedals(QPainter& painter, const QRect& rect, uint16_t bits) {
  // Corners are inclusive both ways: a QRect 10 wide at 0 has right() 9, and the two-point
  // constructor below turns 9 back into width 10.
  const Rectangle area{rect.left(), rect.top(), rect.right(), rect.bottom()};
  for (const MedalBox& box : Medals{bits}.Layout(area)) {
    const QRect r(QPoint(box.rect.left, box.rect.top), QPoint(box.rect.right, box.rect.bottom));
    painter.fillRect(r, ColourOfMedal(box.colour));
    DrawBevel(painter, r, kBevel, true, kSideAll, true);
  }
}

AttrWindow::AttrWindow(QWidget* parent, uint16_t value) : QWidget(parent), value_(value) {
  FillBackground(*this, 8);
  setAutoFillBackground(true);
}

void AttrWindow::SetValue(uint16_t value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void AttrWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (value_ != 0) return DrawMedals(painter, rect(), value_);
  // An empty bar would say nothing: it says that no medal is chosen yet.
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(GetMessageTextPlain(msg::M_MEDALS_NONE)));
}

}  // namespace zh
