// Games that are left, loaded and stored: the autosave of a game worth keeping, a new
// game and a new position, loading (refused, failed, done) and the reload at start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "engines/game/game_manager_fixture.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Checks how a game manager stores the game it leaves and loads others, using real database files
// in a temporary folder. A test plays part of this line with scripted engine replies, lets NewGame
// or AutosaveGame store it, then opens the configured database and reads the game back or loads
// it. Each database opened that way is released again by the test. The line holds 20 plies, so a
// test can ask for at most ten engine moves.
constexpr const char* kLine =
    "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 e1g1 e8g8 b1d2 a7a6 a2a4 c8e6 h2h3 h7h6 f1e1 f8e8";

// Squares count up the files, eight to a file: e2 is 4 * 8 + 1 = 33 and e4 is 35. Four characters
// must be present; a promotion letter after them is ignored.
Move FromUci(const std::string& text) {
  return Move::FromSquares((text[0] - 'a') * 8 + (text[1] - '1'), (text[2] - 'a') * 8 + (text[3] - '1'));
}

class FilesTest : public GameManagerTest {
 protected:
  FilesTest() {
    // Process id and test name together keep tests that run in parallel out of each other's files.
    folder = fs::temp_directory_path() / ("zh_files_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left files, which would upset the game counts.
    fs::remove_all(folder);
    services.settings.autosaveDatabase = (folder / "AutoSave.tqh").string();
    SetCurrentDatabaseManager(&databases);
  }
  ~FilesTest() override {
    // game belongs to the base class and would be destroyed after databases, so it has to go
    // first, while the database manager still exists.
    game.reset();
    // The global pointer is cleared before the object it points to dies with this fixture.
    SetCurrentDatabaseManager(nullptr);
    fs::remove_all(folder);
  }

  // The user plays white's moves of kLine, the engine black's, for `engineMoves` moves.
  void PlayAgainstEngine(int engineMoves) {
    game->NewGame();
    std::istringstream moves(kLine);
    std::string white, black;
    for (int i = 0; i < engineMoves && moves >> white >> black; ++i) {
      game->PlayMove(FromUci(white));
      // The reply must be queued before OnEngineMove, which would otherwise be handed a null move.
      engine.moves.push_back(FromUci(black));
      game->OnEngineMove();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. It also catches a
    // request for more moves than kLine has.
    ASSERT_EQ(game->EngineMoves(), engineMoves);
  }

  int AutosavedGames() {
    TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
    // -1 keeps a database that did not open apart from an empty one, which gives 0.
    if (!database) return -1;
    const int count = database->GetCount();
    databases.Release(database);
    return count;
  }

  fs::path folder;
  DatabaseManager databases;
};

TEST_F(FilesTest, ANewGameAutosavesTheGameLeftWhenItIsWorthKeeping) {
  struct Case {
    int engineMoves;
    bool savedOnExit;
    int saved;
  };
  int total = 0;
  // With savedOnExit off, five engine moves are enough and four are not; with it on, one is still
  // too few and six are enough. All cases share one database, so the expected count runs 1, 1, 1,
  // 2.
  for (const Case c : {Case{5, false, 1}, Case{4, false, 0}, Case{1, true, 0}, Case{6, true, 1}}) {
    game->settings.savedOnExit = c.savedOnExit;
    PlayAgainstEngine(c.engineMoves);
    game->NewGame();
    total += c.saved;
    EXPECT_EQ(AutosavedGames(), total) << c.engineMoves;
    EXPECT_EQ(game->gameModified, 0);
  }
  // The stored game is the one played, with its moves.
  TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
  ASSERT_NE(database, nullptr);
  TQGame stored;
  ASSERT_EQ(database->ReadGame(1, stored, true), 0);
  GameCursor cursor(&stored);
  // Five engine moves and the five user moves before them make ten plies.
  EXPECT_EQ(cursor.LineEnd(), 10);
  databases.Release(database);
}

TEST_F(FilesTest, ANewGameLeavesBookEditAndClearsTheGame) {
  game->settings.bookEdit = 1;
  PlayAgainstEngine(2);
  game->NewGame();
  EXPECT_EQ(game->settings.bookEdit, 0);
  EXPECT_EQ(game->Cursor().LineEnd(), 0);
  EXPECT_EQ(game->EngineMoves(), 0);
  EXPECT_EQ(game->ResultCode(), kNoResult);
  EXPECT_FALSE(game->IsEngineInGame());
}

TEST_F(FilesTest, ANewPositionNumbersFromOneWhenGivenZero) {
  const Position start = ParseFenForTest("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  for (const int given : {0, 1, 37}) {
    game->NewPosition(start, given);
    EXPECT_EQ(game->Game().body.start.FirstMoveNumber(), given == 0 ? 1 : given);
    EXPECT_EQ(game->Game().body.start.firstMove, given == 0 ? 1 : given);
    // Unlike a new game, which starts unmodified, a set-up position counts as a change from the
    // start.
    EXPECT_EQ(game->gameModified, 1);
    EXPECT_TRUE(game->Cursor().GetPosition().board.Equals(start.board));
  }
}

// A game from a set-up position is stored without a result, as a new game is.
TEST_F(FilesTest, ANewPositionHasNoResultInTheStoredHeader) {
  // This test opens its storage directly instead of through the configured database, so it creates
  // the folder itself.
  fs::create_directories(folder);
  auto stored = DatabaseManager::DefaultFactory(DatabaseManager::kHeaderSet)((folder / "new").string(), true);
  ASSERT_NE(stored, nullptr);
  const Position start = ParseFenForTest("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  game->NewGame();
  // Game 1 is the plain new game, the yardstick for the set-up game stored as game 2.
  ASSERT_EQ(stored->AppendGame(game->Game()), 0);
  game->NewPosition(start, 1);
  EXPECT_TRUE(game->Game().header.IsGame());
  EXPECT_EQ(game->Game().ItemKind(), kSetUpGameItem);
  EXPECT_EQ(game->Game().header.GetResult(), kNoResult);
  ASSERT_EQ(stored->AppendGame(game->Game()), 0);
  for (int n : {1, 2}) {
    GameHeader header;
    // The header is read alone and again with the whole game, since both reads must agree that
    // there is no result.
    ASSERT_EQ(stored->ReadHeader(n, header), 0);
    EXPECT_EQ(header.GetResult(), kNoResult) << n;
    TQGame read;
    ASSERT_EQ(stored->ReadGame(n, read, true), 0);
    EXPECT_EQ(read.header.GetResult(), kNoResult) << n;
  }
}

TEST_F(FilesTest, LoadingKeepsTheCurrentGameWhenRefusedOrWhenTheReadFails) {
  // A game to load: five engine moves, autosaved by the next new game.
  PlayAgainstEngine(5);
  game->NewGame();
  TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
  ASSERT_NE(database, nullptr);
  ASSERT_EQ(database->GetCount(), 1);

  // A long game whose adjudication is due; the user cancels it.
  PlayAgainstEngine(10);
  game->gameModified = 0;
  engine.score = 300;
  adjudication.answer = 0;
  // Ten engine moves and a score of 300 bring up the adjudication question. Its cancel refuses the
  // load with 4 before the current game is touched.
  EXPECT_EQ(game->LoadGame(database, 1, 0, false), 4);
  EXPECT_EQ(game->Cursor().LineEnd(), 20);
  EXPECT_EQ(adjudication.outlooks.size(), 1u);

  // A game that cannot be read: the current one stays, answer 6.
  adjudication.answer = 1;
  adjudication.code = kDraw;
  // The database holds one game, so number 7 cannot be read.
  EXPECT_EQ(game->LoadGame(database, 7, 0, false), 6);
  EXPECT_EQ(game->Cursor().LineEnd(), 20);
  EXPECT_EQ(game->SourceDatabase(), nullptr);

  EXPECT_EQ(game->LoadGame(nullptr, 1, 0, false), 4);
  // The third argument is the ply to stand on after loading: 3 of the 10 loaded.
  EXPECT_EQ(game->LoadGame(database, 1, 3, false), 0);
  EXPECT_EQ(game->Cursor().LineEnd(), 10);
  EXPECT_EQ(game->Cursor().Ply(), 3);
  EXPECT_EQ(game->gameModified, 0);
  EXPECT_EQ(game->SourceDatabase(), database);
  game->NewGame();
  databases.Release(database);
}

TEST_F(FilesTest, ALoadedGameFillsTheProfileAndTheClockFromItsStoredEvaluationsAndTimes) {
  game->settings.recordTime = 1;
  game->settings.recordEvals = 1;
  game->settings.enginePlays = 1;
  game->NewGame();
  std::istringstream moves(kLine);
  std::string white, black;
  for (int i = 0; i < 3 && moves >> white >> black; ++i) {
    // Time and score are set before the move is entered, because they are recorded with it.
    // White's moves get 100, 200 and 300, the replies 1000, 1001 and 1002 with scores -20, -40 and
    // -60.
    engine.elapsed = 100 * (i + 1);
    game->PlayMove(FromUci(white));
    engine.elapsed = 1000 + i;
    engine.score = -20 * (i + 1);
    engine.moves.push_back(FromUci(black));
    game->OnEngineMove();
  }
  ASSERT_EQ(game->AutosaveGame(true, true), 1);
  TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
  ASSERT_NE(database, nullptr);
  ASSERT_EQ(database->GetCount(), 1);
  // The clock holds the new game's times until the load.
  engine.clock.RecordMoveTime(777, 0);
  // A leftover entry that the load must remove, as it must replace the 777 in the clock.
  window.profile = {{9, 9}};
  ASSERT_EQ(game->LoadGame(database, 1, 0, false), 0);
  // Only the engine's replies carry evaluations, hence the odd keys.
  EXPECT_EQ(window.profile, (std::map<int, int>{{1, -20}, {3, -40}, {5, -60}}));
  // Even plies are the user's: ply 4 gives 100 * (4 / 2 + 1) = 300. Ply 5 gives 1000 + 5 / 2 =
  // 1002.
  for (int ply = 0; ply < 6; ++ply)
    EXPECT_EQ(engine.clock.GetMoveTime(ply), ply % 2 == 0 ? 100 * (ply / 2 + 1) : 1000 + ply / 2) << ply;
  EXPECT_EQ(engine.clock.GetMoveTime(6), 0);
  databases.Release(database);
}

TEST_F(FilesTest, EachMergedGameShowsItsPlayersInTheStatusLine) {
  for (const char* white : {"Anna Berg", "Carl Dorn"}) {
    PlayAgainstEngine(5);
    // The name is set after the helper's NewGame, which starts a fresh game, and before the
    // autosave that stores it.
    game->Game().header.white = TQPlayer::FromText(white);
    ASSERT_EQ(game->AutosaveGame(true, true), 1);
  }
  TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
  ASSERT_NE(database, nullptr);
  TQGame merged;
  merged.SetStandardStart();
  GameCursor target(&merged);
  // Drops the status lines from playing and storing, so that only those of the merge are compared.
  services.calls.clear();
  EXPECT_EQ(game->MergeGames(database, target, {1, 2}), 0);
  EXPECT_EQ(services.CallsStartingWith("Status: "),
            (std::vector<std::string>{"Status: Anna Berg - Fake Engine", "Status: Carl Dorn - Fake Engine"}));
  databases.Release(database);
}

TEST_F(FilesTest, TheGameAutosavedAtCloseIsReloadedAtTheNextStart) {
  PlayAgainstEngine(6);
  ASSERT_EQ(game->AutosaveGame(false, false), 1);
  // The first manager is gone before the second exists, as between two runs of the program; only
  // the file carries the game over.
  game.reset();

  GameManager::Links links;
  links.engine = &engine;
  GameManager next(links);
  EXPECT_EQ(next.LoadAutosavedGame(), 0);
  EXPECT_EQ(next.Cursor().LineEnd(), 12);
  EXPECT_EQ(next.Cursor().Ply(), 12);
  // The reloaded game is not tied to the autosave database, whereas LoadGame remembers its source.
  EXPECT_EQ(next.SourceDatabase(), nullptr);
}

TEST_F(FilesTest, AnAutosaveDatabaseThatCannotBeOpenedIsReported) {
  services.texts[msg::M_GAME_AUTOSAVE_NOT_OPENED] = "Couldn't open autosave database";
  // A file stands where the folder of the database should be.
  fs::create_directories(folder);
  { std::ofstream(folder / "blocked") << "x"; }
  services.settings.autosaveDatabase = (folder / "blocked" / "AutoSave.tqh").string();
  // Five engine moves make the game worth keeping, so the 0 below comes from the failed opening
  // and not from a short game.
  PlayAgainstEngine(5);
  EXPECT_EQ(game->AutosaveGame(false, false), 0);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Couldn't open autosave database").size(), 1u);
}

}  // namespace
}  // namespace zh::test
