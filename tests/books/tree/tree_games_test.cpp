// Whole games into opening trees: repeated games, variation points, deep nesting and
// the ply limit; the write cache against single writes, with a full disk, a read
// error and a busy tree; merging trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "shell/message_ids.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_games_util.h"
#include "books/tree/tree_test_util.h"
#include "database/game/move_tree.h"
#include "database/random_trees.h"
#include "support/file_size_limit.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using test::GameOf;
using test::RecordSet;
using test::ScratchFolder;

// "e2" becomes file 4 and rank 1, both counted from zero. Nothing checks the name, so it must be a
// lower-case file letter followed by a digit from 1 to 8.
int Sq(const char* name) {
  return MakeSquare(name[0] - 'a', name[1] - '1');
}

// A file that cannot be opened gives an empty string, so two missing files would compare as equal;
// tests that compare contents need the files on disk first.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The positions of a game's main line, from its start.
std::vector<Position> MainLinePositions(const TQGame& game) {
  // Entry i is the position after i plies, so a line of n moves gives n + 1 entries and the tests
  // below can index by ply.
  std::vector<Position> out{game.body.start.start.position};
  for (const GameMove& m : game.body.mainLine) {
    // The copy is made before the move is played on it, which leaves the earlier entry as it was.
    out.push_back(out.back());
    out.back().DoGameMove(m);
  }
  return out;
}

// Game i grows from seed + i and takes its result from the same sum, so two calls whose seed
// ranges overlap share games, results included. The merge test for two trees relies on this.
std::vector<TQGame> RandomTreeGames(int count, uint32_t seed, bool variations) {
  std::vector<TQGame> games(static_cast<size_t>(count));
  test::RandomTreeOptions options;
  options.nullMoves = false;
  options.annotations = true;
  options.branchPercent = variations ? 20 : 0;
  options.mainLength = 40;
  for (int i = 0; i < count; ++i) {
    test::GrowRandomGame(games[static_cast<size_t>(i)], seed + static_cast<uint32_t>(i), options);
    // Results run through 0 to 3 in turn: seed 9000 gives 0, 1, 2, 3, 0 and so on.
    games[static_cast<size_t>(i)].header.SetResult(static_cast<int>((seed + i) % 4));
  }
  return games;
}

// The tree of the games written position by position, or through the cache.
void AddAll(OpeningTree& tree, const std::vector<TQGame>& games, bool variations, bool cache) {
  tree.includeVariations = variations;
  // The cache is still on when this returns. RecordSet reads the pages and not the cache, so a
  // caller must get the cache written before it compares records.
  if (cache) tree.EnableCache();
  // An ASSERT in a helper leaves just the helper: after a failure here the calling test runs on,
  // already marked as failed.
  for (const TQGame& g : games) ASSERT_EQ(tree.AddGameToTree(g), 0);
}

// Trees of one test share the folder and are told apart by base name, to which the endings .ctg,
// .ctb and .cto are added. The folder is a member and the trees are locals of the test bodies, so
// it outlives them.
class TreeGamesTest : public ::testing::Test {
 protected:
  test::RecordingServices services_;
  ScratchFolder folder_;
  std::string Base(const char* name) const { return (folder_.Path() / name).string(); }
};

