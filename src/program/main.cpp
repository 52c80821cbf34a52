// The program ZelkoHome.
#include <QApplication>

#include "analysis/ui/analysis_dialogs.h"
#include "shell/shell_hooks.h"
#include "program/zelko_app.h"
#include "books/ui/book_commands.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_pane_install.h"
#include "coach/move_commentator_patterns.h"
#include "coach/ui/move_tutor_window.h"
#include "coach/ui/sound_hooks.h"
#include "dbwindow/ui/search_mask_dialog.h"
#include "dbwindow/ui/db_window_startup.h"
#include "engines/ui/adjudication_dialog.h"
#include "program/game_window_startup.h"
#include "gamewindow/ui/save_dialog.h"
#include "text/ui/text_startup.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/rated_game_program.h"
#include "tournament/ui/tournament_commands.h"

int main(int argc, char** argv) {
  // Called before the QApplication exists, because its constructor already loads the platform
  // plugin.
  zh::ChooseVideoBackend();
  QApplication qapp(argc, argv);
  QApplication::setApplicationDisplayName("Zelko Home 2");
  zh::SoundHooks sound;
  // The analysis judges quiet moves with the coach's pattern tests.
  zh::ScopedCoachMoveCommentary commentary;
  // The hooks hold plain pointers to locals of main, so those objects have to outlive every use
  // through the hooks.
  zh::ShellHooks hooks;
  hooks.coach = &sound;
  zh::SaveDialogAsker saveDialog;
  hooks.attributes = &saveDialog;
  zh::DialogAdjudicationAsker adjudication;
  hooks.adjudication = &adjudication;
  zh::InstallAnalysisDialogs(hooks);
  zh::InstallTreeCommands(hooks);
  // Comes after the hook pointers are filled in. Being declared later than the objects behind
  // them, it is destroyed before they are.
  zh::ScopedHooks installed(hooks);
  zh::InstallGameWindowFactories();
  zh::InstallTournamentWindows();
  zh::InstallEngineTournaments();
  zh::InstallBookDialogs();
  zh::InstallTreePane();
  zh::InstallRatedGameWindows(&sound);
  zh::InstallMoveTutorPane();
  zh::InstallTextWindows();
  zh::InstallSearchMaskDialogs();
  zh::InstallDatabaseWindow();
  // Built last, so that it is destroyed first, while the hooks and the QApplication still exist;
  // the installs above have run before its Main starts.
  zh::ZelkoApp app;
  return app.Main(QApplication::arguments());
}
