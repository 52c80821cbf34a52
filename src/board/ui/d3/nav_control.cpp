/*
 * Turns presses on the picture buttons into changes of the board's own D3Settings and passes the
 * changed record to ApplySettings. The record's steering flag and one timer tie the handlers
 * together: OnButton sets the flag on a repeating step, OnRelease starts the timer, and OnTimer
 * clears the flag and applies the record once more. OnButton and RunSettingsDialog stop the timer
 * first, so a wait begun earlier cannot end during a held step or an open dialog.
 */
#include "board/ui/d3/nav_control.h"

#include <QPushButton>

#include "shell/message_ids.h"
#include "widgets/bitmap_manager.h"
#include "widgets/bmp_button.h"
#include "board/ui/d3/d3_board_win.h"
#include "board/ui/d3/d3_settings_dialog.h"

namespace zh::d3 {
namespace {

enum class Action { Raise, Lower, TurnLeft, TurnRight, ZoomIn, ZoomOut, Farther, Nearer };

struct ButtonPlace {
  int bitmap;
  int x, y, width, height;
  Action action;
};

// The columns start at x 0, 45 and 70 and fill the panel's 115 pixels. Three rows of 24 at the
// sides and two of 36 in the middle both end at y 72, above the settings button at 77. An entry's
// index is also its index in buttons_, whose size must match.
constexpr ButtonPlace kButtons[] = {
    {43, 45, 0, 25, 36, Action::Raise},      {44, 45, 36, 25, 36, Action::Lower},
    {41, 0, 24, 45, 24, Action::TurnLeft},   {39, 70, 24, 45, 24, Action::TurnRight},
    {40, 0, 48, 45, 24, Action::ZoomIn},     {42, 70, 48, 45, 24, Action::ZoomOut},
    {45, 0, 0, 45, 24, Action::Farther},     {46, 70, 0, 45, 24, Action::Nearer},
};

constexpr QSize kPanelSize(115, 102);
constexpr QRect kSettingsButton(17, 77, 80, 22);

QImage Picture(int number) {
  if (BitmapManager* manager = TheBitmapManager()) return manager->GetBitmap(number, true);
  QImage blank(24, 24, QImage::Format_RGB32);
  blank.fill(Qt::lightGray);
  return blank;
}

// Holding a button down speeds up turning and raising, as a smaller divisor means a larger step: a
// newly chosen button steps at 300 for counts 0 to 2, at 100 for 3 to 7 and at 50 from 8 on.
int Divisor(int count) { return count <= 2 ? 300 : count <= 7 ? 100 : 50; }

}  // namespace

NavControl::NavControl(D3BoardWin* board)
    : QWidget(board->window(), Qt::Tool), board_(board) {
  timer_ = Timers().MakeTimer([this] { OnTimer(); });
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const ButtonPlace& place = kButtons[i];
    auto* button = new BMPButton(this, Picture(place.bitmap), false);
    button->setGeometry(place.x, place.y, place.width, place.height);
    button->SetClickLink(CallbackLink::Bind<NavControl, &NavControl::OnButton>(this));
    button->SetReleaseLink(CallbackLink::Bind<NavControl, &NavControl::OnRelease>(this));
    buttons_[i] = button;
  }
  settingsButton_ = new QPushButton(QString::fromStdString(GetMessageTextPlain(msg::M_D3_SETTINGS_BUTTON)), this);
  settingsButton_->setGeometry(kSettingsButton);
  connect(settingsButton_, &QPushButton::clicked, this, [this] { RunSettingsDialog(); });
  setFixedSize(kPanelSize);
  setAutoFillBackground(true);
  setPalette(board->palette());
  executeDialog = [](ModalDialogD3SET& dialog) { return dialog.exec() == QDialog::Accepted ? 1 : 0; };
}

NavControl::~NavControl() { timer_->Stop(); }

// A number that no entry has yields the first button, so the reference is valid in any case.
BMPButton& NavControl::Button(int bitmap) const {
  for (size_t i = 0; i < std::size(kButtons); ++i)
    if (kButtons[i].bitmap == bitmap) return *buttons_[i];
  return *buttons_[0];
}

int32_t NavControl::OnButton(std::intptr_t argument) {
  const auto* button = reinterpret_cast<const BMPButton*>(argument);
  D3Settings& s = board_->Settings();
  timer_->Stop();
  const bool repeating = button->IsRepeating();
  if (repeating)
    s.steering = true;
  else
    repeatCount_ = 0;
  // The reset above comes first, so a fresh press of the same button counts as 1, while a change
  // of button starts at 0.
  if (button == lastButton_) {
    ++repeatCount_;
  } else {
    repeatCount_ = 0;
    lastButton_ = button;
  }
  divisor_ = Divisor(repeatCount_);
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    if (buttons_[i] != button) continue;
    switch (kButtons[i].action) {
      case Action::Raise: s.Raise(divisor_); break;
      case Action::Lower: s.Lower(divisor_); break;
      case Action::TurnLeft: s.TurnLeft(divisor_); break;
      case Action::TurnRight: s.TurnRight(divisor_); break;
      case Action::ZoomIn: s.ZoomIn(false); break;
      case Action::ZoomOut: s.ZoomOut(false); break;
      case Action::Farther: s.MoveFarther(false); break;
      case Action::Nearer: s.MoveNearer(false); break;
    }
  }
  // During a repeat the timer stays stopped until OnRelease starts it. A single press starts it
  // here, which also puts off the full picture still owed from an earlier hold.
  if (!repeating) timer_->Start(kSteeringMs);
  board_->ApplySettings(&s);
  return 0;
}

// A held button may be let go anywhere: the picture with pieces follows in any case.
int32_t NavControl::OnRelease(std::intptr_t) {
  if (board_->Settings().steering) timer_->Start(kSteeringMs);
  return 0;
}

void NavControl::OnTimer() {
  timer_->Stop();
  D3Settings& s = board_->Settings();
  // After single presses alone the flag is clear, and the picture was already applied by OnButton.
  if (!s.steering) return;
  s.steering = false;
  board_->ApplySettings(&s);
}

void NavControl::RunSettingsDialog() {
  // Remembered for a cancelled dialog, where the wait starts again with the full 2800 ms, not with
  // what was left of it.
  const bool running = timer_->IsActive();
  timer_->Stop();
  // The panel steps aside for the dialog and does not come back over the board after
  // it: a right click on the board shows it again.
  hide();
  D3Settings& s = board_->Settings();
  ModalDialogD3SET dialog(board_);
  dialog.LoadControls(s);
  if (executeDialog(dialog) == 0) {
    if (running) timer_->Start(kSteeringMs);
    return;
  }
  // The record is filled before the rebuilds, so they find the new values in it. Clearing steering
  // and applying at the end takes the place of the stopped timer's redraw.
  dialog.StoreControls(s);
  if (dialog.RebuildBoardWanted()) board_->RebuildBoard();
  if (dialog.RebuildPiecesWanted()) board_->RebuildPieces();
  s.steering = false;
  board_->ApplySettings(&s);
}

}  // namespace zh::d3
