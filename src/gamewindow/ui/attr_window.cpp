#include "gamewindow/ui/attr_window.h"

#include <QPainter>

#include "widgets/frames.h"
#include "core/rules/medals.h"

namespace zh {

namespace {

constexpr int kBevel = 2;

QColor ColourOfMedal(const MedalColour& colour) {
  if (colour.nameIndex < 0) return QColor::fromRgba64(colour.red, colour.green, colour.blue);
  return NamedQColor(colour.nameIndex);
}

}  // namespace

void DrawMedals(QPainter& painter, const QRect& rect, uint16_t bits) {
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
  DrawMedals(painter, rect(), value_);
}

}  // namespace zh
