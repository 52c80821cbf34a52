/*
 * Runs the automatic replay as a long job, with a modeless dialog whose slider sets the pause
 * between moves. RunAutoReplay claims the job, shows the dialog and stays inside AutoReplay until
 * the replay ends; meanwhile the slider and the closing of the dialog act on the running replay
 * through SetReplayDelay. Stop link, close and reject all lead to EndReplay.
 */
#include "gamewindow/ui/replay_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {
// Set by the constructor and cleared as soon as the replay is ended, so Current() may already be
// null while the dialog object still exists.
ModelessDialogAUTOREPLAY* current = nullptr;

// The stored delay as the slider can show it: the settings may hold any number.
int16_t SliderDelay(int stored) {
  // Clamped before the cast, so a stored 100000 gives 99 and does not wrap in 16 bits.
  return static_cast<int16_t>(std::clamp(stored, 0, ModelessDialogAUTOREPLAY::kSliderMax));
}
}  // namespace

ModelessDialogAUTOREPLAY::ModelessDialogAUTOREPLAY(QWidget* parent, GameManager& game, AppParams* app)
    : QDialog(parent), slider_(new QSlider(Qt::Horizontal, this)), game_(game), app_(app) {
  current = this;
  setModal(false);
  setWindowTitle(QString::fromStdString(GetMessageTextPlain(msg::M_GW_AUTO_REPLAY)));
  // The slider's ends say which way is faster: further right, shorter pauses.
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(GetMessageTextPlain(msg::M_REPLAY_SLOW)), this));
  layout->addWidget(slider_);
  layout->addWidget(new QLabel(QString::fromStdString(GetMessageTextPlain(msg::M_REPLAY_FAST)), this));
  slider_->setMinimumWidth(200);
  slider_->setRange(0, kSliderMax);
  slider_->setPageStep(kSliderStep);
  // The slider runs against the delay: a stored 20 stands at 79, a stored 500 is clamped and
  // stands at 0. The signal is connected only afterwards, so showing the value does not write its
  // clamped form into the settings.
  slider_->setValue(kSliderMax - SliderDelay(app ? app->replaySpeed : game.settings.replaySpeed));
  connect(slider_, &QSlider::valueChanged, this, [this](int position) { OnSlider(position); });
}

ModelessDialogAUTOREPLAY::~ModelessDialogAUTOREPLAY() {
  if (current == this) current = nullptr;
}

ModelessDialogAUTOREPLAY* ModelessDialogAUTOREPLAY::Current() { return current; }

void ModelessDialogAUTOREPLAY::OnSlider(int position) {
  const auto delay = static_cast<int16_t>(kSliderMax - position);
  game_.SetReplayDelay(delay);
  game_.settings.replaySpeed = delay;
  if (app_) app_->replaySpeed = delay;
}

void ModelessDialogAUTOREPLAY::EndReplay() {
  // -1 lies outside the slider's 0..99 and so cannot be mistaken for a pause.
  game_.SetReplayDelay(-1);
  if (current == this) current = nullptr;
}

int32_t ModelessDialogAUTOREPLAY::OnStop(std::intptr_t) {
  close();
  return 0;
}

void ModelessDialogAUTOREPLAY::closeEvent(QCloseEvent* event) {
  EndReplay();
  QDialog::closeEvent(event);
}

// Escape arrives here, and QDialog's own close handling calls reject() too. EndReplay can
// therefore run twice for one close; the second run only repeats the -1.
void ModelessDialogAUTOREPLAY::reject() {
  EndReplay();
  QDialog::reject();
}

bool RunAutoReplay(QWidget* parent, GameManager& game, AppParams* app, const AutoReplayHooks& hooks) {
  if (hooks.endTutor) hooks.endTutor();
  // From here on each way out must pass EndProcess. The inner block destroys the dialog before
  // that call.
  if (!BeginProcess(GetMessageTextPlain(msg::M_GW_AUTO_REPLAY))) return false;
  {
    ModelessDialogAUTOREPLAY dialog(parent, game, app);
    if (hooks.setStopLink)
      hooks.setStopLink(CallbackLink::Bind<ModelessDialogAUTOREPLAY, &ModelessDialogAUTOREPLAY::OnStop>(&dialog));
    if (hooks.place) dialog.move(parent ? parent->mapToGlobal(hooks.place(dialog.sizeHint())) : QPoint());
    dialog.show();
    // The stored speed as it is, also one that the slider cannot show: a negative one
    // stops after one ply. Only the slider's move replaces it.
    if (app) game.settings.replaySpeed = app->replaySpeed;
    game.AutoReplay();
    // The link points at the dialog on the stack, so it must be unset before the block ends.
    if (hooks.setStopLink) hooks.setStopLink(CallbackLink());
  }
  EndProcess();
  return true;
}

}  // namespace zh
