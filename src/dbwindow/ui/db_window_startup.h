// Puts the database window into the program's start-up: the stage "DBWindow" makes
// it, the test sets find its database, and the game window's save, step and replace
// commands reach it.
#pragma once

#include "dbwindow/ui/db_window.h"

namespace zh {

class AppShell;

void InstallDatabaseWindow();
// The database window of the running program; null when it has none.
DBWindow* ProgramDBWindow(AppShell& app);
// The calls into other subsystems that the program's database window makes; tests put
// recording ones in place (null: the program's).
void SetDbWindowCalls(DbWindowCalls* calls);

}  // namespace zh
