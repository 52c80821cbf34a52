/*
 * Turns clicks and held-button repeats on five bitmap buttons into calls on the game manager. The
 * constructor creates the buttons and SetLinks binds or clears their callbacks, while each resize
 * asks the layout code where the buttons go and which of them show. The handlers look at game_
 * only when they are called, so SetGame can exchange the manager, or set it to null, without
 * binding anything again.
 */
#include "gamewindow/ui/replay_bar.h"

#include "shell/message_ids.h"
#include "widgets/resource_bundle.h"
#include "widgets/bmp_button.h"
#include "engines/game/game_manager.h"

namespace zh {

ReplayCtrlWindow::ReplayCtrlWindow(QWidget* parent, GameManager* game, int screenClass)
    : QWidget(parent), game_(game), buttonSize_(static_cast<int16_t>(ReplayButtonSize(screenClass))) {
  // Indexed by the same b as kReplayBitmaps and buttons_, so all three must keep the same button
  // order.
  static constexpr std::array<int, kReplayButtons> kTips = {msg::M_TIP_REPLAY_BACK, msg::M_TIP_REPLAY_FORWARD,
                                                             msg::M_TIP_TAKE_BACK, msg::M_TIP_TO_START,
                                                             msg::M_TIP_TO_END};
  for (int b = 0; b < kReplayButtons; ++b) {
    buttons_[b] = new BMPButton(this, ResourceBitmap(kReplayBitmaps[b]).toImage());
    buttons_[b]->setToolTip(QString::fromStdString(GetMessageText(kTips[static_cast<size_t>(b)])));
    buttons_[b]->show();
  }
  SetLinks(true);
}

QSize ReplayCtrlWindow::FittingSize() const {
  const PaneSize size = ReplayBarSize(buttonSize_);
  return {size.width, size.height};
}

void ReplayCtrlWindow::SetLinks(bool on) {
  linksOn_ = on;
  using W = ReplayCtrlWindow;
  // A link left unset is what makes a button do nothing: the widgets themselves stay visible and
  // enabled while the links are off.
  const CallbackLink none;
  const CallbackLink back = on ? CallbackLink::Bind<W, &W::OnBack>(this) : none;
  const CallbackLink takeBack = on ? CallbackLink::Bind<W, &W::OnTakeBack>(this) : none;
  buttons_[kReplayBack]->SetClickLink(back);
  buttons_[kReplayBack]->SetRepeatLink(back);
  // A click and a held button take different paths here: the click calls ReplayForward, the
  // repeats call StepForward.
  buttons_[kReplayForward]->SetClickLink(on ? CallbackLink::Bind<W, &W::OnForward>(this) : none);
  buttons_[kReplayForward]->SetRepeatLink(on ? CallbackLink::Bind<W, &W::OnStepForward>(this) : none);
  buttons_[kReplayTakeBack]->SetClickLink(takeBack);
  buttons_[kReplayTakeBack]->SetRepeatLink(takeBack);
  buttons_[kReplayToStart]->SetClickLink(on ? CallbackLink::Bind<W, &W::OnToStart>(this) : none);
  // The two jumps never repeat, even with the links on, so holding the button down asks for one
  // jump only.
  buttons_[kReplayToStart]->SetRepeatLink(none);
  buttons_[kReplayToEnd]->SetClickLink(on ? CallbackLink::Bind<W, &W::OnToEnd>(this) : none);
  buttons_[kReplayToEnd]->SetRepeatLink(none);
}

void ReplayCtrlWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const auto places = LayOutReplayButtons({width(), height()}, buttonSize_);
  for (int b = 0; b < kReplayButtons; ++b) {
    const PaneRect& r = places[b].rect;
    buttons_[b]->setGeometry(r.x, r.y, r.width, r.height);
    // This overrides the show() from the constructor: a button for which the layout finds no place
    // is hidden, and comes back at a later resize.
    buttons_[b]->setVisible(places[b].visible);
  }
}

int32_t ReplayCtrlWindow::OnBack(std::intptr_t) {
  if (game_) game_->TakeBackMove();
  return 0;
}
int32_t ReplayCtrlWindow::OnForward(std::intptr_t) {
  if (game_) game_->ReplayForward();
  return 0;
}
int32_t ReplayCtrlWindow::OnStepForward(std::intptr_t) {
  if (game_) game_->StepForward();
  return 0;
}
int32_t ReplayCtrlWindow::OnTakeBack(std::intptr_t) {
  if (game_) game_->TakeBackByUser();
  return 0;
}
int32_t ReplayCtrlWindow::OnToStart(std::intptr_t) {
  if (game_) game_->GotoStart();
  return 0;
}
int32_t ReplayCtrlWindow::OnToEnd(std::intptr_t) {
  if (game_) game_->GotoEnd();
  return 0;
}

}  // namespace zh
