// The game hooks of the program's engine side: start-up, report dispatch and close
// reach the engine table and the engine manager through them. The hooks installed
// before (the game manager's) still answer everything else, and are asked too
// whether their engines are gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/shell_hooks.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/game/game_item.h"
#include "engines/device_manager.h"
#include "engines/devicehost/device_host.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/game/game_manager.h"

namespace zh {

class EngineHooks : public GameHooks {
 public:
  explicit EngineHooks(EngineTable& table, EngineManager* manager = nullptr, GameHooks* next = nullptr)
      : table_(table), manager_(manager), next_(next) {}

  EngineTable& Table() { return table_; }
  // The game manager whose game is autosaved at close and reloaded at start.
  void SetGameManager(GameManager* game) { game_ = game; }
  // The device manager whose devices' reports arrive here.
  void SetDeviceManager(DeviceManager* devices) { devices_ = devices; }

  void LoadDefaultEngine(std::string_view bookTree) override {
    if (manager_ != nullptr) manager_->LoadDefaultEngine(bookTree);
  }
  void SaveEngineSetup() override {
    if (manager_ != nullptr) manager_->SaveSetup();
  }
  bool HasEngineTable() const override { return true; }
  int32_t HashSizeKb() const override { return table_.DefaultHashKb(); }
  bool IsLiveEngine(int32_t id) const override { return table_.IsReady(id); }
  void DispatchEngineReport(int32_t code, int32_t id, const void* block) override {
    table_.Dispatch(code, id, block);
  }
  void OnEngineEnded(int32_t id) override { table_.OnHostGone(id); }
  bool AllEnginesGone() const override { return table_.AllGone() && (next_ == nullptr || next_->AllEnginesGone()); }
  void ReleaseAllEngines() override {
    if (manager_ != nullptr)
      manager_->ReleaseAll();
    else
      table_.ReleaseAll();
    if (next_ != nullptr) next_->ReleaseAllEngines();
  }

  // The game manager's, and the hooks installed before.
  void RefreshTexts() override {
    if (game_ != nullptr) game_->UpdateViews(true);
    if (next_ != nullptr) next_->RefreshTexts();
  }
  bool AutosaveGame() override {
    // The exit's autosave asks no question: it runs once the event loop has ended,
    // where no answer could be given. The close asked it while the window was up.
    const bool saved = game_ != nullptr && game_->AutosaveGame(false, true) != 0;
    return (next_ != nullptr && next_->AutosaveGame()) || saved;
  }
  void ReloadSavedGame() override {
    if (game_ != nullptr) game_->LoadAutosavedGame();
    if (next_ != nullptr) next_->ReloadSavedGame();
  }

  // The device manager's, else the hooks installed before. At close the list is
  // saved, then every device unloaded.
  bool HasDeviceManager() const override {
    return devices_ != nullptr || (next_ != nullptr && next_->HasDeviceManager());
  }
  bool IsKnownDevice(int32_t id) const override {
    if (devices_ != nullptr) return devices_->HasDevice(id);
    return next_ != nullptr && next_->IsKnownDevice(id);
  }
  void OnDeviceMessage(int32_t code, int32_t id, const void* block) override {
    if (devices_ != nullptr) {
      if (const int32_t event = Ser21(code); event != 0) devices_->OnDeviceEvent(event, id, block);
    } else if (next_ != nullptr) {
      next_->OnDeviceMessage(code, id, block);
    }
  }
  void CloseDevices() override {
    if (devices_ != nullptr) {
      devices_->Save();
      devices_->UnloadAll();
    }
    if (next_ != nullptr) next_->CloseDevices();
  }

  // The user dialogs' calls: the game manager's, else the hooks installed before. The
  // player names follow the settings that the dialog has just changed.
  void UpdatePlayerNames() override {
    if (game_ == nullptr) {
      if (next_ != nullptr) next_->UpdatePlayerNames();
      return;
    }
    if (syncSettings_) syncSettings_();
    game_->UpdatePlayerNames();
  }
  void UpdateAll() override {
    if (game_ != nullptr)
      game_->UpdateAll();
    else if (next_ != nullptr)
      next_->UpdateAll();
  }
  bool IsRatedGame() const override {
    if (game_ != nullptr) return game_->IsRatedGame() || RatedGame().IsRunning();
    return next_ != nullptr && next_->IsRatedGame();
  }
  // The game of the database at `path`: the current game's own database when it lies
  // there (the game overview shows the current game), else the one open there.
  void LoadGame(std::string_view path, int32_t number, int ply) override {
    if (game_ == nullptr) {
      if (next_ != nullptr) next_->LoadGame(path, number, ply);
      return;
    }
    Database* database = game_->Game().database.get();
    if (database == nullptr || database->GetFilePath() != path) {
      DatabaseManager* open = CurrentDatabaseManager();
      database = open != nullptr ? open->Find(std::string(path)) : nullptr;
    }
    if (database != nullptr) game_->LoadGame(database, number, ply, false);
  }
  // Brings the game manager's copy of the settings up to date (the user's names).
  void SetSettingsSync(std::function<void()> sync) { syncSettings_ = std::move(sync); }
  std::vector<std::pair<std::string, std::string>> EngineCredits() override {
    std::vector<std::pair<std::string, std::string>> credits;
    for (int i = 0; i < table_.Count(); ++i)
      if (EngineInstance* instance = table_.GetInstance(i))
        credits.emplace_back(instance->GetName(), instance->GetAuthor());
    if (credits.empty() && next_ != nullptr) return next_->EngineCredits();
    return credits;
  }

 private:
  EngineTable& table_;
  EngineManager* manager_;
  GameHooks* next_;
  GameManager* game_ = nullptr;
  DeviceManager* devices_ = nullptr;
  std::function<void()> syncSettings_;
};

}  // namespace zh
