/*
 * Adds a framed title panel to a touch box. Each resize computes the panel from the box's size and
 * screen class, and paintEvent draws its frame before the base class paints the rest.
 */
#include "gamewindow/ui/titled_touch_box.h"

#include <QPainter>

#include "widgets/frames.h"
#include "gamewindow/game_window_layout.h"
#include "gamewindow/ui/centered_text.h"

namespace zh {

TitledTouchBox::TitledTouchBox(QWidget* parent, int screenClass)
    : TouchBox(parent),
      screenClass_(screenClass),
      title_(new CenteredText(this, false)),
      frame_(std::make_unique<WindowFrame3DPal>(kTitleFrame, QRect())) {
  SetAlignment(0);
  title_->hide();
}

TitledTouchBox::~TitledTouchBox() = default;

void TitledTouchBox::SetTitle(const QString& title) { title_->SetText(title); }

void TitledTouchBox::resizeEvent(QResizeEvent* event) {
  TouchBox::resizeEvent(event);
  const PaneRect r = TitlePanelRect({width(), height()}, screenClass_);
  // No room for the title: the null panel also tells paintEvent to leave the frame out.
  if (r.width <= 0) {
    panel_ = QRect();
    title_->hide();
    return;
  }
  panel_ = QRect(r.x, r.y, r.width, r.height);
  frame_->SetRect(panel_);
  // The frame must have its new rectangle before its inner area is asked for.
  title_->setGeometry(frame_->Inner());
  title_->show();
}

void TitledTouchBox::paintEvent(QPaintEvent* event) {
  if (!panel_.isNull()) {
    QPainter painter(this);
    frame_->Draw(painter);
  }
  TouchBox::paintEvent(event);
}

}  // namespace zh
