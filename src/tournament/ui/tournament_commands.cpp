/*
 * Connects engine tournaments with the game window in both directions. The display methods pass a
 * tournament's output to whichever game window is current at that moment, while the registered
 * commands and the two tool buttons go through the shell to the tournament controller. The
 * installing function must run first, as it hands over the display and dialog and registers the
 * commands. The benchmark command works on the engine manager directly and afterwards restores
 * what its searches overwrote in the window.
 */
#include "tournament/ui/tournament_commands.h"

#include <QApplication>

#include "shell/playing_params.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/tournament/tournament_controller.h"
#include "board/board_window.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/benchmark_dialog.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament/ui/table_dialog.h"

namespace zh {

namespace {

constexpr int kNewTournament = 9;
constexpr int kOpenTournament = 10;
constexpr int kNextTournamentGame = 11;
constexpr int kBenchmark = 49;

GameWindow* Window() { return GameWindow::Current(); }

// Null without a running shell; callers test it and then do nothing or report that the command did
// not run.
TournamentController* Controller() {
  AppShell* app = AppShell::Instance();
  return app ? app->Tournament() : nullptr;
}

// The cast gives null both when no tournament is held and when the held one is of another type.
EngineTournament* HeldEngineTournament() {
  TournamentController* controller = Controller();
  return controller ? dynamic_cast<EngineTournament*>(controller->Tournament()) : nullptr;
}

bool OpenTournamentCommand(TournamentFileDialog dialog) {
  TournamentController* controller = Controller();
  return controller && controller->OpenTournament(dialog);
}

// True says that the request reached the controller, not that a game was started.
bool NextTournamentGame() {
  TournamentController* controller = Controller();
  if (!controller) return false;
  controller->PlayNextGame();
  return true;
}

void ShowGameAfterBenchmark(GameWindow& window, EngineManager& engines);

// The move-list tutor ends before the benchmark takes the engine.
bool RunBenchmarkCommand() {
  AppShell* app = AppShell::Instance();
  EngineManager* engines = EngineManager::Current();
  if (!app || !engines) return false;
  GameWindow* window = Window();
  // The call is a toggle, so it is made only while the tutor is on; otherwise it would switch the
  // tutor on.
  if (window && app->Playing() && app->Playing()->moveListTutor) window->Modes().ToggleMoveListTutor();
  QWidget* parent = app->CurrentWorkWindow();
  const bool ran = RunBenchmark(parent ? parent : QApplication::activeWindow(), *engines);
  if (ran && window) ShowGameAfterBenchmark(*window, *engines);
  return ran;
}

// The benchmark's searches and its loading and unloading of engines wrote into the
// game window's search display and status line: the game's own state comes back, the
// display idle over the game's position and the status line empty.
void ShowGameAfterBenchmark(GameWindow& window, EngineManager& engines) {
  // Resetting needs an engine, but the idle line is shown with or without one.
  if (SrchDisplWindow* search = window.SearchDisplay()) {
    if (ChessEngine* engine = engines.Engine()) search->Reset(*engine);
    search->ShowIdleLine();
  }
  window.ShowStatusText("");
}

}  // namespace

void GameWindowTournamentDisplay::SetTitle(std::string_view title) {
  if (GameWindow* window = Window()) window->SetTitle(title);
}

void GameWindowTournamentDisplay::ShowMessageLine(std::string_view text) {
  if (GameWindow* window = Window()) window->ShowMessageLine(text);
}

void GameWindowTournamentDisplay::ShowStatusLine(std::string_view text) {
  if (GameWindow* window = Window()) window->ShowStatusText(text);
}

// The flag is set before the window is looked up, so it follows the tournament even when no window
// is there. The links are bound to this object, which must therefore outlive the buttons. Both are
// built the same way for adding and removing, so that a removal names the same link as the
// addition.
void GameWindowTournamentDisplay::SetToolButtons(bool on) {
  // The buttons come with the tournament's run and go with it: a later job's bar
  // holds no button of this one.
  buttonsShown_ = on;
  GameWindow* window = Window();
  if (!window) return;
  const CallbackLink adjudicate =
      CallbackLink::Bind<GameWindowTournamentDisplay, &GameWindowTournamentDisplay::OnAdjudicate>(this);
  const CallbackLink crosstable =
      CallbackLink::Bind<GameWindowTournamentDisplay, &GameWindowTournamentDisplay::OnCrosstable>(this);
  if (on) {
    window->AddToolButton(kAdjudicateButton, adjudicate);
    window->AddToolButton(kCrosstableButton, crosstable);
  } else {
    window->RemoveToolButton(kAdjudicateButton, adjudicate);
    window->RemoveToolButton(kCrosstableButton, crosstable);
  }
}

void GameWindowTournamentDisplay::SetDisplayUpdates(bool on) {
  if (GameWindow* window = Window()) window->SetDisplayUpdates(on);
}

void GameWindowTournamentDisplay::SetSeriousMode(bool on) {
  if (GameWindow* window = Window()) window->SetSeriousMode(on);
}

// A window without a board is passed over just like a missing window.
void GameWindowTournamentDisplay::TurnBoard(bool blackAtBottom) {
  GameWindow* window = Window();
  if (BoardWindow* board = window ? window->Board() : nullptr) board->SetFlipped(blackAtBottom ? 1 : 0);
}

// Blocks until the dialog closes, since it runs modally. The list passes to the dialog, the step
// buttons are hidden and a picked game is not reported back.
void GameWindowTournamentDisplay::ShowCrosstable(Database& database, std::unique_ptr<SortedLONGArr> games) {
  ShowGamesCrosstable(database, std::move(games), nullptr, false);
}

// A press that arrives after the buttons were switched off is answered with 0 and does not reach
// the controller.
int32_t GameWindowTournamentDisplay::OnAdjudicate(std::intptr_t) {
  if (!buttonsShown_) return 0;
  TournamentController* controller = Controller();
  return controller ? controller->Adjudicate() : 0;
}

// The answer is 0 in every case; a press with no engine tournament held has no effect.
int32_t GameWindowTournamentDisplay::OnCrosstable(std::intptr_t) {
  if (!buttonsShown_) return 0;
  if (EngineTournament* tournament = HeldEngineTournament()) tournament->ShowCrosstable();
  return 0;
}

// The display and dialog are static because their addresses are handed over and must stay valid
// after this returns. A second call would pass the same two objects again.
void InstallEngineTournaments() {
  static GameWindowTournamentDisplay display;
  static ProgramTournamentDialog dialog;
  SetTournamentWindows(&display, &dialog);
  CommandRegistry& registry = CommandRegistry::Program();
  // New and open share one path and differ only in the file dialog: a new tournament first needs a
  // name to save under.
  registry.Register(kNewTournament, [] { return OpenTournamentCommand(TournamentFileDialog::kSave); });
  registry.Register(kOpenTournament, [] { return OpenTournamentCommand(TournamentFileDialog::kOpen); });
  registry.Register(kNextTournamentGame, NextTournamentGame);
  registry.Register(kBenchmark, RunBenchmarkCommand);
}

}  // namespace zh
