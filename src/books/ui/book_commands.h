// Puts the book dialogs and the book move list into the program: the game window's
// book commands (options F4, load Ctrl+B and F5), the engine dialogs' book buttons,
// the participant dialog's book picker and the book list of the search display.
#pragma once

namespace zh {

void InstallBookDialogs();

// The game window's commands: the book load dialog for every engine object, and the
// options of the current engine object's book. True after OK.
bool RunLoadBookCommand();
bool RunBookOptionsCommand();

}  // namespace zh
