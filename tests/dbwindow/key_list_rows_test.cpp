// The rows of a key list screen over a real key file: the up row, sub-entries before
// games, the cut at 6000 rows, the filter pass with its stop polling, the title game
// of the openings key, the lone root entry and stepping over game rows only.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/temp_dir.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/search_mask.h"
#include "dbwindow/key_list_rows.h"

namespace zh {
namespace {

class KeyListRowsTest : public ::testing::Test {
 protected:
  KeyListRowsTest() : key((dir / "games").string(), true, KeyFile::kWriteThrough, 4) {
    EXPECT_EQ(key.Status(), 0);
    EXPECT_EQ(key.AddEntry(0, "Open games", open), 0);
    EXPECT_EQ(key.AddEntry(0, "Closed games", closed), 0);
    EXPECT_EQ(key.AddEntry(open, "King's gambit", gambit), 0);
    EXPECT_EQ(key.AddEntry(open, "Italian", italian), 0);
    for (uint32_t g : {2u, 4u, 6u, 8u, 10u, 12u, 14u, 16u}) EXPECT_EQ(key.AddToKey(open, g, 1), 0);
    for (uint32_t g : {3u, 5u}) EXPECT_EQ(key.AddToKey(gambit, g, 1), 0);
  }
  std::vector<uint32_t> Values() const {
    std::vector<uint32_t> out;
    for (int r = 0; r < rows.Count(); ++r) out.push_back(rows.Value(r));
    return out;
  }

