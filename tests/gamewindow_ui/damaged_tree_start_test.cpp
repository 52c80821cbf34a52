// The program started with a damaged default tree (its index lost, its tree file lost
// or emptied): the error box names the tree, the technical log gets one line, no file
// is made anew or written over, and the game goes on without it.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "database/game_test_util.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Bytes(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? ReadText(path) : std::string("(none)");
}

// The user's default tree, which has learned games, and what happened to it since.
struct TreeDamageAtStart {
  const char* name;
  const char* lost;  // the extension of the lost file
  bool emptied;      // the file is there with nothing in it
};

class DamagedDefaultTree : public testing::TestWithParam<TreeDamageAtStart> {};

TEST_P(DamagedDefaultTree, IsReportedLeftAsItIsAndTheGameGoesOn) {
  const TreeDamageAtStart& damage = GetParam();
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  const std::filesystem::path books = std::filesystem::path(config.folder.path()) / "Books";
  std::filesystem::create_directories(books);
  const std::string base = (books / "General").string();
  {
    OpeningTree tree(base);
    for (int seed = 0; seed < 60; ++seed) ASSERT_EQ(tree.AddGameToTree(WalkedGame(seed, 16)), 0);
    ASSERT_GT(tree.Files().Pages().PageCount(), 4u) << "a tree of split buckets";
  }
  const std::string lost = base + "." + damage.lost;
  if (damage.emptied) std::ofstream(lost, std::ios::trunc);
  else std::filesystem::remove(lost);
  std::map<std::string, std::string> before;
  for (const char* e : {".ctg", ".ctb", ".cto"}) before[e] = Bytes(base + e);
  const std::string path = base + ".ctg";
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.defaultBook = path;
  std::unique_ptr<ZelkoApp> app;
  int plies = 0;
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    auto* board = window ? dynamic_cast<BoardWindow2D*>(window->BoardWidget()) : nullptr;
    EXPECT_TRUE(board);
    if (board) {
      window->resize(1280, 1024);
      app->Frame()->show();
      // The user's move is played without a book behind it.
      DragMove(*board, 4 * 8 + 1, 4 * 8 + 3);  // e2-e4
      QCoreApplication::processEvents();
      plies = app->Games()->Cursor().LineEnd();
    }
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Cannot open"),
            std::vector<std::string>{"ErrorBox: Cannot open\n" + path});
  EXPECT_EQ(Count(ReadText(std::filesystem::path(config.folder.path()) / "zelkohome" / "protocol.txt"), path), 1);
  EXPECT_EQ(plies, 1);
  // Nothing was made anew in place of the lost file, and nothing written over the rest.
  for (const char* e : {".ctg", ".ctb", ".cto"}) EXPECT_TRUE(Bytes(base + e) == before[e]) << e;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDefaultTree,
                         testing::Values(TreeDamageAtStart{"IndexLost", "cto", false},
                                         TreeDamageAtStart{"TreeFileLost", "ctg", false},
                                         TreeDamageAtStart{"TreeFileEmptied", "ctg", true}),
                         [](const testing::TestParamInfo<TreeDamageAtStart>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zh::test
