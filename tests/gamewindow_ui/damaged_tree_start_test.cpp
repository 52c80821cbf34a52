// The program started with a damaged default tree: the error box names the tree, the
// technical log gets one line, and the game goes on without it.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "books/tree/opening_tree.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/game_window_startup.h"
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

TEST(GameWindowStartUp, ADamagedDefaultTreeIsReportedAndTheGameGoesOn) {
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  // A default tree that learned a game, whose index was lost since.
  const std::filesystem::path books = std::filesystem::path(config.folder.path()) / "Books";
  std::filesystem::create_directories(books);
  const std::string base = (books / "General").string();
  {
    TQGame game;
    game.header.record = HeaderRecord::Game();
    GameCursor cursor(&game);
    Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
    OpeningTree tree(base);
    ASSERT_EQ(tree.AddGameToTree(game), 0);
  }
  std::filesystem::remove(base + ".cto");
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
  // Nothing was made anew in place of the lost file.
  EXPECT_FALSE(std::filesystem::exists(base + ".cto"));
}

}  // namespace
}  // namespace zh::test
