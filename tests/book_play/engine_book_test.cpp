// Engines playing from loaded books: the engine object driving stockfish through the
// bridge module takes its opening moves from the book without a search, searches
// once the game leaves the book, and searches from the start when the book is removed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "books/book_manager.h"
#include "books/loaded_books.h"
#include "core/rules/movelist.h"
#include "database/game/game_cursor.h"
#include "database/eco_text.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"

namespace zh {
namespace {

class EngineBookTest : public test::EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  bool Start() {
    if (!std::filesystem::exists(ZH_STOCKFISH)) return false;
    for (int i = 0; i < 2; ++i) pool.CreateSession();
    bridge = Load(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng");
    if (bridge == nullptr) return false;
    Engine().InstallEngine(bridge);
    Engine().MoveReadyLink = CallbackLink(this, [](void* self, std::intptr_t) {
      ++static_cast<EngineBookTest*>(self)->moves;
      return int32_t{1};
    });
    Engine().Params.SearchType = kLevelFixedDepth;
    Engine().Params.SearchDepth = 4;
    Engine().Params.Validation = 0;
    return Engine().GetActiveInstance() == bridge;
  }
  ChessEngine& Engine() { return *pool.GetSession(0); }

  // Starts the engine's turn at the cursor's position; its move, and whether it came
  // from the book without a search.
  Move Turn(bool& fromBook) {
    Engine().SetGame(cursor);
    const int before = moves;
    EXPECT_TRUE(Engine().StartSearch());
    fromBook = moves == before + 1 && !Engine().Searching;
    if (!fromBook) {
      EXPECT_TRUE(WaitFor([&] { return moves == before + 1; }));
    }
    Move move;
    EXPECT_TRUE(Engine().ChooseMove(move));
    return move;
  }

  EnginePool pool;
  EngineInstance* bridge = nullptr;
  TQGame game;
  GameCursor cursor{&game};
  int moves = 0;
};

TEST_P(EngineBookTest, OpeningMovesComeFromTheBookUntilItEnds) {
  if (!Start()) GTEST_SKIP() << "stockfish or the bridge is missing";
  const std::string path = GetParam();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  LoadedBookList books;
  // The start-up options: tournament style, tree mode 2, range books on, ECO first off.
  ASSERT_EQ(books.AddBookWithOptions(path, 0, 2, true, false), 0);
  OpeningBookManager& manager = *books.Get(0);
  for (int i = 0; i < pool.Count(); ++i) ASSERT_EQ(pool.GetSession(i)->Book, &manager);

  int fromBookCount = 0;
  bool searched = false;
  for (int turn = 0; turn < 80 && !searched; ++turn) {
    const Position before = cursor.GetPosition();
    MoveList known;
    const int n = manager.CurrentBook()->FindMoves(0, before, known);
    bool fromBook = false;
    const Move move = Turn(fromBook);
    ASSERT_FALSE(move.IsNull()) << turn;
    if (fromBook) {
      ++fromBookCount;
      bool listed = false;
      for (int i = 0; i < n; ++i) listed |= known.At(i).from == move.from && known.At(i).to == move.to;
      EXPECT_TRUE(listed) << turn << " " << move.ToLongText();
    } else {
      searched = true;
      EXPECT_EQ(fromBookCount, turn) << "every move before the first search came from the book";
      EXPECT_TRUE(manager.CurrentBook()->ChooseMoveForPlay(before).IsNull()) << "the book has no move here";
    }
    ASSERT_EQ(cursor.AddMove(move.from, move.to, move.promotion, 0), 0);
  }
  EXPECT_GE(fromBookCount, 2);
  RecordProperty("book_moves", fromBookCount);
  EXPECT_TRUE(searched) << "the game left the book";

  // Without the book every engine object searches from the first move on.
  ASSERT_TRUE(books.RemoveAt(0));
  for (int i = 0; i < pool.Count(); ++i) EXPECT_EQ(pool.GetSession(i)->Book, nullptr);
  cursor.ClearGame();
  bool fromBook = true;
  EXPECT_FALSE(Turn(fromBook).IsNull());
  EXPECT_FALSE(fromBook);
  Engine().Shutdown();
}

const char* DefaultTree() {
  static const std::string path = std::string(ZH_DATA_DIR) + "/General.ctg";
  return path.c_str();
}

INSTANTIATE_TEST_SUITE_P(Books, EngineBookTest, ::testing::Values(ZH_OPENINGS_BOOK, DefaultTree()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "BookFile" : "Tree");
                         });

// The engine manager of the program holds the real list; a new game closes the range
// books that the last one opened.
TEST_F(EngineBookTest, ANewGameClosesTheRangeBooks) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zh_books_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"Main.zbk", "B20-B99.zbk"})
    std::filesystem::copy_file(ZH_OPENINGS_BOOK, folder / name, std::filesystem::copy_options::overwrite_existing);
  {
    EngineManager manager{token, std::make_unique<LoadedBookList>()};
    BookOptions options;
    options.multiOn = true;
    options.earlySwitch = true;
    const int index = manager.Books().AddBookWithOptions((folder / "Main.zbk").string(), options);
    auto* book = dynamic_cast<OpeningBookManager*>(manager.Books().At(index));
    ASSERT_NE(book, nullptr);
    test::Enter(cursor, "e2e4 c7c5 g1f3 b8c6");
    EXPECT_FALSE(book->GameBookMove(cursor, TextToEco("B33", false)).IsNull());
    EXPECT_EQ(book->GetBookName(), "B20-B99.zbk");
    manager.ResetClocks(0);
    EXPECT_EQ(book->GetBookName(), "Main.zbk");
    for (const EcoBookEntry& e : book->Entries()) EXPECT_EQ(e.book, nullptr) << e.name;
    manager.ReleaseAll();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zh