// The statistics after the first adding are kept and the second adding is measured against them.
// The six main-line moves give positions 0 to 6, and the position after f2f4 follows as number 7.
TEST_F(TreeGamesTest, TheSameGameTwiceDoublesEveryStatisticAndKeepsTheMoveLists) {
  const TQGame game = GameOf("e2e4 e7e5 g1f3 ( f2f4 e5f4 ) b8c6 f1b5 a7a6", 2);
  OpeningTree tree(Base("twice"));
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  std::vector<Position> positions = MainLinePositions(game);
  // Index 2 is the position after 1.e4 e5, where the main line plays g1f3 and the variation f2f4.
  Position f4 = positions[2];
  f4.MakeMoveSquares(Sq("f2"), Sq("f4"), 0);  // f2-f4 from the variation
  positions.push_back(f4);
  std::vector<StatisticItem> once;
  std::vector<TreeMoveList> lists;
  for (const Position& p : positions) {
    StatisticItem s;
    TreeMoveList list;
    ASSERT_TRUE(tree.FindPosition(p, &s, nullptr, nullptr, &list));
    once.push_back(s);
    lists.push_back(list);
  }
  EXPECT_EQ(lists[2].count, 2);  // Nf3 and the variation's f4
  // Had f2f4 left the position unchanged, looking it up would merely have found position 2 again.
  EXPECT_NE(positions.back(), positions[2]);
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  EXPECT_EQ(tree.Files().Pages().GameCount(), 2u);
  for (size_t i = 0; i < positions.size(); ++i) {
    StatisticItem s;
    TreeMoveList list;
    ASSERT_TRUE(tree.FindPosition(positions[i], &s, nullptr, nullptr, &list));
    EXPECT_EQ(s.games, 2 * once[i].games) << i;
    EXPECT_EQ(s.whiteWins, 2 * once[i].whiteWins) << i;
    EXPECT_EQ(s.blackWins, 2 * once[i].blackWins) << i;
    EXPECT_EQ(s.whitePoints, 2 * once[i].whitePoints) << i;
    // The counts must match before the loop, which takes its bound from the new list and indexes
    // the old one with it. Moves are compared slot by slot, so their order has to stay too.
    ASSERT_EQ(list.count, lists[i].count) << i;
    for (int m = 0; m < list.count; ++m) {
      EXPECT_EQ(list.moves[m].from, lists[i].moves[m].from);
      EXPECT_EQ(list.moves[m].to, lists[i].moves[m].to);
    }
  }
  EXPECT_EQ(once[1].whiteWins, 1u);  // seen from White, though stored mirrored
  EXPECT_EQ(once.back().whitePoints, 5u);  // a variation without symbols
}

// The points are read at the position after d7d5 in both kinds of case, so a symbol on White's
// reply e4d5 reaches back to the position before it. The neutral value is 5: symbol 20 gives it,
// and so does a variation without a symbol.
TEST_F(TreeGamesTest, AVariationsPointsFollowThePositionSymbolOfItsFirstSymbolMove) {
  struct Case {
    int symbol;
    int onMove;  // 0 Black's first move of the variation, 1 White's reply
    uint32_t points;
  };
  // Symbol 32 is listed for both sides because its points depend on who moved: 6 on White's reply,
  // 4 on Black's move, one to either side of 5.
  const Case cases[] = {{14, 0, 6}, {15, 0, 4}, {16, 1, 7}, {17, 0, 3}, {18, 0, 9},
                        {19, 1, 1}, {32, 1, 6}, {32, 0, 4}, {36, 0, 4}, {40, 1, 6},
                        {20, 0, 5}, {0, 0, 5}};
  // The counter gives each case its own files, points0, points1 and so on. In a shared tree the
  // statistics would add up and games would not stay 1.
  int n = 0;
  for (const Case& c : cases) {
    TQGame game = GameOf("e2e4 e7e5 ( d7d5 e4d5 ) g1f3", 1);
    // Main-line move 1, counted from zero, is e7e5. The variation hangs there because d7d5
    // replaces that move.
    GameMove* move = game.body.mainLine.GetMove(1)->variations->GetLine(0)->GetMove(c.onMove);
    if (c.symbol) SetSymbols(*move, MoveSymbols{0, static_cast<uint8_t>(c.symbol), 0, 0});
    OpeningTree tree(Base(("points" + std::to_string(n++)).c_str()));
    ASSERT_EQ(tree.AddGameToTree(game), 0);
    Position p = MainLinePositions(game)[1];
    p.MakeMoveSquares(Sq("d7"), Sq("d5"), 0);  // d7-d5
    StatisticItem s;
    ASSERT_TRUE(tree.FindPosition(p, &s)) << c.symbol;
    EXPECT_EQ(s.games, 1u);
    EXPECT_EQ(s.whitePoints, c.points) << c.symbol << " on move " << c.onMove;
  }
}

