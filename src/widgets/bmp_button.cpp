/*
 * Turns mouse events into click, repeat and release calls and paints the button around its bitmap.
 * A left press grabs the mouse and starts the timer; OnRepeat runs the repeat link and starts the
 * timer again while pressed_ holds, until the release stops it and runs the click and release
 * links. pressed_ follows the mouse button, drawnPressed_ only the look.
 */
#include "widgets/bmp_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/frames.h"

namespace zh {
namespace {
constexpr int kFace = 8;
constexpr int kPressedFace = 25;
constexpr int kShadow = 27;
}  // namespace

BMPButton::BMPButton(QWidget* parent, const QImage& bitmap, bool withBorder)
    : QWidget(parent), bitmap_(bitmap), withBorder_(withBorder) {
  timer_ = Timers().MakeTimer([this] { OnRepeat(); });
}

BMPButton::~BMPButton() = default;

void BMPButton::SetClickLink(CallbackLink link) {
  clickLink_ = link;
  // A later SetClickLink leaves the repeat link alone, so the two may then differ.
  if (!repeatLink_.IsSet()) repeatLink_ = link;
}

void BMPButton::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  update();
}

void BMPButton::OnRepeat() {
  repeating_ = true;
  repeatLink_.Call(reinterpret_cast<std::intptr_t>(this));
  repeating_ = false;
  // Checked after the link has run, so a release handled during the call ends the repeats.
  if (pressed_) timer_->Start(kRepeatMs);
}

void BMPButton::SetDrawnPressed(bool on) {
  if (drawnPressed_ == on) return;
  drawnPressed_ = on;
  update();
}

void BMPButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  grabMouse();
  SetDrawnPressed(true);
  timer_->Start(kRepeatMs);
}

void BMPButton::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  // Leaving the button only changes its look; the repeats go on while it is held.
  SetDrawnPressed(rect().contains(event->position().toPoint()));
}

void BMPButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  timer_->Stop();
  releaseMouse();
  SetDrawnPressed(false);
  const bool held = pressed_;
  const bool click = held && rect().contains(event->position().toPoint());
  // Cleared before the links run, so IsPressed() is false inside them.
  pressed_ = false;
  if (click) clickLink_.Call(reinterpret_cast<std::intptr_t>(this));
  if (held) releaseLink_.Call(reinterpret_cast<std::intptr_t>(this));
}

void BMPButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  painter.fillRect(all, NamedQColor(drawnPressed_ ? kPressedFace : kFace));
  painter.setPen(Qt::black);
  DrawOutline(painter, all);
  const int shift = drawnPressed_ ? 1 : 0;
  if (drawnPressed_) {
    DrawPixelLine(painter, {1, 1}, {all.right() - 1, 1}, NamedQColor(kShadow));
    DrawPixelLine(painter, {1, 1}, {1, all.bottom() - 1}, NamedQColor(kShadow));
  } else {
    DrawBevel(painter, Inflate(all, -1), 2, true, kSideAll, true);
  }
  if (bitmap_.isNull()) return;
  if (bitmap_.height() > height() - 2) {
    const int h = std::max(height() - 4, 1);
    // In a button 24 high, a 40 x 30 bitmap becomes 26 x 20.
    const int w = bitmap_.width() * h / std::max(bitmap_.height(), 1);
    painter.drawImage(QRect((width() - w) / 2 + shift, 2 + shift, w, h), bitmap_);
    return;
  }
  const QPoint at = CenterInside(size(), bitmap_.size()) + QPoint(shift, shift);
  if (withBorder_) {
    painter.setPen(Qt::black);
    DrawOutline(painter, QRect(at - QPoint(1, 1), bitmap_.size() + QSize(2, 2)));
  }
  painter.drawImage(at, bitmap_);
}

}  // namespace zh
