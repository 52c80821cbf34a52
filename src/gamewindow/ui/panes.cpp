#include "gamewindow/ui/panes.h"

#include <QPainter>

#include "app/ui/widgets/frames.h"
#include "gamewindow/game_window_layout.h"

namespace zh {

FramedPane::FramedPane(QWidget* parent)
    : QWidget(parent), frame_(std::make_unique<WindowFrame3DPal>(frameWidth_, QRect())) {}

FramedPane::~FramedPane() = default;

void FramedPane::SetFrameWidth(int width) {
  if (width == frameWidth_) return;
  frameWidth_ = width;
  frame_ = std::make_unique<WindowFrame3DPal>(width, QRect());
  update();
}

void FramedPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->SetRect(rect());
  frame_->Draw(painter);
}

RightAreaWindow::RightAreaWindow(QWidget* parent) : FramedPane(parent), serious_(new SeriousModeDisplay(this)) {}

bool RightAreaWindow::IsUsableSize(QSize size) { return RightAreaSizeUsable({size.width(), size.height()}); }

BelowBoardWindow::BelowBoardWindow(QWidget* parent) : FramedPane(parent) {}

bool BelowBoardWindow::SizeAcceptable(QSize size) {
  return BelowBoardSizeAcceptable({size.width(), size.height()});
}

}  // namespace zh