// The main line gives 6 positions, the variation g8f6 one more, and the 700 nested lines just two,
// since they alternate between c2c4 and d2d4 from the start position. That makes the 9 records
// checked at the end, however many of the deeper levels are left out.
TEST_F(TreeGamesTest, VariationsNestedBeyondTheStackAreLeftOutAndTheRestIsAdded) {
  TQGame game = GameOf("e2e4 e7e5 g1f3 b8c6 ( g8f6 ) f1c4", 3);
  // Alternatives to 1.e4 nested 700 deep: each line's first move holds the next line.
  const Position start;
  MoveLine chain;
  // Built from the inside out: depth 0 is the innermost line, and depth 699, with d2d4, ends up
  // outermost. The two outer levels already hold both moves, so both can be found although deeper
  // levels are dropped.
  for (int depth = 0; depth < 700; ++depth) {
    GameMove first = GameMove::FromSquares(Sq(depth % 2 ? "d2" : "c2"), Sq(depth % 2 ? "d4" : "c4"));
    first.Complete(start);
    MoveLine line;
    ASSERT_EQ(line.Append(first), 0);
    if (depth > 0) {
      ASSERT_EQ(AddVariation(*line.GetMove(0), chain), 0);
    }
    chain = std::move(line);
  }
  ASSERT_EQ(AddVariation(*game.body.mainLine.GetMove(0), chain), 0);
  OpeningTree tree(Base("deep"));
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  // Shows that the nesting did go past the limit; without this check the test could pass with
  // nothing left out. AddGameToTree returned 0 above, so leaving variations out is not an error.
  EXPECT_GT(tree.SkippedVariations(), 0u);
  // Just nf6 takes the initialiser, the position after 1.e4 e5 2.Nf3; d4 and c4 begin at the start
  // position.
  Position d4, c4, nf6 = MainLinePositions(game)[3];
  d4.MakeMoveSquares(Sq("d2"), Sq("d4"), 0);
  c4.MakeMoveSquares(Sq("c2"), Sq("c4"), 0);
  nf6.MakeMoveSquares(Sq("g8"), Sq("f6"), 0);
  EXPECT_TRUE(tree.FindPosition(d4));
  EXPECT_TRUE(tree.FindPosition(c4));
  EXPECT_TRUE(tree.FindPosition(nf6));  // a variation after the deep ones
  for (const Position& p : MainLinePositions(game)) EXPECT_TRUE(tree.FindPosition(p));
  // Every record the tree holds is a position of the game: nothing popped wrongly.
  EXPECT_EQ(tree.Files().Pages().PositionCount(), 9u);
}

// A limit of 2 keeps positions 0, 1 and 2, hence the count of 3. Position 2 is stored without its
// move c2c4, so its list does not lead to a position the tree lacks.
TEST_F(TreeGamesTest, ThePlyLimitEndsTheLineWithAnEmptyMove) {
  const TQGame game = GameOf("d2d4 d7d5 c2c4 e7e6 b1c3", 2);
  OpeningTree tree(Base("limit"));
  tree.plyLimit = 2;
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  const std::vector<Position> p = MainLinePositions(game);
  TreeMoveList list;
  ASSERT_TRUE(tree.FindPosition(p[2], nullptr, nullptr, nullptr, &list));
  EXPECT_EQ(list.count, 0);
  EXPECT_FALSE(tree.FindPosition(p[3]));
  EXPECT_EQ(tree.Files().Pages().PositionCount(), 3u);
}

TEST_F(TreeGamesTest, CachedTreesEqualTheTreeWrittenPositionByPosition) {
  for (const bool variations : {false, true}) {
    const std::vector<TQGame> games = RandomTreeGames(400, variations ? 7000 : 9000, variations);
    const std::string tag = variations ? "v" : "n";
    OpeningTree direct(Base(("direct" + tag).c_str()));
    AddAll(direct, games, variations, false);
    const uint32_t positions = direct.Files().Pages().PositionCount();
    // Keeps the small cache below meaningful: a twentieth of more than 5000 positions is room for
    // at least 250.
    ASSERT_GT(positions, 5000u);

    OpeningTree cached(Base(("cached" + tag).c_str()));
    AddAll(cached, games, variations, true);
    // DisableCache writes what still waits; a comparison before it would miss those positions.
    ASSERT_EQ(cached.DisableCache(), 0);
    EXPECT_EQ(RecordSet(cached), RecordSet(direct)) << tag;
    EXPECT_EQ(cached.Files().Pages().PositionCount(), positions);

    // A cache a twentieth of the positions' size flushes about twenty times.
    OpeningTree small(Base(("small" + tag).c_str()));
    int writes = 0;
    // The budget is in bytes, at 44 for a cached position: 6000 positions give 300 * 44 = 13200.
    small.memoryBudget = [&](uint32_t) { return uint64_t{positions / 20} * 44; };
    // Flushes are counted through this hook, which the tree asks about free space when it writes
    // the cache. The answer, 1 << 30 KB, is a terabyte, so lack of room does not stop a write.
    small.freeDiskSpaceKB = [&](const std::filesystem::path&) {
      ++writes;
      return uint64_t{1} << 30;
    };
    AddAll(small, games, variations, true);
    ASSERT_EQ(small.DisableCache(), 0);
    // Twenty is a lower bound: a position met again after a flush takes up a cache entry anew.
    EXPECT_GE(writes, 20) << tag;
    EXPECT_EQ(RecordSet(small), RecordSet(direct)) << tag;
    EXPECT_EQ(small.Files().Pages().PositionCount(), positions);
  }
}

