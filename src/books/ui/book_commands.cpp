/*
 * Connects the book dialogs to the running program. InstallBookDialogs registers the two commands,
 * fills the engine dialogs' links and sets the factory for the book list. The small lookup helpers
 * fetch the engine, settings and game manager afresh at each use and can give null, so their
 * results need a test. Both commands run a dialog, stop on cancel, apply the choice and then
 * refresh what shows book data.
 */
#include "books/ui/book_commands.h"

#include "analysis/analysis_params.h"
#include "shell/playing_params.h"
#include "shell/ui/app_shell.h"
#include "books/loaded_books.h"
#include "books/ui/book_list_window.h"
#include "books/ui/book_load_dialog.h"
#include "books/ui/book_options_dialogs.h"
#include "books/ui/choose_book_file.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"
#include "engines/ui/engine_dialog_links.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"

namespace zh {

namespace {

constexpr int kBookOptionsCommand = 79;
constexpr int kLoadBookCommand = 80;

LoadedBookList* Books() {
  EngineManager* engines = EngineManager::Current();
  return engines != nullptr ? dynamic_cast<LoadedBookList*>(&engines->Books()) : nullptr;
}

ChessEngine* CurrentEngine() {
  EngineManager* engines = EngineManager::Current();
  return engines != nullptr ? engines->Engine() : nullptr;
}

PlayingParams* Playing() {
  AppShell* app = AppShell::Instance();
  return app != nullptr ? app->Playing() : nullptr;
}

GameManager* Games() {
  AppShell* app = AppShell::Instance();
  return app != nullptr ? app->Games() : nullptr;
}

QWidget* DialogParent() { return GameWindow::Current(); }

// With no book left, book editing ends through the game window.
void EndBookEditing() {
  PlayingParams* playing = Playing();
  GameWindow* window = GameWindow::Current();
  // This is a toggle, so it is called only while bookEdit is set; otherwise it would start editing
  // instead of ending it.
  if (playing != nullptr && playing->bookEdit && window != nullptr) window->Modes().ToggleBookEdit();
}

bool LoadBookDialog(QWidget* parent, ChessEngine* engine, bool toAll) {
  LoadedBookList* books = Books();
  if (books == nullptr) return false;
  ModalDialogBOOK_LOAD dialog(parent, *books);
  dialog.FillBookList();
  if (!dialog.Run()) return false;
  // Paints at once, so the area the closed dialog covered isn't left stale while the choice is
  // applied.
  if (parent != nullptr) parent->repaint();
  dialog.ApplyChoice(engine, toAll, EndBookEditing);
  return true;
}

// The book options dialog on the shell's "CheckBook" and tree settings.
bool BookOptionsDialog(QWidget* parent, const BookManager* book, SearchParams& search, BookOptions& options) {
  PlayingParams* playing = Playing();
  AppShell* app = AppShell::Instance();
  // Used when the shell has no tree settings; being static, it keeps what was chosen for the next
  // call in the same run.
  static TreeSettings fallbackTree;
  TreeSettings& tree = app != nullptr && app->Tree() != nullptr ? *app->Tree() : fallbackTree;
  // A local copy: the playing parameters and the game manager's settings get the new value only
  // after OK, and both must get it to stay in step.
  bool checkBook = playing != nullptr && playing->checkBook;
  if (!RunBookOptionsDialog(parent, book, search, checkBook, options, tree)) return false;
  if (playing != nullptr) playing->checkBook = checkBook;
  if (GameManager* games = Games()) games->settings.checkBook = checkBook;
  return true;
}

OpeningBookManager* BookOfCurrentEngine(EngineManager* engines) {
  ChessEngine* engine = engines != nullptr ? engines->Engine() : nullptr;
  return engine != nullptr ? dynamic_cast<OpeningBookManager*>(engine->Book) : nullptr;
}

}  // namespace

bool RunLoadBookCommand() {
  // No engine and a true last argument address all engines, while the engine dialogs' link passes
  // one engine and false.
  if (!LoadBookDialog(DialogParent(), nullptr, true)) return false;
  if (ChessEngine* engine = CurrentEngine(); engine != nullptr && CurrentEngineViews().search != nullptr)
    CurrentEngineViews().search->Reset(*engine);
  if (GameManager* games = Games()) games->RefreshBookMoves(true);
  return true;
}

bool RunBookOptionsCommand() {
  ChessEngine* engine = CurrentEngine();
  if (engine == nullptr) return false;
  // The dialog works on copies, so a cancel leaves the engine and its book untouched. For an
  // engine without a book it shows default options, which are then not stored.
  SearchParams search = engine->Params;
  BookOptions options = engine->Book != nullptr ? engine->Book->Options() : BookOptions{};
  if (!BookOptionsDialog(DialogParent(), engine->Book, search, options)) return false;
  engine->SetSearchParams(search);
  if (engine->Book != nullptr) engine->Book->SetOptions(options);
  PlayingParams* playing = Playing();
  if (playing != nullptr && playing->bookEdit)
    if (GameManager* games = Games()) games->UpdateViews(true);
  return true;
}

void InstallBookDialogs() {
  EngineDialogLinks& links = InstalledEngineDialogLinks();
  links.loadBook = [](QWidget* parent, ChessEngine& engine) { return LoadBookDialog(parent, &engine, false); };
  links.bookOptions = BookOptionsDialog;
  links.pickBook = ChooseBookFile;
  CommandRegistry::Program().Register(kLoadBookCommand, RunLoadBookCommand);
  CommandRegistry::Program().Register(kBookOptionsCommand, RunBookOptionsCommand);
  // The lambda keeps the engine manager, not the engine, so the list asks for the current engine's
  // book at each update and follows a change of engine. The manager must outlive the list.
  SrchDisplWindow::SetBookListFactory([](QWidget* parent, const SrchDisplWindow::Links& display) -> BookListPane* {
    EngineManager* engines = display.engines;
    return new BookListWindow(parent, display.app, [engines] { return BookOfCurrentEngine(engines); });
  });
}

}  // namespace zh
