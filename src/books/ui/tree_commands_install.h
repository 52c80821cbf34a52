// Puts the tree commands into the program: the game window's tree menu items and keys
// (open, new, import games, learn, clear, other books, merge, save as) and the
// engines' trees learning every finished game.
#pragma once

namespace zh {

class TreeCommandHost;
struct ShellHooks;

// Registers the commands and the offer to rebuild a damaged tree; the learner goes
// into the hooks.
void InstallTreeCommands(ShellHooks& hooks);
// Takes the commands and the offer out again.
void UninstallTreeCommands();
// The program's host of the commands (tests replace parts of it).
TreeCommandHost& ProgramTreeCommandHost();

}  // namespace zh
