/*
 * Carries out device requests through the window's shared links and its own commands: queries read
 * the current playing settings, which count as off when absent, while changes go through the
 * window's modes, settings sync, menu handler and rated game.
 */
#include "gamewindow/ui/game_window_devices.h"

#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "engines/engine_views.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"

namespace zh {

namespace {

constexpr int kDeviceMatchCommand = 7;

// Negative input becomes the time-over marker instead of being scaled; 90 gives 9000. Seconds must
// not exceed 21474836, or the product overflows int32_t.
int32_t Hundredths(int32_t seconds) { return seconds < 0 ? ClockView::kTimeOver : seconds * 100; }

}  // namespace

// Built on the first request and owned by the window, so later calls return the same object.
DeviceWindowActions* GameWindow::DeviceActions() {
  if (!deviceActions_) deviceActions_ = std::make_unique<GameWindowDevices>(*this, links_);
  return deviceActions_.get();
}

bool GameWindowDevices::IsAnalysisOn() const { return links_.playing && links_.playing->analysis != 0; }

void GameWindowDevices::ToggleAnalysis() { w_.Modes().ToggleAnalysis(); }

bool GameWindowDevices::IsEngineOpponentOn() const { return links_.playing && links_.playing->enginePlays; }

void GameWindowDevices::ToggleEngineOpponent() { w_.Modes().ToggleEngineOpponent(); }

void GameWindowDevices::SetEngineOpponentMode(bool on) {
  if (!links_.playing) return;
  links_.playing->enginePlays = on;
  // Must follow the assignment, since the sync hands on the flag's new value.
  w_.SyncGameSettings();
}

void GameWindowDevices::ShowClockTimes(int32_t whiteSeconds, int32_t blackSeconds) {
  SetClockWhiteRemaining(Hundredths(whiteSeconds));
  SetClockBlackRemaining(Hundredths(blackSeconds));
}

void GameWindowDevices::StartDeviceMatch() { w_.OnMenuCommand(kDeviceMatchCommand); }

bool GameWindowDevices::IsRatedGame() const {
  // A hook in the links, when set, decides alone; the window's rated game is asked only without
  // one.
  return links_.ratedGame ? links_.ratedGame() : RatedGame().IsRunning();
}

void GameWindowDevices::EndRatedGame() {
  // Goes by the rated game's own state, not the hook, so a call with none running does nothing.
  if (RatedGame().IsRunning()) RatedGame().GameFinished();
}

}  // namespace zh
