// The openings of a match against a device opponent and their set-up on the device:
// the opening games are taken from a database in turn, deleted ones skipped, and each
// is set up on the device with fixed pauses, its moves sent again until the device
// confirms the position.
#pragma once

#include <cstdint>

#include "engines/device_match_setup.h"

namespace zh {

class DeviceManager;

class DeviceMatchState final : public DeviceMatchSetup {
 public:
  // The pause before and between the commands of a set-up and after each move.
  static constexpr uint32_t kPauseMs = 1400;
  // How long a set-up waits for the opponent program's answer.
  static constexpr uint32_t kOpponentWaitMs = 70000;
  // Device command that switches the opponent's opening book off.
  static constexpr int32_t kBookOffCommand = 264;

  explicit DeviceMatchState(DeviceManager* devices = nullptr) : devices_(devices) {}
  void AttachDevices(DeviceManager* devices) { devices_ = devices; }

  bool BeginMatch(int32_t lastOpening) override;
  // The game after the last one used, deleted games skipped, past the end to game 1
  // once; without one, "No opening game in database" and false.
  bool LoadNextOpening(Database& openings, GameManager& game) override;
  void SetUpOnDevice(GameManager& game) override;

  // The number of the last opening game used, 0 before the first.
  int32_t openingNumber = 0;

 private:
  // Waits `ms` with events running; true when the set-up is to end (done, cancelled
  // or the program quits).
  bool Pause(uint32_t ms);
  // One pass over the moves up to the cursor, each followed by a pause; true when the
  // set-up is to end.
  bool SendMoves(GameManager& game);

  DeviceManager* devices_ = nullptr;
};

}  // namespace zh
