/*
 * Connects the tree commands to the running program. `InstallTreeCommands` registers the menu
 * commands, hands the learner to the hooks and sets the callback for damaged trees;
 * `UninstallTreeCommands` removes the commands and the callback. The commands reach windows,
 * engines and settings only through one shared `TreeCommandHost`, which looks these objects up at
 * each call. A rebuild is put off by timer until the program's event loop runs.
 */
#include "books/ui/tree_commands_install.h"

#include <QApplication>
#include <QTimer>

#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "shell/ui/app_shell.h"
#include "books/book_manager.h"
#include "books/commands/engine_tree_learner.h"
#include "books/commands/tree_command_host.h"
#include "books/commands/tree_commands.h"
#include "books/loaded_books.h"
#include "books/tree/tree_book.h"
#include "books/ui/tree_fill_dialogs.h"
#include "books/ui/tree_nota_window.h"
#include "core/toolbox/system_helpers.h"
#include "database/database_manager.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"

namespace zh {

namespace {

AppShell* Shell() { return AppShell::Instance(); }

ChessEngine* CurrentEngine() {
  EngineManager* engines = EngineManager::Current();
  return engines ? engines->Engine() : nullptr;
}

// Answers the commands from whatever exists at the moment of the call. Window, engine manager and
// shell can each be absent, as during start or end; queries then give false, null, an empty string
// or the fallback settings, and the window actions do nothing. Pointers to these objects are
// therefore not kept between calls.
class ProgramHost final : public TreeCommandHost {
 public:
  ProgramHost() { freeDiskSpaceKB = GetFreeDiskSpaceKB; }

  bool BookEditOn() const override {
    PlayingParams* playing = Shell() ? Shell()->Playing() : nullptr;
    return playing && playing->bookEdit;
  }
  bool BookEditBusy() const override {
    GameWindow* window = GameWindow::Current();
    return window && window->Modes().BookEditBusy();
  }
  void ToggleBookEdit() override {
    if (GameWindow* window = GameWindow::Current()) window->Modes().ToggleBookEdit();
  }
  OpeningTree* PaneTree() override { return TreeOfEngine(CurrentEngine()); }
  void DropTreePane() override {
    if (GameWindow* window = GameWindow::Current()) window->RightArea().DeleteTreePane();
  }
  void RefreshTree() override {
    GameWindow* window = GameWindow::Current();
    // The cast gives null when there is no tree pane or the pane is of another type, and then
    // nothing is refreshed.
    if (auto* pane = window ? dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane()) : nullptr)
      pane->RefreshTree();
  }
  TreeSettings& Settings() override {
    // The function must return a reference, so this object stands in when the shell or its tree
    // settings are absent. It is static: changes made to it persist between calls but do not reach
    // the shell's settings.
    static TreeSettings fallback;
    return Shell() && Shell()->Tree() ? *Shell()->Tree() : fallback;
  }
  LoadedBookList* Books() override {
    EngineManager* engines = EngineManager::Current();
    // The manager exposes its books through a more general type; the result is null if they are
    // not a `LoadedBookList`.
    return engines ? dynamic_cast<LoadedBookList*>(&engines->Books()) : nullptr;
  }
  DatabaseManager* Databases() override { return CurrentDatabaseManager(); }
  void SuspendDatabase() override { DbWindowHook().SuspendDatabase(); }
  void ResumeDatabase() override { DbWindowHook().ResumeDatabase(); }
  bool AskImport(TreeImportModel& model) override { return RunTreeImportDialog(GameWindow::Current(), model); }
  bool AskLearn(TreeLearnModel& model) override { return RunTreeLearnDialog(GameWindow::Current(), model); }
  std::string TreeFolderSetting() override {
    AppParams* params = Shell() ? Shell()->App() : nullptr;
    return params ? params->ResolvePath(params->baseFolder) : std::string();
  }
  std::filesystem::path BooksFolder() override { return GetBooksFolder(); }
};

// Maps an engine number to its object: 0 is the current engine and higher numbers are pool
// sessions counted from 0, so engine 3 is session 2. Null without an engine manager.
ChessEngine* EngineObject(int engine) {
  if (engine == 0) return CurrentEngine();
  EngineManager* engines = EngineManager::Current();
  return engines ? engines->Pool().GetSession(engine - 1) : nullptr;
}

void ShowMessageLine(std::string_view text) {
  if (GameWindow* window = GameWindow::Current()) window->ShowMessageLine(text);
}

// A command that needs nothing but the host. Open and new are registered separately because they
// share `OpenTree` and differ in its flag.
struct CommandEntry {
  int id;
  void (*run)(TreeCommandHost&);
};
constexpr CommandEntry kCommands[] = {
    {kImportGamesCommand, ImportGamesIntoTree}, {kLearnFromDatabaseCommand, LearnFromDatabase},
    {kClearLearnedCommand, ClearLearnedValues}, {kImportBookCommand, ImportBookIntoTree},
    {kMergeTreeCommand, MergeTreeIntoOpenTree}, {kSaveTreeAsCommand, SaveTreeAs},
};

// A damaged tree's rebuild waits for the program's event loop: a tree found damaged
// during the start is rebuilt with the windows, the databases and the job in place.
void RebuildWhenRunning(const std::string& path, int delayMs) {
  constexpr int kRetryMs = 50;
  // The path is captured by value because the caller's string may be gone when the timer fires.
  // Even a delay of 0 runs only after control has returned to event processing. With `qApp` as
  // context the call is dropped if the application object is destroyed first.
  QTimer::singleShot(delayMs, qApp, [path] {
    if (Shell() == nullptr) return;  // the program has ended
    // Each check that finds the loop not yet running schedules the next one 50 ms later; the
    // rebuild itself starts once.
    if (!Shell()->IsLoopRunning())
      RebuildWhenRunning(path, kRetryMs);
    else
      RebuildTree(ProgramTreeCommandHost(), path);
  });
}

}  // namespace

