// A second start of the program over the user's folder while the first one runs: the
// first holds its default tree (as the tree object below holds it, on descriptions of
// its own), and the second says that the tree is in use. Nothing calls the tree
// damaged or offers to rebuild it, the new-tree and open-tree commands leave it alone,
// and its files stay byte for byte; once the first lets go, the tree is the engines'
// book again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "books/loaded_books.h"
#include "books/commands/tree_commands.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_pane_install.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/toolbox/paged_file.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/engine_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"
#include "shell/shell_hooks.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

std::string BytesOfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
}

std::map<std::string, std::string> TreeFilesNow(const std::string& base) {
  std::map<std::string, std::string> files;
  for (const char* e : {".ctg", ".ctb", ".cto", ".tqj"}) files[e] = BytesOfFile(base + e);
  return files;
}

// A tree of split buckets, as a user's tree is after some games.
void MakeUsersTree(const std::string& base) {
  OpeningTree tree(base);
  for (int seed = 0; seed < 40; ++seed) {
    TQGame game;
    game.header.record = HeaderRecord::Game();
    GameCursor cursor(&game);
    for (int ply = 0; ply < 14; ++ply) {
      MoveList legal;
      if (legal.GenerateLegal(cursor.GetPosition()) == 0) break;
      const MoveCode& m = legal.At((seed * 5 + ply * 11 + seed * ply) % legal.Count());
      ASSERT_EQ(cursor.AddMove(m.from, m.to, m.promotion, 0), 0);
    }
    ASSERT_EQ(tree.AddGameToTree(game), 0);
  }
}

bool EnginesPlayFromTheTree() {
  EngineManager* engines = EngineManager::Current();
  auto* books = engines ? dynamic_cast<LoadedBookList*>(&engines->Books()) : nullptr;
  if (books == nullptr || books->Count() != 1 || !books->Get(0)->IsPositionTree()) return false;
  TreeBook* book = books->Get(0)->DefaultBook()->AsTreeBook();
  return book && book->Tree() && book->Tree()->Status() == 0;
}

TEST(SecondStart, TheTreeThatTheFirstProgramHoldsIsInUseAndStaysAsItIs) {
  ShellHooks hooks;
  InstallTreePane();
  InstallTreeCommands(hooks);
  ConfigFolder config;
  RecordingServices services;
  const fs::path books = fs::path(config.folder.path()) / "Books";
  fs::create_directories(books);
  const std::string base = (books / "General").string(), path = base + ".ctg";
  MakeUsersTree(base);
  const auto before = TreeFilesNow(base);
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.defaultBook = path;
  const std::string inUse = "ErrorBox: The tree is in use by another program: " + path;
  {
    // The first program plays from its tree: its files are open, under their locks.
    OpeningTree first(base);
    ASSERT_EQ(first.Status(), 0);
    ASSERT_TRUE(FileHeldElsewhere(path));
    // The user would answer Yes to a rebuild offer.
    services.answers = {true, true};
    bool withoutTree = false;
    RunProgramOnce(options, [&](ZelkoApp&) {
      withoutTree = !EnginesPlayFromTheTree();
      Services scripted;
      scripted.fileDialogs = &services;
      ScopedServices dialogs(scripted);
      // New tree over it, then Open tree of it: both say that it is in use.
      for (const int command : {kNewTreeCommand, kOpenTreeCommand}) {
        FileDialogAnswer chosen;
        chosen.ok = true;
        chosen.path = path;
        services.fileDialogAnswers = {chosen};
        CommandRegistry::Program().Run(command);
      }
    });
    EXPECT_TRUE(withoutTree);
    EXPECT_TRUE(services.CallsStartingWith("AskYesNo").empty()) << "no rebuild offered";
    EXPECT_EQ(services.CallsStartingWith(inUse).size(), 3u);
    EXPECT_TRUE(services.CallsStartingWith("ErrorBox: Cannot open").empty());
    EXPECT_TRUE(TreeFilesNow(base) == before);
    EXPECT_EQ(first.Status(), 0);
  }
  // The first program has ended: the next start plays from the tree.
  services.calls.clear();
  bool attached = false;
  RunProgramOnce(options, [&](ZelkoApp&) { attached = EnginesPlayFromTheTree(); });
  EXPECT_TRUE(attached);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox: Cannot open").empty());
  EXPECT_TRUE(services.CallsStartingWith(inUse).empty());
  UninstallTreeCommands();
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
}

}  // namespace
}  // namespace zh::test
