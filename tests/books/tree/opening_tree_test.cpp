// The opening tree over real positions: counts against independently kept tallies,
// successor lookups against single lookups, failures that must change nothing, marks,
// masking, deletion and copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_key_hash.h"
#include "core/rules/movelist.h"
#include "database/game/game_header.h"
#include "books/tree/tree_test_util.h"

namespace zh {
namespace {

using test::ScratchFolder;

// Random games played from the start position are added to a tree in a scratch folder, while a map
// keyed by each position's normal form counts the same results on its own. Tests of the fixture
// then open that tree again from its files and hold lookups, child lookups, marks, deletion,
// copying and refused writes against the map or against the file bytes. White and Black in the map
// belong to the normal form, so each comparison must first undo the colour exchange that the key's
// steps report. The last test fills an empty tree of its own, to reach limits that the random
// games do not.
struct TreeTally {
  uint32_t games = 0, whiteWins = 0, blackWins = 0, draws = 0;
};

// Positions of seeded random games, each with the game's result.
struct Corpus {
  // Runs parallel to results: entry i of both belongs together, so a game's result is repeated for
  // each of its positions.
  std::vector<Position> positions;
  std::vector<int> results;
};

// Takes raw engine output modulo the range, since the standard fixes what mt19937 yields but not
// what its distributions do; a seed thus gives the same games everywhere. The result is drawn
// before the moves and has nothing to do with how the game ends.
Corpus RandomCorpus(int games, int plies, uint32_t seed) {
  std::mt19937 random(seed);
  Corpus c;
  for (int g = 0; g < games; ++g) {
    Position p;
    const int result = static_cast<int>(random() % 3);
    for (int ply = 0; ply < plies; ++ply) {
      // Stored before the moves are generated, so a final position without legal moves is kept
      // too, and the start position occurs once per game.
      c.positions.push_back(p);
      c.results.push_back(result);
      MoveList list;
      if (list.GenerateLegal(p) == 0) break;
      const MoveCode m = list.At(static_cast<int>(random() % list.Count()));
      p.MakeMoveSquares(m.from, m.to, m.promotion);
    }
  }
  return c;
}

// Result codes are those the tallies use: 2 for a White win, 1 for a draw, 0 for a Black win.
GameHeader HeaderWithResult(int result) {
  GameHeader h;
  h.record.type = kGameRecord;
  h.record.resultByte = static_cast<uint8_t>(result);
  return h;
}

// The key's length is read from the key itself, and the string is built from a byte range because
// a key may contain zero bytes. The steps output tells the caller how the position was turned.
// EXPECT is used because ASSERT cannot return from a function with a value.
std::string KeyOf(const Position& p, int& steps) {
  uint8_t key[64];
  EXPECT_EQ(TreeKeyOfPosition(p, key, steps), 0);
  return std::string(key, key + PositionKeyLength(key));
}

std::string TreeFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OpeningTreeTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so every test may damage its own files. The tree is
  // local and closes at the end, leaving the test to open the files anew.
  void SetUp() override {
    corpus_ = RandomCorpus(150, 40, 7);
    OpeningTree tree(folder_.Base());
    ASSERT_EQ(tree.Status(), 0);
    for (size_t i = 0; i < corpus_.positions.size(); ++i) {
      const GameHeader h = HeaderWithResult(corpus_.results[i]);
      ASSERT_EQ(tree.AddPosition(corpus_.positions[i], &h), 0);
      // Tallies in the normal form: "white" is the side to move there.
      int steps = 0;
      TreeTally& t = tallies_[KeyOf(corpus_.positions[i], steps)];
      // With Black to move, the colours are exchanged in the normal form. A White win (2) then
      // counts under blackWins, because the side to move, which is White there, lost.
      const bool swap = steps & kColoursMirrored;
      ++t.games;
      if (corpus_.results[i] == 1) ++t.draws;
      if (corpus_.results[i] == 2) ++(swap ? t.blackWins : t.whiteWins);
      if (corpus_.results[i] == 0) ++(swap ? t.whiteWins : t.blackWins);
    }
    // Repeated positions share one record: the start position is added 150 times but counts once.
    EXPECT_EQ(tree.Files().Pages().PositionCount(), tallies_.size());
  }

