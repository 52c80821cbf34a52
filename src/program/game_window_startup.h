// Puts the game window and the clock panel into the program's start-up: the stage
// "Game window..." makes the game window, engine queries show the panel, and the
// work windows reach the application through its shell.
#pragma once

namespace zh {

void InstallGameWindowFactories();

}  // namespace zh
