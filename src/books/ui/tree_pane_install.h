// Puts the opening tree's pane into the game window's right-hand panel: book editing
// shows it over the current engine object's tree book.
#pragma once

namespace zh {

void InstallTreePane();

}  // namespace zh