TEST_F(TreeGamesTest, AFullDiskOrAReadErrorKeepsTheCacheForTheNextFlush) {
  services_.texts[msg::M_TREE_WRITE_CACHE_ERROR] = "Write Cache error";
  const std::vector<TQGame> games = RandomTreeGames(60, 300, true);
  OpeningTree direct(Base("direct"));
  AddAll(direct, games, true, false);

  OpeningTree tree(Base("full"));
  // Puts the files of the still empty tree on disk, so that the page file can be compared and the
  // index cut short later on.
  ASSERT_EQ(tree.Flush(), 0);
  // In KB. The hook captures it by reference, so the test fills and frees the disk by changing the
  // variable: 511 is refused, 1 << 20 is enough.
  uint64_t free = 511;
  tree.freeDiskSpaceKB = [&](const std::filesystem::path&) { return free; };
  AddAll(tree, games, true, true);
  const uint32_t waiting = tree.CachedCount();
  ASSERT_GT(waiting, 1000u);
  const std::string ctg = Bytes(folder_.Path() / "full.ctg");
  // Cleared here so that the counts of status and log lines cover just the failures below.
  services_.calls.clear();
  EXPECT_EQ(tree.WriteCache(), OpeningTree::kWriteFailed);
  EXPECT_EQ(services_.CallsStartingWith("Status: Write Cache error").size(), 1u);
  EXPECT_EQ(tree.CachedCount(), waiting);
  EXPECT_EQ(Bytes(folder_.Path() / "full.ctg"), ctg);
  // Switching the cache off fails the same way and keeps it, naming what waits.
  EXPECT_EQ(tree.DisableCache(), OpeningTree::kWriteFailed);
  EXPECT_TRUE(tree.HasCache());
  EXPECT_EQ(services_.CallsStartingWith("Log: ").size(), 1u);

  // The index cannot be read: the run stops at once and keeps every entry.
  free = 1 << 20;
  const std::string cto = Bytes(folder_.Path() / "full.cto");
  // The first 16 bytes stay and the index entries behind them go, while the tree is still open.
  ASSERT_EQ(truncate((folder_.Path() / "full.cto").c_str(), 16), 0);
  EXPECT_EQ(tree.WriteCache(), OpeningTree::kWriteFailed);
  EXPECT_EQ(tree.CachedCount(), waiting);
  // The temporary stream closes at the end of the statement, so the index is whole again on disk
  // before DisableCache needs it.
  std::ofstream(folder_.Path() / "full.cto", std::ios::binary) << cto;

  EXPECT_EQ(tree.DisableCache(), 0);
  EXPECT_FALSE(tree.HasCache());
  // After three failed writes, equal records show that no position was lost or added twice.
  EXPECT_EQ(RecordSet(tree), RecordSet(direct));
}