  ScratchFolder folder_;
  Corpus corpus_;
  std::map<std::string, TreeTally> tallies_;
};

TEST_F(OpeningTreeTest, FindPositionGivesTalliesInTheAskedColours) {
  OpeningTree tree(folder_.Base());
  ASSERT_EQ(tree.Status(), 0);
  EXPECT_GT(tree.Files().Pages().PageCount(), 2u);  // pages were split
  for (const Position& p : corpus_.positions) {
    int steps = 0;
    const TreeTally& t = tallies_[KeyOf(p, steps)];
    StatisticItem s;
    ASSERT_TRUE(tree.FindPosition(p, &s));
    const bool swap = steps & kColoursMirrored;
    EXPECT_EQ(s.games, t.games);
    EXPECT_EQ(s.whiteWins, swap ? t.blackWins : t.whiteWins);
    EXPECT_EQ(s.blackWins, swap ? t.whiteWins : t.blackWins);
    EXPECT_EQ(s.draws, t.draws);
  }
  Position absent;
  absent.MakeMoveSquares(1, 3, 0);  // a1 knight moves are not in the corpus: b2-b4 from start
  StatisticItem none;
  int absentSteps = 0;
  // Only a position whose key the random games did not reach can be expected to be missing.
  if (tallies_.count(KeyOf(absent, absentSteps)) == 0) {
    EXPECT_FALSE(tree.FindPosition(absent, &none));
  }
}

TEST_F(OpeningTreeTest, FindChildrenMatchesSingleLookups) {
  OpeningTree tree(folder_.Base());
  int compared = 0;
  // The step of 7 shares no factor with the 40 plies of a full game, so the samples fall at
  // varying depths; at most 200 are compared.
  for (size_t i = 0; i < corpus_.positions.size() && compared < 200; i += 7, ++compared) {
    const Position& p = corpus_.positions[i];
    MoveList list;
    const int n = list.GenerateLegal(p);
    std::vector<MoveCode> moves(list.begin(), list.end());
    std::map<std::pair<int, int>, StatisticItem> single;
    for (const MoveCode& m : moves) {
      Position next = p;
      next.MakeMoveSquares(m.from, m.to, m.promotion);
      StatisticItem s;
      // Promotions to one square lead to different positions, so the code must be part of the key.
      // Codes stay below 8, so to * 8 + promotion is unique: square 7 with codes 2 and 3 gives 58
      // and 59.
      if (tree.FindPosition(next, &s)) single[{m.from, m.to * 8 + m.promotion}] = s;
    }
    // The outputs alias the input.
    std::vector<MoveCode> codes = moves;
    std::vector<StatisticItem> stats(static_cast<size_t>(n));
    std::vector<TreeMoveList> lists(static_cast<size_t>(n));
    // Found children are packed at the front, and entry k of codes and stats describes the same
    // child. Since codes is also the input, a result written over a move still to be read would
    // show up as a mismatch.
    const int found = tree.FindChildren(p, codes.data(), n, codes.data(), stats.data(), nullptr,
                                        nullptr, lists.data(), n);
    ASSERT_EQ(static_cast<size_t>(found), single.size());
    for (int k = 0; k < found; ++k) {
      const auto it = single.find({codes[k].from, codes[k].to * 8 + codes[k].promotion});
      ASSERT_NE(it, single.end());
      EXPECT_EQ(it->second, stats[static_cast<size_t>(k)]);
    }
  }
}

TEST_F(OpeningTreeTest, FindChildrenLooksAtTheFirst256Moves) {
  OpeningTree tree(folder_.Base());
  const Position start;
  MoveList list;
  const int n = list.GenerateLegal(start);
  // 300 moves: the 20 legal moves of the start, padded with moves found nowhere, then
  // the legal moves again from slot 256 on.
  std::vector<MoveCode> moves(300, MoveCode(0, 1, 0, 0));
  for (int i = 0; i < n; ++i) moves[static_cast<size_t>(256 + i)] = list.At(i);
  // The real moves fill slots 256 to 275, past the limit, so nothing is found although the corpus
  // holds some of their positions.
  EXPECT_EQ(tree.FindChildren(start, moves.data(), 300, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 300),
            0);
  for (int i = 0; i < n; ++i) moves[static_cast<size_t>(i)] = list.At(i);
  // Now the same moves also stand in slots 0 to 19. At least one must be found, as every random
  // game made a first move from here.
  const int first = tree.FindChildren(start, moves.data(), 300, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, 300);
  EXPECT_GT(first, 0);
  // The last argument caps the results: one child is reported even if more are stored.
  EXPECT_EQ(tree.FindChildren(start, moves.data(), 300, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 1),
            1);
}

TEST_F(OpeningTreeTest, MarksFollowRecordsAndMaskClearsLearnedValues) {
  std::filesystem::path leftover = folder_.File("ct0");
  {
    OpeningTree tree(folder_.Base());
    ASSERT_EQ(tree.CreateMarkFile(), 0);
    // Every second position is marked, so that marks surviving from the leftover file would be
    // noticed below.
    for (size_t i = 0; i < corpus_.positions.size(); i += 2)
      ASSERT_EQ(tree.Mark(corpus_.positions[i]), 0);
    // Keep the file as if the program had stopped.
    std::filesystem::copy_file(tree.MarkPath(), folder_.Path() / "kept.ct0");
  }
  // Put back under the tree's own mark file name before the tree opens; CreateMarkFile must take
  // over this path and start with no marks.
  std::filesystem::copy_file(folder_.Path() / "kept.ct0", leftover);
  OpeningTree tree(folder_.Base());
  ASSERT_EQ(tree.CreateMarkFile(), 0);
  EXPECT_EQ(tree.MarkPath(), leftover.string());
  for (const Position& p : corpus_.positions) EXPECT_FALSE(tree.IsMarked(p));
  std::map<std::string, bool> marked;
  for (size_t i = 0; i < corpus_.positions.size(); i += 3) {
    ASSERT_EQ(tree.Mark(corpus_.positions[i]), 0);
    int s;
    // Marks belong to records, not to corpus entries. Index 0 is the start position, so the start
    // of every other game must read as marked too.
    marked[KeyOf(corpus_.positions[i], s)] = true;
  }
  for (const Position& p : corpus_.positions) {
    int s;
    EXPECT_EQ(tree.IsMarked(p), marked.count(KeyOf(p, s)) == 1);
  }
  tree.DeleteMarkFile();
  EXPECT_FALSE(std::filesystem::exists(leftover));

  const uint8_t learned[2] = {0xC3, 77};
  for (const Position& p : corpus_.positions) ASSERT_EQ(tree.SetZelko(p, learned), 0);
  tree.treeFlags = 0x04;
  // The mask keeps bits of the first byte, the tree's flags are then set in it, and the second
  // byte is cleared: 0xC3 & 0xC0 = 0xC0, with 0x04 gives 0xC4. Mask 0 below keeps nothing, leaving
  // 0x04.
  ASSERT_EQ(tree.MaskZelkoFlags(192), 0);
  uint8_t z[2];
  ASSERT_TRUE(tree.FindPosition(corpus_.positions[5], nullptr, z));
  EXPECT_EQ(z[0], 0xC4);
  EXPECT_EQ(z[1], 0);
  ASSERT_EQ(tree.MaskZelkoFlags(0), 0);
  for (const Position& p : corpus_.positions) {
    ASSERT_TRUE(tree.FindPosition(p, nullptr, z));
    EXPECT_EQ(z[0], 0x04);
    EXPECT_EQ(z[1], 0);
  }
}

TEST_F(OpeningTreeTest, DeleteLowersTheCountAndCopiesOpen) {
  OpeningTree tree(folder_.Base());
  const uint32_t before = tree.Files().Pages().PositionCount();
  const Position& p = corpus_.positions[3];
  ASSERT_EQ(tree.DeletePosition(p), 0);
  EXPECT_FALSE(tree.FindPosition(p));
  // A second deletion reports the missing record and must not lower the count again, which the
  // next line checks.
  EXPECT_EQ(tree.DeletePosition(p), OpeningTree::kNotStored);
  EXPECT_EQ(tree.Files().Pages().PositionCount(), before - 1);

  const std::string copy = (folder_.Path() / "copy").string();
  ASSERT_EQ(tree.CopyTo(copy), 0);
  for (const char* e : {"ctg", "ctb", "cto"})
    EXPECT_EQ(TreeFileBytes(folder_.File(e)), TreeFileBytes(folder_.Path() / (std::string("copy.") + e))) << e;
  OpeningTree copied(copy);
  ASSERT_EQ(copied.Status(), 0);
  EXPECT_TRUE(copied.FindPosition(corpus_.positions[4]));

  // A folder where a target file should go: nothing of the copy is left.
  const std::filesystem::path blocked = folder_.Path() / "blocked.cto";
  std::filesystem::create_directory(blocked);
  // A file inside keeps the folder from being removed like an empty one, so the target name stays
  // blocked.
  std::ofstream(blocked / "inside") << "x";
  EXPECT_NE(tree.CopyTo((folder_.Path() / "blocked").string()), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "blocked.ctg"));
}

