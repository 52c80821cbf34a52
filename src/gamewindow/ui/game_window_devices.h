// What the external devices ask of the game window: its playing modes, its clock
// displays, the match against a device and the rated game.
#pragma once

#include "engines/device_manager.h"

namespace zh {

class GameWindow;
struct GameWindowLinks;

class GameWindowDevices final : public DeviceWindowActions {
 public:
  GameWindowDevices(GameWindow& window, const GameWindowLinks& links) : w_(window), links_(links) {}

  bool IsAnalysisOn() const override;
  void ToggleAnalysis() override;
  bool IsEngineOpponentOn() const override;
  void ToggleEngineOpponent() override;
  // The playing setting, and the game manager's copy of it at once.
  void SetEngineOpponentMode(bool on) override;
  // The device's own clock on both displays of the current clock (-1: no time).
  void ShowClockTimes(int32_t whiteSeconds, int32_t blackSeconds) override;
  // As the device-match command of the menu.
  void StartDeviceMatch() override;
  bool IsRatedGame() const override;
  void EndRatedGame() override;

 private:
  GameWindow& w_;
  const GameWindowLinks& links_;
};

}  // namespace zh