// Games added through the cache while the disk is full are not counted: the count in
// the tree file's header (bytes 28-31) holds only the games whose positions reached the
// files, also after the tree is closed and opened again.
TEST_F(TreeGamesTest, GamesWhosePositionsWereNotWrittenAreNotCounted) {
  const std::vector<TQGame> games = RandomTreeGames(20, 700, false);
  // Reads the number high byte first: 0, 0, 0, 5 gives 5. The cast to uint8_t matters where char
  // is signed, since a byte of 0x80 or more would otherwise widen to a negative number and set the
  // higher bits. A file under 32 bytes counts as 0.
  const auto countOnDisk = [](const std::string& ctg) {
    const std::string bytes = Bytes(ctg);
    if (bytes.size() < 32) return uint32_t{0};
    uint32_t n = 0;
    for (int i = 28; i < 32; ++i) n = n << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    return n;
  };
  // In the first round the tree is told of too little room and refuses before it writes. In the
  // second it is told of a gigabyte, and the writes themselves fail.
  for (const bool sizeLimit : {false, true}) {
    SCOPED_TRACE(sizeLimit ? "the files cannot grow" : "too little free space");
    const std::string base = Base(sizeLimit ? "limited" : "full");
    {
      OpeningTree tree(base);
      AddAll(tree, {games.begin(), games.begin() + 5}, false, false);
      ASSERT_EQ(tree.Flush(), 0);
    }
    ASSERT_EQ(countOnDisk(base + ".ctg"), 5u);
    std::vector<std::string> before;
    uint64_t largest = 0;
    for (const char* e : {".ctg", ".ctb", ".cto"}) {
      before.push_back(Bytes(base + e));
      largest = std::max<uint64_t>(largest, before.back().size());
    }
    {
      // The disk stays full until the tree is closed.
      std::unique_ptr<test::ScopedFileSizeLimit> limit;
      // Declared after the limit and so destroyed before it: what the tree writes on closing still
      // meets the full disk.
      OpeningTree tree(base);
      ASSERT_EQ(tree.Files().Pages().GameCount(), 5u);
      tree.freeDiskSpaceKB = [sizeLimit](const std::filesystem::path&) -> uint64_t {
        return sizeLimit ? uint64_t{1} << 20 : 511;
      };
      tree.EnableCache();
      for (size_t i = 5; i < games.size(); ++i) ASSERT_EQ(tree.AddGameToTree(games[i]), 0);
      // On a full disk the files keep their size: what is written in place succeeds,
      // nothing grows.
      if (sizeLimit) {
        // Set after the games are cached, at the size of the largest of the three files; a smaller
        // limit would also refuse writes in place near that file's end.
        limit = std::make_unique<test::ScopedFileSizeLimit>(largest);
        ASSERT_TRUE(limit->Active());
      }
      // Fifteen of the twenty games wait in the cache here, so the count expected after the
      // failure is 20 - 15 = 5.
      EXPECT_EQ(tree.DisableCache(), OpeningTree::kWriteFailed);
      EXPECT_EQ(tree.Files().Pages().GameCount(), 5u);
      // A second failure takes nothing further off.
      EXPECT_EQ(tree.WriteCache(), OpeningTree::kWriteFailed);
      EXPECT_EQ(tree.Files().Pages().GameCount(), 5u);
    }
    EXPECT_EQ(countOnDisk(base + ".ctg"), 5u);
    if (!sizeLimit) {
      // Nothing of the tree was written.
      EXPECT_TRUE(Bytes(base + ".ctg") == before[0]);
      EXPECT_TRUE(Bytes(base + ".ctb") == before[1]);
      EXPECT_TRUE(Bytes(base + ".cto") == before[2]);
    }
    OpeningTree again(base);
    EXPECT_EQ(again.Files().Pages().GameCount(), 5u);
  }

  // Room again before the tree closes: the waiting games are written and counted.
  const std::string base = Base("later");
  OpeningTree tree(base);
  ASSERT_EQ(tree.Flush(), 0);
  uint64_t free = 511;
  tree.freeDiskSpaceKB = [&free](const std::filesystem::path&) { return free; };
  AddAll(tree, games, false, true);
  EXPECT_EQ(tree.WriteCache(), OpeningTree::kWriteFailed);
  EXPECT_EQ(tree.Files().Pages().GameCount(), 0u);
  free = 1 << 20;
  EXPECT_EQ(tree.DisableCache(), 0);
  EXPECT_EQ(tree.Files().Pages().GameCount(), 20u);
  // Read while the tree is still open, so DisableCache itself must have brought the header to
  // disk.
  EXPECT_EQ(countOnDisk(base + ".ctg"), 20u);
}

// An event pump that runs a step while the tree's job lets events through.
class PumpingApp final : public AppService {
 public:
  std::function<void()> onEvent;
  int pending = 0;
  void SetWaitCursor(bool) override {}
  void Reschedule() override {
    // Counted down before the step runs: with pending at 1, a nested question from the step finds
    // no input waiting.
    --pending;
    if (onEvent) onEvent();
  }
  bool IsInputPending() override { return pending > 0; }
  bool BeginProcess(std::string_view) override { return true; }
  void EndProcess() override {}
  bool ProcessShouldStop() override { return false; }
};