TEST_F(OpeningTreeTest, UnreadableIndexEntryIsAWriteErrorAndChangesNothing) {
  OpeningTree tree(folder_.Base());
  // Pending changes must be on disk first, or writing them later would alter the bytes compared
  // below.
  ASSERT_EQ(tree.Flush(), 0);
  // The index loses its entries while the tree is open.
  ASSERT_EQ(truncate(folder_.File("cto").c_str(), 16), 0);
  const std::string ctg = TreeFileBytes(folder_.File("ctg"));
  const std::string ctb = TreeFileBytes(folder_.File("ctb"));
  Position p;
  p.MakeMoveSquares(12, 14, 0);
  p.MakeMoveSquares(52, 50, 0);
  p.MakeMoveSquares(6, 21, 0);
  EXPECT_EQ(tree.AddPosition(p, nullptr), OpeningTree::kWriteFailed);
  EXPECT_EQ(TreeFileBytes(folder_.File("ctg")), ctg);
  EXPECT_EQ(TreeFileBytes(folder_.File("ctb")), ctb);
  // The failed write must not have lengthened the index again either.
  EXPECT_EQ(TreeFileBytes(folder_.File("cto")).size(), 16u);
}

TEST_F(OpeningTreeTest, ReadOnlyTreeRefusesEveryWrite) {
  using std::filesystem::perms;
  // Permission bits bind an ordinary user only; root could still open the files for writing.
  for (const char* e : {"ctg", "ctb", "cto"})
    std::filesystem::permissions(folder_.File(e), perms::owner_read | perms::group_read);
  const std::string ctg = TreeFileBytes(folder_.File("ctg"));
  {
    OpeningTree tree(folder_.Base());
    ASSERT_EQ(tree.Status(), 0);
    EXPECT_EQ(tree.GetAccess(), 1);
    const Position& p = corpus_.positions[9];
    // The position is stored, so the refusals below come from the access mode and not from a
    // missing record.
    ASSERT_TRUE(tree.FindPosition(p));
    const uint8_t z[2] = {1, 2};
    const StatisticItem s;
    const TreeMoveList list;
    const int refused = PagedFile::kWriteError;
    EXPECT_EQ(tree.AddPosition(p, nullptr), refused);
    EXPECT_EQ(tree.UpdatePosition(p, s, z, 3), refused);
    EXPECT_EQ(tree.SetZelko(p, z), refused);
    EXPECT_EQ(tree.SetEval(p, 3), refused);
    EXPECT_EQ(tree.MergeMoves(p, list), refused);
    EXPECT_EQ(tree.DeletePosition(p), refused);
    EXPECT_EQ(tree.MaskZelkoFlags(0), refused);
    // Marks of a read-only tree go to the temporary folder.
    ASSERT_EQ(tree.CreateMarkFile(), 0);
    EXPECT_NE(std::filesystem::path(tree.MarkPath()).parent_path(), folder_.Path());
    ASSERT_EQ(tree.Mark(p), 0);
    EXPECT_TRUE(tree.IsMarked(p));
  }
  // Compared after the tree has closed, so closing must not write either.
  EXPECT_EQ(TreeFileBytes(folder_.File("ctg")), ctg);
}

