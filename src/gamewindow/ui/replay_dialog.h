// The automatic replay: a modeless dialog with a speed slider while the game manager
// steps through the game as the program's one long job.
#pragma once

#include <QDialog>
#include <functional>

#include "core/services.h"

class QSlider;

namespace zh {

class AppParams;
class GameManager;

class ModelessDialogAUTOREPLAY final : public QDialog {
 public:
  static constexpr int kResourceId = 409;
  static constexpr int kSliderMax = 99;
  static constexpr int kSliderStep = 20;

  // The slider starts at 99 - the settings' replay delay.
  ModelessDialogAUTOREPLAY(QWidget* parent, GameManager& game, AppParams* app);
  ~ModelessDialogAUTOREPLAY() override;
  static ModelessDialogAUTOREPLAY* Current();
  QSlider& Slider() { return *slider_; }
  // The job's stop link: closes the dialog.
  int32_t OnStop(std::intptr_t);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void OnSlider(int position);
  void EndReplay();

  QSlider* slider_;
  GameManager& game_;
  AppParams* app_;
};

struct AutoReplayHooks {
  // Ends the move-list tutor when it is on.
  std::function<void()> endTutor;
  // Binds (or, with an unset link, clears) the application's job-stop link.
  std::function<void(CallbackLink)> setStopLink;
  // Where the dialog opens, in the parent's coordinates.
  std::function<QPoint(QSize)> place;
};

// Runs the replay to the end of the line, the stop of the job or the dialog's close;
// false when another long job runs.
bool RunAutoReplay(QWidget* parent, GameManager& game, AppParams* app, const AutoReplayHooks& hooks);

}  // namespace zh
