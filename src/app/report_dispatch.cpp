/*
 * Passes a report on to the game hooks only after checks on its code and receiver; one that fails
 * is dropped without notice.
 */
#include "app/report_dispatch.h"

#include "shell/shell_hooks.h"

namespace zh {

void DispatchEngineReport(int32_t code, int32_t engineId, const void* block) {
  GameHooks& game = Game();
  if (code == 0 || !game.HasEngineTable()) return;
  // Tested before the live check, so an end notice needs neither.
  if (code == kEngineEndedCode) {
    game.OnEngineEnded(engineId);
  } else if (block != nullptr && game.IsLiveEngine(engineId)) {
    game.DispatchEngineReport(code, engineId, block);
  }
}

void DispatchDeviceReport(int32_t code, int32_t deviceId, const void* block) {
  GameHooks& game = Game();
  if (code == 0 || block == nullptr || !game.HasDeviceManager()) return;
  if (game.IsKnownDevice(deviceId)) game.OnDeviceMessage(code, deviceId, block);
}

}  // namespace zh
