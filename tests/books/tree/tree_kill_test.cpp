// Kill tests of position trees: a child process writes games into a tree (one by one,
// through the write cache, by merging another tree, by importing a book, or as
// make_tree over an existing tree) and is killed by SIGKILL at a seeded moment of its
// run. Reopened, the tree opens without damage, finds every position of every game
// committed before the kill, and takes 200 further games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "books/import/import_foreign_book.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "core/rules/position_key.h"
#include "database/killed_child.h"
#include "database/pgn/pgn_writer.h"
#include "database/random_trees.h"
#include "support/recording_services.h"

namespace zh {
namespace {

constexpr int kOldGames = 10;
constexpr int kNewGames = 300;
constexpr int kFurtherGames = 200;
constexpr int kCacheBatch = 25;

// Kills per writer in scripts/test; ZH_KILL_POINTS raises them for a run by hand.
int Kills() {
  const char* n = std::getenv("ZH_KILL_POINTS");
  return n ? std::atoi(n) : 20;
}

enum class Writer { kSingle, kCache, kMerge, kBook, kMakeTree };

const char* NameOf(Writer w) {
  constexpr const char* kNames[] = {"single", "cache", "merge", "book", "make_tree"};
  return kNames[static_cast<int>(w)];
}

bool UnderPromotes(const TQGame& game) {
  for (const GameMove& m : game.body.mainLine)
    if ((m.kind & kPromotion) && (m.promotion & 7) != kQueen) return true;
  return false;
}

// A game from the standard start without under-promotions, which books cannot hold.
TQGame Game(uint32_t seed) {
  TQGame game;
  test::RandomTreeOptions options;
  options.nullMoves = false;
  options.branchPercent = 0;
  options.mainLength = 16 + static_cast<int>(seed % 20);
  for (uint32_t s = 3 * seed;; s += 3 * 7919) {
    test::GrowRandomGame(game, s, options);
    if (!UnderPromotes(game)) break;
  }
  game.header.SetResult(static_cast<int>(seed % 4));
  return game;
}

// Seeds: the tree's old games, the games the child writes, the games added after.
uint32_t OldSeed(int i) { return 1'000'000 + static_cast<uint32_t>(i); }
uint32_t NewSeed(uint32_t run, int i) { return run * 10'000 + static_cast<uint32_t>(i); }
uint32_t FurtherSeed(uint32_t run, int i) { return run * 10'000 + 5'000 + static_cast<uint32_t>(i); }

// Every position of the game's main line is stored.
bool Holds(OpeningTree& tree, const TQGame& game) {
  Position p = game.body.start.start.position;
  if (!tree.FindPosition(p)) return false;
  for (const GameMove& m : game.body.mainLine) {
    p.DoGameMove(m);
    if (!tree.FindPosition(p)) return false;
  }
  return true;
}

// How often the game stands in its start position: once, and again for each return.
int StartVisits(const TQGame& game) {
  uint8_t start[64] = {}, key[64] = {};
  Position p = game.body.start.start.position;
  CompressPosition(p, start);
  int visits = 1;
  for (const GameMove& m : game.body.mainLine) {
    p.DoGameMove(m);
    if (CompressPosition(p, key) == 0 && std::equal(key, key + PositionKeyLength(key), start) &&
        PositionKeyLength(key) == PositionKeyLength(start))
      ++visits;
  }
  return visits;
}

// The games that the start position counts against the games the header counts: the
// old games and the new ones in their order. A game is counted in both or in neither.
void ExpectCountsFit(OpeningTree& tree, uint32_t run, bool exact) {
  StatisticItem start;
  ASSERT_TRUE(tree.FindPosition(Game(OldSeed(0)).body.start.start.position, &start));
  const uint32_t games = tree.Files().Pages().GameCount();
  ASSERT_GE(games, static_cast<uint32_t>(kOldGames));
  uint32_t visits = 0;
  for (uint32_t i = 0; i < games; ++i)
    visits += static_cast<uint32_t>(StartVisits(i < kOldGames ? Game(OldSeed(static_cast<int>(i)))
                                                              : Game(NewSeed(run, static_cast<int>(i) - kOldGames))));
  if (exact) {
    EXPECT_EQ(start.games, visits) << games << " games in the header";
  } else {
    EXPECT_LE(start.games, visits) << games << " games in the header";
  }
}

void AddGames(OpeningTree& tree, int count, uint32_t (*seed)(uint32_t, int), uint32_t run) {
  for (int i = 0; i < count; ++i) ASSERT_EQ(tree.AddGameToTree(Game(seed(run, i))), 0) << i;
}

void WritePgn(const std::string& path, uint32_t run) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < kNewGames; ++i) out << RenderPgnGame(Game(NewSeed(run, i))) << "\n";
}

struct Paths {
  std::string base, source, book, pgn;
};

Paths PathsIn(const std::filesystem::path& folder) {
  return {(folder / "tree").string(), (folder / "source").string(),
          (folder / "lines.zbk").string(), (folder / "lines.pgn").string()};
}

// The child's work: `report` after each commit with the games committed so far.
void ChildWork(Writer writer, uint32_t run, const Paths& paths,
               const std::function<void(int)>& report) {
  test::RecordingServices quiet;
  if (writer == Writer::kMakeTree) {
    execl(ZH_MAKE_TREE, ZH_MAKE_TREE, paths.base.c_str(), paths.pgn.c_str(), nullptr);
    _exit(6);
  }
  OpeningTree tree(paths.base);
  if (tree.Status() != 0) _exit(4);
  if (writer == Writer::kMerge) {
    OpeningTree source(paths.source);
    if (tree.MergeTree(source) != 0) _exit(5);
    report(kNewGames);
  } else if (writer == Writer::kBook) {
    if (ImportForeignBook(paths.book, tree) != 0) _exit(5);
    report(kNewGames);
  } else {
    if (writer == Writer::kCache) tree.EnableCache();
    for (int i = 0; i < kNewGames; ++i) {
      if (tree.AddGameToTree(Game(NewSeed(run, i))) != 0) _exit(5);
      // Single writes need no commit to survive a kill; cached ones wait for the flush.
      if (writer == Writer::kSingle) report(i + 1);
      else if ((i + 1) % kCacheBatch == 0 && tree.Flush() == 0) report(i + 1);
    }
  }
  // Outlived the parent's timer: die anyway, the tree still open.
  kill(getpid(), SIGKILL);
}

// The old tree, and what the writer reads: another tree, a book or a PGN file.
void Prepare(Writer writer, uint32_t run, const Paths& paths) {
  {
    OpeningTree tree(paths.base);
    ASSERT_EQ(tree.Status(), 0);
    AddGames(tree, kOldGames, [](uint32_t, int i) { return OldSeed(i); }, run);
  }
  if (writer == Writer::kMerge) {
    OpeningTree source(paths.source);
    AddGames(source, kNewGames, NewSeed, run);
  } else if (writer == Writer::kBook || writer == Writer::kMakeTree) {
    WritePgn(paths.pgn, run);
    const std::string makeBook =
        std::string(ZH_MAKE_ZBK) + " '" + paths.book + "' '" + paths.pgn + "' > /dev/null";
    if (writer == Writer::kBook) {
      ASSERT_EQ(std::system(makeBook.c_str()), 0);
    }
  }
}

class TreeKill : public testing::TestWithParam<Writer> {};

TEST_P(TreeKill, CommittedGamesSurviveAndTheTreeTakesMore) {
  const Writer writer = GetParam();
  test::RecordingServices services;
  // The children come from a server forked before any tree is made; a job is the run
  // and the folder.
  test::ChildServer server([writer](const std::string& job, const std::function<void(int)>& report) {
    std::istringstream in(job);
    uint32_t run = 0;
    std::string folder;
    in >> run;
    std::getline(in >> std::ws, folder);
    ChildWork(writer, run, PathsIn(folder), report);
  });

  // The length of a whole run sets the window the kills fall in.
  int window = 0;
  {
    test::ScratchFolder dir;
    const Paths paths = PathsIn(dir.Path());
    Prepare(writer, 1, paths);
    const auto start = std::chrono::steady_clock::now();
    const test::ChildOutcome out = server.Run("1 " + dir.Path().string());
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.reported, writer == Writer::kMakeTree ? 0 : kNewGames);
    window = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
  }
  std::mt19937 rng(20261212 + static_cast<uint32_t>(writer));
  int midway = 0;
  // A loaded machine can stretch or shrink a run against the measured window, so kills
  // go on past the planned count (up to three times it) until half of them fell midway.
  for (int k = 0; k < 3 * Kills() && (k < Kills() || midway < Kills() / 2); ++k) {
    const uint32_t run = static_cast<uint32_t>(k) + 2;
    SCOPED_TRACE(std::string(NameOf(writer)) + " run " + std::to_string(run));
    test::ScratchFolder dir;
    const Paths paths = PathsIn(dir.Path());
    Prepare(writer, run, paths);
    const int micros = static_cast<int>(rng() % static_cast<uint32_t>(window));
    const test::ChildOutcome out = server.Run(std::to_string(run) + " " + dir.Path().string(), micros);
    ASSERT_TRUE(out.ok) << "the child failed on its own";

    OpeningTree tree(paths.base);
    ASSERT_EQ(tree.Status(), 0);
    bool oldWhole = true;
    for (int i = 0; i < kOldGames; ++i) oldWhole = oldWhole && Holds(tree, Game(OldSeed(i)));
    int committed = out.reported;
    if (writer == Writer::kMakeTree) {
      // Killed before its commit: the old tree; after it (or not killed): the new one.
      committed = out.killed && oldWhole ? 0 : kNewGames;
      midway += out.killed && oldWhole;
    } else {
      EXPECT_TRUE(oldWhole);
      midway += out.killed && committed < kNewGames;
    }
    for (int i = 0; i < committed; ++i)
      EXPECT_TRUE(Holds(tree, Game(NewSeed(run, i)))) << "game " << i << " of " << committed;
    // No position counts a game the header does not: a game cut off is undone whole.
    if (writer == Writer::kSingle || writer == Writer::kCache)
      ExpectCountsFit(tree, run, writer == Writer::kSingle);
    for (int i = 0; i < kFurtherGames; ++i)
      ASSERT_EQ(tree.AddGameToTree(Game(FurtherSeed(run, i))), 0) << "further game " << i;
    EXPECT_TRUE(Holds(tree, Game(FurtherSeed(run, kFurtherGames - 1))));
  }
  // Most kills fall inside the writing, not before or after it.
  EXPECT_GE(midway, Kills() / 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, TreeKill,
                         testing::Values(Writer::kSingle, Writer::kCache, Writer::kMerge,
                                         Writer::kBook, Writer::kMakeTree),
                         [](const testing::TestParamInfo<Writer>& info) {
                           std::string name = NameOf(info.param);
                           for (char& c : name)
                             if (c == '_') c = 'X';
                           return name;
                         });

TEST(MakeTree, ARunToItsEndReplacesTheOldTreeAndLeavesNoTemporaryFiles) {
  test::RecordingServices services;
  test::ScratchFolder dir;
  const Paths paths = PathsIn(dir.Path());
  Prepare(Writer::kMakeTree, 1, paths);
  // A temporary tree of a run that was cut off, by a process that is gone.
  const std::filesystem::path stale = dir.Path() / "__TMP$tree-999999999-tree.ctg";
  std::ofstream(stale) << "left over";
  ASSERT_EQ(std::system((std::string(ZH_MAKE_TREE) + " '" + paths.base + "' '" + paths.pgn + "'").c_str()), 0);
  OpeningTree tree(paths.base);
  ASSERT_EQ(tree.Status(), 0);
  for (int i = 0; i < kNewGames; ++i) EXPECT_TRUE(Holds(tree, Game(NewSeed(1, i)))) << i;
  EXPECT_FALSE(Holds(tree, Game(OldSeed(0))));
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("__TMP$", 0), std::string::npos)
        << entry.path();
}

}  // namespace
}  // namespace zh