  test::TempDir dir;
  KeyFile key;
  uint32_t open = 0, closed = 0, gambit = 0, italian = 0;
  KeyListRows rows;
};

TEST_F(KeyListRowsTest, TheUpRowAndSubEntriesStandBeforeTheGames) {
  EXPECT_EQ(rows.Capacity(), static_cast<size_t>(KeyListRows::kMaxRows));
  ASSERT_EQ(rows.List(key, 0, false), 0);
  EXPECT_FALSE(rows.HasUpRow());
  EXPECT_EQ(Values(), (std::vector<uint32_t>{open | kSubEntryBit, closed | kSubEntryBit}));
  ASSERT_EQ(rows.List(key, open, false), 0);
  EXPECT_TRUE(rows.IsUpRow(0));
  EXPECT_EQ(Values(), (std::vector<uint32_t>{0, gambit | kSubEntryBit, italian | kSubEntryBit, 2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_TRUE(rows.IsEntryRow(1));
  EXPECT_TRUE(rows.IsGameRow(3));
  EXPECT_EQ(rows.RowOfEntry(italian), 2);
  ASSERT_EQ(rows.List(key, open, true), 0);  // the sub-entries alone
  EXPECT_EQ(Values(), (std::vector<uint32_t>{0, gambit | kSubEntryBit, italian | kSubEntryBit}));
  ASSERT_EQ(rows.List(key, closed, false), 0);  // an empty entry: the up row alone
  EXPECT_EQ(Values(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(KeyListRows::CountText(key, open), " (10..)");
  EXPECT_EQ(KeyListRows::CountText(key, gambit), " (2)");

  // More than 6000 games: the up row and 5999 games.
  for (uint32_t g = 1; g <= 6100; ++g) ASSERT_EQ(key.AddToKey(closed, g, 1), 0);
  ASSERT_EQ(rows.List(key, closed, false), 0);
  EXPECT_EQ(rows.Count(), KeyListRows::kMaxRows);
  EXPECT_EQ(rows.Value(KeyListRows::kMaxRows - 1), 5999u);
  EXPECT_EQ(rows.Capacity(), static_cast<size_t>(KeyListRows::kMaxRows));
  EXPECT_EQ(KeyListRows::CountText(key, closed), " (6100)");
}

TEST_F(KeyListRowsTest, AFilteredEntryKeepsItsSubEntriesBeforeTheMatchingGames) {
  ASSERT_EQ(rows.List(key, open, false), 0);
  std::vector<int> kept;
  EXPECT_TRUE(rows.Filter([](uint32_t g) { return g % 4 == 0 ? static_cast<int32_t>(g + 1) : kNoMatchingPly; },
                          [] { return false; }, [&](int n) { kept.push_back(n); }));
  EXPECT_EQ(Values(), (std::vector<uint32_t>{0, gambit | kSubEntryBit, italian | kSubEntryBit, 4, 8, 12, 16}));
  EXPECT_EQ(rows.Ply(3), 5);
  EXPECT_EQ(rows.Ply(6), 17);
  EXPECT_EQ(kept, (std::vector<int>{4, 5, 6, 7}));

  // The stop question comes every 20 game rows and ends the pass.
  for (uint32_t g = 100; g < 150; ++g) ASSERT_EQ(key.AddToKey(closed, g, 1), 0);
  ASSERT_EQ(rows.List(key, closed, false), 0);
  int asked = 0, tested = 0;
  EXPECT_FALSE(rows.Filter([&](uint32_t) { return ++tested, 0; }, [&] { return ++asked == 2; }));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(tested, 40);
  EXPECT_EQ(rows.Count(), 41);
}

TEST_F(KeyListRowsTest, TitleGameLoneRootAndStepping) {
  ASSERT_EQ(rows.List(key, open, false), 0);
  // Game rows at odd indexes 3, 5, 7, 9: games 2, 6, 10, 14.
  std::map<uint32_t, int> plies = {{2, 12}, {6, 8}, {10, 8}, {14, 9}, {4, 1}};
  std::vector<uint32_t> asked;
  const auto choice = rows.ChooseTitleGame(
      [&](uint32_t g) { return asked.push_back(g), plies.count(g) ? plies[g] : 999; },
      [](uint32_t g) { return static_cast<uint16_t>(g == 14 ? 300 : 200); });
  EXPECT_EQ(asked, (std::vector<uint32_t>{2, 6, 10, 14}));
  EXPECT_EQ(choice.row, 5);  // game 6, the first of two at ply 8
  EXPECT_EQ(choice.ply, 8);
  EXPECT_FALSE(choice.sameEco);
  const auto none = rows.ChooseTitleGame([](uint32_t) { return 999; }, [](uint32_t) { return uint16_t{1}; });
  EXPECT_EQ(none.row, -1);
  EXPECT_TRUE(none.sameEco);

  // Stepping skips the up and sub-entry rows and wraps.
  bool wrapped = false;
  EXPECT_EQ(rows.StepGame(3, true, wrapped), 4);
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(rows.StepGame(10, true, wrapped), 3);
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(rows.StepGame(3, false, wrapped), 10);
  EXPECT_TRUE(wrapped);
  ASSERT_EQ(rows.List(key, 0, false), 0);
  EXPECT_EQ(rows.StepGame(0, true, wrapped), -1);

  // The root with one sub-entry descends at once, but only the first time.
  EXPECT_EQ(rows.LoneRootEntry(0, false), -1);  // two entries
  test::TempDir other;
  KeyFile lone((other / "lone").string(), true, KeyFile::kWriteThrough, 4);
  uint32_t only = 0;
  ASSERT_EQ(lone.AddEntry(0, "All", only), 0);
  ASSERT_EQ(rows.List(lone, 0, false), 0);
  EXPECT_EQ(rows.LoneRootEntry(0, false), static_cast<int64_t>(only));
  EXPECT_EQ(rows.LoneRootEntry(0, true), -1);
  EXPECT_EQ(rows.LoneRootEntry(only, false), -1);
}

// The title line names the chosen game's moves up to its ply, as the games list shows
// them, with the ECO code in front when the games shared it.
TEST(KeyTitleLine, ShowsTheMovesUpToThePly) {
  test::TempDir dir;
  TqgDatabase database(dir / "games", true);
  TQGame game;
  GameCursor cursor(&game);
  const auto square = [](const char* s) { return (s[0] - 'a') * 8 + (s[1] - '1'); };
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"})
    ASSERT_EQ(cursor.AddMove(square(m), square(m + 2), 0, 0), 0) << m;
  ASSERT_EQ(database.AppendGame(game), 0);
  const std::string line = KeyTitleLine(database, 1, {0, 3, false});
  EXPECT_EQ(line.rfind("1.", 0), 0u) << line;
  for (const char* move : {"e4", "e5", "f3"}) EXPECT_NE(line.find(move), std::string::npos) << line;
  EXPECT_EQ(line.find("b5"), std::string::npos) << line;
}

TEST(KeyLoadPly, TheLargerOfMatchAndMovePliesAndTheKeyPositionForOne) {
  struct Case {
    int32_t match, moves;
    bool openings;
    int32_t ply;
  } cases[] = {
      {7, 4, true, 7},   // a filtered game's match ply beyond the shown moves
      {0, 12, true, 12}, // the shown moves
      {0, 1, true, 5},   // one ply on the openings key: where the game reaches its position
      {1, 0, true, 5},
      {0, 1, false, 1},  // other keys keep it
  };
  for (const Case& c : cases) {
    int asked = 0;
    EXPECT_EQ(KeyLoadPly(c.match, c.moves, c.openings, [&] { return ++asked, 5; }), c.ply) << c.match << " " << c.moves;
    EXPECT_EQ(asked, c.ply == 5 ? 1 : 0);
  }
}

}  // namespace
}  // namespace zh
