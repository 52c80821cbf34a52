// The game window's rated game: its start (command 5) and serious mode.
#include "shell/playing_params.h"
#include "widgets/touch_box.h"
#include "board/board_window.h"
#include "engines/chess_engine.h"
#include "engines/elo_estimator.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/game_window_modes.h"

namespace zh {

// The steps run in a fixed order and any of them can end the start with false. What was done by
// then stays: a refusal at the clock or in the dialog leaves the new game in place and friend mode
// off.
bool GameWindow::StartRatedGame(const RatedGameSteps& steps) {
  GameManager* game = links_.game;
  ChessEngine* engine = Engine();
  if (!game || !engine || !links_.playing || !steps.dialog || !steps.start) return false;
  // Has to come before the new game; a 0 here leaves everything below untouched.
  if (game->FinishWithResult() == 0) return false;
  GameModes& modes = Modes();
  links_.playing->Play().friendMode = false;
  game->NewGame();

  // An infinite level gives way to the saved game parameters first, so the clock test below judges
  // those.
  if (engine->Params.SearchType == kLevelInfinite) engine->RestoreGameParams();
  const bool clockSet = engine->Params.SearchType == kLevelClock || modeHost_->RunBlitzClockDialog();
  links_.engines->PauseClock();
  if (!clockSet) return false;
  modes.SetSearchMode(false);
  engine->SaveQueryParams();

  // The dialog gets a copy, so a cancelled one leaves the engine's estimator as it was.
  EloEstimator estimator = engine->Estimator;
  if (!steps.dialog(estimator)) return false;
  modes.EndAnalysisAndBookEdit();
  engine->Estimator = estimator;
  engine->Params.SearchType = kLevelStrength;
  estimator.ApplyTo(engine->Strength);
  const int userColour = steps.start();
  SetSeriousMode(true);
  if (board_) board_->SetFlipped(userColour != 0 ? 1 : 0);
  return true;
}

// Switching off resets only the flag, the touch box and the layout; enginePlays and analysis keep
// the values set on the way in.
void GameWindow::SetSeriousMode(bool on) {
  seriousMode_ = on ? 1 : 0;
  SwapTouchBox(on);
  // A rated game is played against the engine.
  if (on && links_.playing) {
    links_.playing->enginePlays = true;
    links_.playing->analysis = 0;
    Modes();
    modeHost_->ModesChanged();
  }
  Relayout();
}

}  // namespace zh
