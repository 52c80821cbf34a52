/*
 * A bar dragged with the left button moves itself within its parent. Press notes where the bar was
 * grabbed, moves follow the pointer, and only the release reports the new top through the
 * callback.
 */
#include "gamewindow/ui/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/frames.h"
#include "gamewindow/panel_layout.h"

namespace zh {

PanelSplitter::PanelSplitter(QWidget* parent, std::function<void(int)> moved)
    : QWidget(parent), moved_(std::move(moved)) {
  setCursor(Qt::SizeVerCursor);
  setFixedHeight(kPanelGap);
}

int PanelSplitter::Clamp(int top) const {
  const int bottom = parentWidget() ? parentWidget()->height() - height() : top;
  // The upper limit is kept at 0 or more because std::clamp needs ordered bounds, even in a parent
  // lower than the bar.
  return std::clamp(top, 0, std::max(bottom, 0));
}

void PanelSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), NamedQColor(dragging_ ? 7 : 8));
}

void PanelSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  grabOffset_ = event->position().toPoint().y();
  raise();
  update();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Grabbed at 4 and with the pointer at 104 in the parent, the bar's top goes to 100.
  const int top = Clamp(mapToParent(event->position().toPoint()).y() - grabOffset_);
  move(x(), top);
}

void PanelSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  const int top = Clamp(mapToParent(event->position().toPoint()).y() - grabOffset_);
  move(x(), top);
  update();
  if (moved_) moved_(top);
}

}  // namespace zh
