// The external devices of the program: the list of loaded devices and its settings
// group, the commands sent to every device and the events the devices report, which
// become moves, positions, results and clock displays of the game. One for the
// program, on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/move.h"
#include "engines/device.h"

namespace zh {

class EngineManager;
class GameManager;
class ProfileFile;

// The device game runner of a match against a device, as far as the device manager
// knows it: a partner that answers "ready" sets both its partner-ready bytes.
class DeviceMatchRunner {
 public:
  virtual ~DeviceMatchRunner() = default;
  virtual void OnPartnerReady() { partnerReady[0] = partnerReady[1] = 1; }
  uint8_t partnerReady[2] = {0, 0};
};

// What the devices ask of the game window and the rated game. Every operation has a
// null form.
class DeviceWindowActions {
 public:
  virtual ~DeviceWindowActions() = default;
  virtual bool IsAnalysisOn() const { return false; }
  virtual void ToggleAnalysis() {}
  virtual bool IsEngineOpponentOn() const { return true; }
  virtual void ToggleEngineOpponent() {}
  // The playing setting "engine opponent" off or on.
  virtual void SetEngineOpponentMode(bool on) { (void)on; }
  // Both clock displays in seconds; -1 shows no time.
  virtual void ShowClockTimes(int32_t whiteSeconds, int32_t blackSeconds) {
    (void)whiteSeconds, (void)blackSeconds;
  }
  // The game window starts a match against the device.
  virtual void StartDeviceMatch() {}
  virtual bool IsRatedGame() const { return false; }
  // The rated game is marked ended.
  virtual void EndRatedGame() {}
};

class DeviceManager {
 public:
  struct Links {
    GameManager* game = nullptr;
    EngineManager* engines = nullptr;
    DeviceWindowActions* window = nullptr;  // null: the null form
    int32_t eventWindow = 0;                // the token of the program's event sink
    std::filesystem::path devicesFolder;    // empty: "Devices" beside the program
    std::filesystem::path settingsFile;     // empty: Z5.ini of the user
  };

  // Loads the devices of the "Devices" group.
  explicit DeviceManager(const Links& links);
  // Unloads every device.
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  void SetGameManager(GameManager* game) { links_.game = game; }
  void SetEngineManager(EngineManager* engines) { links_.engines = engines; }
  void SetWindowActions(DeviceWindowActions* window) { links_.window = window; }
  DeviceWindowActions* WindowActions() const { return links_.window; }

  // The "Devices" group.
  void Load();
  void Load(ProfileFile& file);
  void Save();
  void Save(ProfileFile& file) const;

  // The folder of the drivers.
  std::filesystem::path GetDevicesDirectory() const;

  // Adds the device of driver `name` (base name) on COM `port`: listed even when it
  // could not be set up (status -1), then started. Its position, or -1.
  int AddDevice(std::string_view name, int32_t port);
  // Unloads the device at `position`; false when there is none.
  bool RemoveDevice(int position);
  // Unloads every device, the last first.
  void UnloadAll();
  Device* GetDevice(int position);
  int Count() const { return static_cast<int>(devices_.size()); }
  bool HasDevice(int32_t id) const;
  // Whether some device has a line that can answer: its host opened its port. A
  // device without a port, or whose port could not be opened or has gone, has none.
  bool HasLine() const;
  // A device whose line has gone (unplugged and maybe plugged back) is loaded afresh on
  // its port, in its place in the list, and waited for a moment; the number reloaded.
  int ReopenGoneLines();
  // Asks every device for its names, waiting at most 1 s for each missing one; true
  // when all were known already.
  bool WaitForNames();

  // Commands to every device; each answers the number of devices (SendMove: true).
  int SendCommand(int32_t code);
  bool SendMove(const Move& move);
  int SendResetCommand();
  int RequestMove();
  int SendOnOff(bool on);
  int SendBookOff();
  int SendDrawOffer();
  int SendResign();
  int StartMatch(DeviceMatchRunner* runner);
  int SendPartnerReady();
  int SendNotReady();
  int SendSaveGame();

  // The game window marks the rated game ended.
  void EndRatedGame() { Window().EndRatedGame(); }

  // A device event as the host posted it (record of sizeof(DeviceEventRecord) bytes).
  void OnDeviceEvent(int32_t code, int32_t id, const void* record);

  // The match runner registered by StartMatch (cleared by the runner with null).
  DeviceMatchRunner* MatchRunner() const { return matchRunner_; }
  void SetMatchRunner(DeviceMatchRunner* runner) { matchRunner_ = runner; }
  bool EventsEnabled() const { return eventsEnabled_ != 0; }
  void SetEventsEnabled(bool on) { eventsEnabled_ = on ? 1 : 0; }
  bool IsPartner() const { return partner_ != 0; }
  void SetPartner(bool on) { partner_ = on ? 1 : 0; }

 private:
  void OnGameEvent(Device& device, const void* record);
  DeviceWindowActions& Window();

  Links links_;
  DeviceMatchRunner* matchRunner_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
  uint8_t eventsEnabled_ = 1;
  uint8_t partner_ = 0;
};

}  // namespace zh
