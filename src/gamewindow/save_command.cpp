/*
 * Opens the current database, hands it to the game manager's save and passes the answer back, with
 * an error box for failures. The registered command reduces that answer to whether the game was
 * saved.
 */
#include "gamewindow/save_command.h"

#include <string>

#include "app/app_params.h"
#include "app/message_ids.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"

namespace zh {

namespace {

constexpr int kSaveCommand = 36;
constexpr int kSaved = 0, kCancelled = 1;

}  // namespace

int SaveToCurrentDatabase(AppParams& app, GameManager& game, DatabaseManager* databases) {
  if (app.currentDb.empty()) app.currentDb = app.DefaultReferenceDB();
  // Without a manager the pointer stays null and takes the same path as a failed open.
  TQFileDatabase* database =
      databases ? databases->Open(app.currentDb, DatabaseManager::kUnknown) : nullptr;
  if (!database) {
    ErrorBox(GetMessageText(msg::M_SAVE_DATABASE_NOT_OPENED) + "\n" + app.currentDb);
    return kSaveNoDatabase;
  }
  const int answer = game.SaveGame(database);
  if (answer != kSaved && answer != kCancelled) ErrorBox(GetMessageText(msg::M_SAVE_GAME_FAILED));
  // Reached after success, cancel and failure alike, so each successful open is released.
  databases->Release(database);
  return answer;
}

void RegisterSaveCommand(CommandRegistry& registry, AppParams& app, GameManager& game) {
  registry.Register(kSaveCommand, [&app, &game] {
    return SaveToCurrentDatabase(app, game, CurrentDatabaseManager()) == kSaved;
  });
}

}  // namespace zh
