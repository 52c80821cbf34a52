/*
 * Connects the rated game manager with the program's windows. InstallRatedGameWindows sets up the
 * display through which balance, awards and sounds are shown, and registers the rated game command
 * and two cells of the serious mode. The handlers look up the shell and the current game window
 * anew at each call and return false when something they need is absent. RunRatedGameCommand hands
 * the window two steps, one for the dialog and one for the start.
 */
#include "tournament/ui/rated_game_program.h"

#include <memory>

#include "shell/app_params.h"
#include "app/game_offers.h"
#include "shell/shell_hooks.h"
#include "app/ui/logon_dialog.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "coach/ui/sound_hooks.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "tournament/ui/award_dialog.h"
#include "tournament/ui/rated_game_dialog.h"

namespace zh {

namespace {

constexpr int kRatedGameCommand = 5;
// The cell numbers are offsets: they are registered as kSeriousCellBase + 41 and kSeriousCellBase
// + 42.
constexpr int kTakeBackCell = 41;
constexpr int kDoublingCell = 42;

RatedGameManager* Manager() {
  AppShell* app = AppShell::Instance();
  return app ? app->RatedGames() : nullptr;
}

// The user's take-back of his last move, while the engine has not thought too long.
bool TakeBackCell() {
  AppShell* app = AppShell::Instance();
  GameManager* game = app ? app->Games() : nullptr;
  if (!game) return false;
  // The true returned below says that the request was passed on, not that the move was taken back.
  game->RequestTakeBack();
  return true;
}

// The user doubles the stake; not in a tournament game.
bool DoublingCell() {
  RatedGameManager* manager = Manager();
  GameWindow* window = GameWindow::Current();
  if (!manager || manager->IsTournamentGame() || !window || !window->Offers()) return false;
  window->Offers()->OfferDoubling();
  return true;
}

}  // namespace

void ProgramRatedDisplay::ShowAccount(int32_t balance, int32_t stake) {
  GameWindow* window = GameWindow::Current();
  // Balance changes may be reported while no game window or no serious mode display exists; the
  // call then does nothing.
  if (SeriousModeDisplay* display = window ? window->GetSeriousModeDisplay() : nullptr)
    display->SetAccount(balance, stake);
}

void ProgramRatedDisplay::LeaveSeriousMode() {
  if (GameWindow* window = GameWindow::Current()) window->SetSeriousMode(false);
}

std::string ProgramRatedDisplay::AwardRemark() {
  Chatter* chatter = sound_ ? sound_->TheChatter() : nullptr;
  if (!chatter) return {};
  // The event has to be spoken first, since GetText() is read for the remark it leaves behind.
  // Without a chatter the award is shown with an empty remark.
  chatter->SayGeneralEvent126();
  return chatter->GetText();
}

void ProgramRatedDisplay::ShowAward(int32_t, const std::string& title) {
  AppShell* app = AppShell::Instance();
  // The fallback covers a missing shell or missing settings, so that the award can still be shown.
  const std::string face = app && app->App() ? app->App()->arialFontName : "Arial";
  ModalDialogAWARD dialog(GameWindow::Current(), QString::fromStdString(AwardRemark()),
                          QString::fromStdString(title), QString::fromStdString(face));
  dialog.Run();
}

void ProgramRatedDisplay::PlayWinnerPiece() { Coach().PlayRandomPiece(); }

void ProgramRatedDisplay::SetEngineCallback(bool on) {
  if (GameWindow* window = GameWindow::Current()) window->BindEngineRemarks(on);
}

bool RunRatedGameCommand() {
  AppShell* app = AppShell::Instance();
  GameWindow* window = GameWindow::Current();
  RatedGameManager* manager = Manager();
  if (!app || !window || !manager || !app->App() || !app->Playing()) return false;
  AppParams& params = *app->App();
  PlayingParams& playing = *app->Playing();
  RatedGameSteps steps;
  // The steps capture local variables and the references to the settings, so they must not be
  // called after this function has returned.
  steps.dialog = [&](EloEstimator& estimator) {
    RatedGameDialogLinks links;
    links.manager = manager;
    links.playing = &playing;
    // The logon dialog gets the same playing settings that the rated game dialog writes.
    links.changeUser = [&] { return RunLogonDialog(window, params, playing); };
    ModalDialogTOURN_GAME dialog(window, estimator, links);
    return dialog.Run();
  };
  // The colour is asked for after StartGame, so it is the one that holds once the game has been
  // started.
  steps.start = [manager] {
    manager->StartGame();
    return manager->UserColour();
  };
  return window->StartRatedGame(steps);
}

void InstallRatedGameWindows(SoundHooks* sound) {
  // SetRatedGameDisplay receives a bare pointer, so the static owner keeps the display alive after
  // this function returns. Calling this again replaces the display and registers the new one.
  static std::unique_ptr<ProgramRatedDisplay> display;
  display = std::make_unique<ProgramRatedDisplay>(sound);
  SetRatedGameDisplay(display.get());
  CommandRegistry& registry = CommandRegistry::Program();
  registry.Register(kRatedGameCommand, RunRatedGameCommand);
  registry.Register(kSeriousCellBase + kTakeBackCell, TakeBackCell);
  registry.Register(kSeriousCellBase + kDoublingCell, DoublingCell);
}

}  // namespace zh
