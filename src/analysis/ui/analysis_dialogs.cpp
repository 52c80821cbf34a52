#include "analysis/ui/analysis_dialogs.h"

#include <QApplication>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/training/program_tutor.h"
#include "analysis/ui/analysis_jobs_install.h"
#include "analysis/ui/hint_dialog.h"
#include "analysis/ui/multiple_choice_dialog.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "analysis/ui/training_dialogs.h"
#include "analysis/ui/tutor_dialog.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "shell/ui/app_shell.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"

namespace zh {
namespace {

constexpr int kQuizOptionsCommand = 43;

// The level dialog's copy of the quiz's switch and level, edited through a settings
// record of its own so that only the copy changes.
class QuizOptionsDialog final : public TacticsQuizOptions {
 public:
  bool Run(QuizChoice& choice) override {
    PlayingParams edited;
    edited.sparringSignal = choice.on;
    edited.sparringLevel = choice.level;
    if (!RunQuizOptionsDialog(QApplication::activeModalWidget(), edited)) return false;
    choice.on = edited.sparringSignal;
    choice.level = edited.sparringLevel;
    return true;
  }
};

// Command 43: the program's settings; the game window starts sparring after OK.
bool RunQuizOptionsCommand() {
  AppShell* app = AppShell::Instance();
  PlayingParams* playing = app != nullptr ? app->Playing() : nullptr;
  return playing != nullptr && RunQuizOptionsDialog(GameWindow::Current(), *playing);
}

}  // namespace

void InstallAnalysisDialogs(ShellHooks& hooks) {
  static QuizOptionsDialog quizOptions;
  hooks.quizOptions = &quizOptions;
  CommandRegistry::Program().Register(kQuizOptionsCommand, RunQuizOptionsCommand);
  static MultipleChoiceDialogView multipleChoice;
  SetTacticsQuizView(&multipleChoice);
  ProgramTutor::SetProgramDialog(RunTutorDialog);
  ProgramTutor::SetProgramHintDialog(RunHintDialog);
  static ProgramTrainingDialogs training;
  InstallAnalysisJobs();
}

}  // namespace zh