TEST_F(TreeGamesTest, ATreeLettingEventsRunRefusesOtherWrites) {
  const std::vector<TQGame> games = RandomTreeGames(200, 40, false);
  OpeningTree tree(Base("busy"));
  PumpingApp app;
  int refused = 0;
  // This step runs inside WriteCache. Three refusals in total show that it did run and that
  // AddPosition, WriteCache and SetZelko were each turned away with kBusy.
  app.onEvent = [&] {
    EXPECT_TRUE(tree.IsBusy());
    const Position p;
    if (tree.AddPosition(p, nullptr) == OpeningTree::kBusy) ++refused;
    if (tree.WriteCache() == OpeningTree::kBusy) ++refused;
    const uint8_t z[2] = {0, 9};
    if (tree.SetZelko(p, z) == OpeningTree::kBusy) ++refused;
  };
  ScopedServices installed(Services{.app = &app});
  AddAll(tree, games, false, true);
  ASSERT_GT(tree.CachedCount(), 5000u);
  // Set just before the flush, so no input is pending while AddAll fills the cache; the step
  // expects a busy tree.
  app.pending = 1;
  ASSERT_EQ(tree.WriteCache(), 0);
  EXPECT_EQ(refused, 3);
  EXPECT_FALSE(tree.IsBusy());
  OpeningTree direct(Base("direct"));
  AddAll(direct, games, false, false);
  // A refused write must leave no trace: had AddPosition got through, the start position's record
  // would differ from the direct tree's.
  EXPECT_EQ(RecordSet(tree), RecordSet(direct));
}

TEST_F(TreeGamesTest, MergingIntoAnEmptyTreeReproducesEveryRecord) {
  const std::vector<TQGame> games = RandomTreeGames(200, 500, true);
  OpeningTree source(Base("source"));
  AddAll(source, games, true, false);
  TreePageFile& pages = source.Files().Pages();
  // ReadPage fills the buffer that Count then reads, so it has to come first. These checks make
  // sure that the source has records on its first page and spans more than ten pages.
  ASSERT_EQ(pages.ReadPage(0), 0);
  ASSERT_GT(TreePageRecords::Count(pages.Buffer()), 0u);
  ASSERT_GT(pages.PageCount(), 10u);
  OpeningTree target(Base("target"));
  ASSERT_EQ(target.MergeTree(source), 0);
  EXPECT_EQ(RecordSet(target), RecordSet(source));
  EXPECT_EQ(target.Files().Pages().PositionCount(), pages.PositionCount());
}

// Seeds 800 to 949 and 850 to 999 share 100 games, which are added twice to the tree of both sets.
// The merge therefore has to add up the statistics of positions that both trees hold, not replace
// them.
TEST_F(TreeGamesTest, MergingTwoTreesEqualsTheTreeOfBothSetsOfGames) {
  const std::vector<TQGame> a = RandomTreeGames(150, 800, false);
  const std::vector<TQGame> b = RandomTreeGames(150, 850, false);  // overlaps a
  OpeningTree treeA(Base("a"));
  AddAll(treeA, a, false, false);
  OpeningTree treeB(Base("b"));
  AddAll(treeB, b, false, false);
  OpeningTree both(Base("both"));
  AddAll(both, a, false, false);
  AddAll(both, b, false, false);
  ASSERT_EQ(treeA.MergeTree(treeB), 0);
  EXPECT_EQ(RecordSet(treeA), RecordSet(both));
}

// The alias has other file names that lead to the same files, so a comparison of base names alone
// would miss it.
TEST_F(TreeGamesTest, ATreeIsNeverMergedIntoItself) {
  const std::vector<TQGame> games = RandomTreeGames(30, 1, true);
  {
    OpeningTree tree(Base("self"));
    AddAll(tree, games, true, false);
  }
  for (const char* e : {"ctg", "ctb", "cto"})
    std::filesystem::create_symlink(folder_.Path() / (std::string("self.") + e),
                                    folder_.Path() / (std::string("alias.") + e));
  const std::string ctg = Bytes(folder_.Path() / "self.ctg");
  {
    OpeningTree tree(Base("self"));
    EXPECT_EQ(tree.MergeTree(tree), OpeningTree::kSameTree);
    OpeningTree alias(Base("alias"));
    EXPECT_EQ(tree.MergeTree(alias), OpeningTree::kSameTree);
  }
  // Read after both trees are closed, so a write made on closing would show as well.
  EXPECT_EQ(Bytes(folder_.Path() / "self.ctg"), ctg);
}

}  // namespace
}  // namespace zh