TreeCommandHost& ProgramTreeCommandHost() {
  // Created at the first call and the same object from then on, so the registered commands and the
  // rebuild share one host.
  static ProgramHost host;
  return host;
}

void InstallTreeCommands(ShellHooks& hooks) {
  CommandRegistry& registry = CommandRegistry::Program();
  registry.Register(kOpenTreeCommand, [] { return OpenTree(ProgramTreeCommandHost(), false); });
  registry.Register(kNewTreeCommand, [] { return OpenTree(ProgramTreeCommandHost(), true); });
  for (const CommandEntry& entry : kCommands)
    registry.Register(entry.id, [run = entry.run] {
      // These functions return nothing, while the registry expects a bool; the wrapper reports
      // true whatever the command did.
      run(ProgramTreeCommandHost());
      return true;
    });
  // Static because the hooks keep its address after this function returns. It receives functions
  // rather than objects, so the engine, the tree settings and the window are looked up when it
  // needs them.
  static EngineTreeLearner learner({EngineObject,
                                    []() -> const TreeSettings* { return Shell() ? Shell()->Tree() : nullptr; },
                                    ShowMessageLine});
  hooks.learner = &learner;
  SetDamagedTreeReport([](const std::string& path) {
    // The user is asked at once; only the rebuild waits for the event loop.
    if (AskToRebuildTree(path)) RebuildWhenRunning(path, 0);
  });
}

void UninstallTreeCommands() {
  // These two ids are not in `kCommands`, so a command registered outside that table has to be
  // listed here by hand as well.
  for (int id : {kOpenTreeCommand, kNewTreeCommand}) CommandRegistry::Program().Unregister(id);
  for (const CommandEntry& entry : kCommands) CommandRegistry::Program().Unregister(entry.id);
  SetDamagedTreeReport(nullptr);
}

}  // namespace zh
