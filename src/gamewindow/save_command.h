// Command 36 (Ctrl+S): the game of the game manager is saved into the database that
// the settings name as the current one, through the game attributes question.
#pragma once

namespace zh {

class AppParams;
class CommandRegistry;
class DatabaseManager;
class GameManager;

// Result codes beside the game manager's own (0 saved, 1 cancelled, others failed).
inline constexpr int kSaveNoDatabase = -1;

// Opens the current database ("CurrentDB"; the default reference database when the
// setting is empty) through the manager, saves the game into it and lets it go again.
// A database that cannot be opened, or a save that fails, gets an error box; the game
// stays as it was.
int SaveToCurrentDatabase(AppParams& app, GameManager& game, DatabaseManager* databases);

// Enters the save command; the handler takes the program's database manager at the
// time it runs. True from the handler when the game was saved.
void RegisterSaveCommand(CommandRegistry& registry, AppParams& app, GameManager& game);

}  // namespace zh
