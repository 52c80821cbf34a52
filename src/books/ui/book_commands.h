// Puts the book dialogs and the book move list into the program: the game window's
// book commands (options F4, load Ctrl+B and F5), the engine dialogs' book buttons and
// the book list of the search display.
#pragma once

#include <string>

class QWidget;

namespace zh {

void InstallBookDialogs();

// The game window's commands: the book load dialog for every engine object, and the
// options of the current engine object's book. True after OK.
bool RunLoadBookCommand();
bool RunBookOptionsCommand();

// The participant dialog's book picker.
bool PickBookFile(std::string& path);

}  // namespace zh