TEST(OpeningTreeWrites, StatisticsSaturateAndMovesMerge) {
  ScratchFolder folder;
  OpeningTree tree(folder.Base());
  ASSERT_EQ(tree.Status(), 0);
  Position p;
  p.MakeMoveSquares(12, 14, 0);  // 1. e4: Black to move, stored colour-mirrored
  // Seventeen rounds are the fewest that pass the 24-bit limit: 16,000,000 still fits below
  // 16,777,215, while 17,000,000 does not. The rating sum outgrows 32 bits earlier, at
  // 6,000,000,000 in the third round, yet the average must stay 2000.
  for (int i = 0; i < 17; ++i) {
    PositionItem& work = tree.WorkItem();
    work = PositionItem(p);
    // WritePosition takes the work item in the normal form, so the statistics, filled in here in
    // the colours of p, must be turned by the same steps as the position.
    const int steps = work.position.Normalize();
    work.statistics.games = work.statistics.whiteWins = 1'000'000;
    work.statistics.whiteRated = 1'000'000;
    work.statistics.whiteRatingSum = 2'000'000'000u;
    work.statistics.SwapColours(steps);
    ASSERT_EQ(tree.WritePosition(), 0);
  }
  StatisticItem s;
  ASSERT_TRUE(tree.FindPosition(p, &s));
  EXPECT_EQ(s.games, 0xFFFFFFu);
  EXPECT_EQ(s.whiteWins, 0xFFFFFFu);
  EXPECT_EQ(s.blackWins, 0u);
  EXPECT_EQ(s.AverageWhiteRating(), 2000u);
  EXPECT_EQ(tree.Files().Pages().PositionCount(), 1u);

  // Moves of Black from the mirrored record come back as Black's moves.
  MoveList legal;
  legal.GenerateLegal(p);
  TreeMoveList list;
  for (int i = 0; i < 5; ++i) {
    const MoveCode c = legal.At(i);
    GameMove m = GameMove::FromSquares(c.from, c.to);
    // Fills in from p what the two squares do not tell, such as the piece compared below.
    m.Complete(p);
    list.Add(m, static_cast<uint8_t>(i), 0);
  }
  ASSERT_EQ(tree.MergeMoves(p, list), 0);
  // Merging the same list again must add no duplicates: the count stays at 5.
  ASSERT_EQ(tree.MergeMoves(p, list), 0);
  TreeMoveList back;
  ASSERT_TRUE(tree.FindPosition(p, nullptr, nullptr, nullptr, &back));
  ASSERT_EQ(back.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(back.Contains(list.moves[i]));
    EXPECT_EQ(back.moves[i].piece & kBlackBit, kBlackBit);
  }

  EXPECT_EQ(tree.SetEval(p, 14), 0);
  uint8_t eval = 0;
  ASSERT_TRUE(tree.FindPosition(p, nullptr, nullptr, &eval));
  EXPECT_EQ(eval, 14);
  // The start position was never written to this tree; its only record is p. Setting or updating
  // values must report that and not create a record.
  Position absent;
  EXPECT_EQ(tree.SetEval(absent, 14), OpeningTree::kNotStored);
  const uint8_t z[2] = {1, 2};
  EXPECT_EQ(tree.UpdatePosition(absent, s, z, 0), OpeningTree::kNotStored);
}

}  // namespace
}  // namespace zh
