// The game window's tree commands: open or create a tree and attach it as the
// engines' book, fill it from database games, learn from them, clear the learned
// values, import another program's book, merge another tree and save the tree
// under a new name. Every failure says why and leaves the tree and the loaded books
// as they were.
#pragma once

#include <string>

namespace zh {

class TreeCommandHost;

// Command ids of the game window's tree menu.
inline constexpr int kOpenTreeCommand = 81;
inline constexpr int kNewTreeCommand = 83;
inline constexpr int kImportGamesCommand = 84;
inline constexpr int kLearnFromDatabaseCommand = 85;
inline constexpr int kClearLearnedCommand = 86;
inline constexpr int kImportBookCommand = 87;
inline constexpr int kMergeTreeCommand = 88;
inline constexpr int kSaveTreeAsCommand = 92;

// Asks for a tree (a new one: its old files go first) and attaches it; true when the
// chosen tree could be opened and attached.
bool OpenTree(TreeCommandHost& host, bool create);
// Makes the tree at `path` the book of every engine object, in place of the tree
// books loaded so far; on failure nothing changes.
bool AttachTree(TreeCommandHost& host, const std::string& path);

// Asks whether the damaged tree at `path` (its .ctg file) is to be rebuilt: the
// error box's text with the question, Yes or No.
bool AskToRebuildTree(const std::string& path);
// Makes the tree at `path` anew from games of a database the user picks, as the import
// command fills a tree, and attaches it. The new tree is written under a temporary name
// and goes over the old files only when complete: until then, and whenever the user
// cancels or a write fails, the old files stay as they are. True when attached.
bool RebuildTree(TreeCommandHost& host, const std::string& path);

void ImportGamesIntoTree(TreeCommandHost& host);
void LearnFromDatabase(TreeCommandHost& host);
void ClearLearnedValues(TreeCommandHost& host);
void ImportBookIntoTree(TreeCommandHost& host);
void MergeTreeIntoOpenTree(TreeCommandHost& host);
void SaveTreeAs(TreeCommandHost& host);

}  // namespace zh
