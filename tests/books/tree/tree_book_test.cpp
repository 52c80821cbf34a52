// The tree as an opening book: the weighting passes, the weighted and the plain
// choice counted over every random draw, the three ways of finding candidates and the
// move that would repeat a position of the game.
#include "books/tree/tree_book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "books/book_fixtures.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "core/rules/movelist.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using test::ScratchFolder;

// Only the first four characters are read, so a promotion letter would be lost. The position must
// be the one before the move, because Complete fills in the move from it.
GameMove BookMoveOf(const Position& p, const std::string& uci) {
  GameMove m = GameMove::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'),
                                     MakeSquare(uci[2] - 'a', uci[3] - '1'));
  m.Complete(p);
  return m;
}

Position After(const std::vector<std::string>& moves) {
  // A default Position is the start of the game. Each move is completed against the position
  // reached so far, so the moves must be given in playing order.
  Position p;
  for (const std::string& m : moves) p.DoGameMove(BookMoveOf(p, m));
  return p;
}

std::string BookUci(const Move& m) {
  // The null move gets a name of its own, so that a choice of nothing can be compared and counted
  // like any other move.
  if (m.IsNull()) return "none";
  return std::string{char('a' + FileOf(m.from)), char('1' + RankOf(m.from)), char('a' + FileOf(m.to)),
                     char('1' + RankOf(m.to))};
}

std::string BookUci(const MoveCode& c) { return BookUci(Move::FromSquares(c.from, c.to)); }

// Stores every position of the line `games` times, without learned flags, and each
// move in its position's list with `grade`.
void AddLine(OpeningTree& tree, const std::vector<std::string>& moves, int games = 1, uint8_t grade = 0) {
  Position p;
  // The position is stored before the end test, so a line of n moves stores n + 1 positions. The
  // last one is in the tree but gets no move from this line. Lines that share a beginning store
  // those positions again, which raises their counts.
  for (size_t i = 0;; ++i) {
    for (int g = 0; g < games; ++g) ASSERT_EQ(tree.AddPosition(p, nullptr), 0);
    if (i == moves.size()) return;
    // The move goes into the list of the position it is played from, so it must be merged before p
    // moves on.
    const GameMove m = BookMoveOf(p, moves[i]);
    TreeMoveList one;
    one.Add(m, grade, 0);
    ASSERT_EQ(tree.MergeMoves(p, one), 0);
    p.DoGameMove(m);
  }
}

void SetLearned(OpeningTree& tree, const Position& p, uint8_t flags, int8_t value) {
  // The flags come first and the signed value second, kept as its two's complement byte. The
  // callers here store the position with AddLine beforehand.
  const uint8_t zelko[2] = {flags, static_cast<uint8_t>(value)};
  ASSERT_EQ(tree.SetZelko(p, zelko), 0);
}

// The smallest random value whose draw is u (1..sum).
uint32_t RandomForDraw(uint32_t u, uint32_t sum) {
  // This is (u - 1) * 2^32 / sum rounded up, the inverse of WeightedDraw. With sum 7 and u = 2 it
  // gives 613566757, while one less would still draw 1. The 64-bit type keeps the shift from
  // losing the high bits.
  return static_cast<uint32_t>((((uint64_t{u} - 1) << 32) + sum - 1) / sum);
}

class TreeBookTest : public ::testing::Test {
 protected:
  // Writes the tree with `fill` and opens it as a book.
  template <class Fill>
  TreeBook& Open(Fill fill) {
    {
      // The inner block ends the tree's life before the book opens the same files, so the book
      // sees everything that was written.
      OpeningTree tree(folder.Base());
      fill(tree);
    }
    book = std::make_unique<TreeBook>(folder.Base() + ".ctg");
    EXPECT_EQ(book->GetStatus(), 0);
    return *book;
  }

  std::vector<std::string> Found(const Position& p, std::vector<int>* weights = nullptr,
                                 std::vector<int>* classes = nullptr) {
    // Weight(i) refers to the candidates of the latest FindMoves, so the search has to come first.
    // Results are appended to the vectors passed in, hence callers hand over empty ones.
    MoveList list;
    const int n = book->FindMoves(0, p, list);
    std::vector<std::string> moves;
    for (int i = 0; i < n; ++i) {
      moves.push_back(BookUci(list.At(i)));
      if (weights) weights->push_back(book->Weight(i));
      if (classes) classes->push_back(list.At(i).kind);
    }
    return moves;
  }

  // Members are destroyed in reverse order, so the book goes before the folder that holds its
  // files.
  test::RecordingServices services;
  ScratchFolder folder;
  std::unique_ptr<TreeBook> book;
};

// One table row. A candidate lists its flags, learned value, p and number of games, in that order,
// and weights holds the expected result for each candidate in the same order.
struct WeightCase {
  const char* what;
  int factStat;
  bool strict;
  std::vector<TreeCandidate> candidates;
  std::vector<int> weights;
};

TEST(TreeBookWeights, PassesAndCombinedValues) {
  constexpr uint8_t kWin = 0x04 | 0x20;
  const std::vector<WeightCase> cases = {
      {"a learned value of 125 or more is never played", 100, true,
       {{0, 125, 0, 0}, {0, 0, 0, 0}}, {0, 1000}},
      {"p of -125 or less is the best", 100, true,
       {{0, 0, -125, 0}, {0, 0, 0, 0}, {0, 0, 50, 0}}, {555, 277, 166}},
      {"a learned win takes everything in the first pass", 100, true,
       {{kWin, -30, 0, 0}, {0, 0, -100, 0}, {0x80, 0, 0, 0}}, {1000, 0, 0}},
      {"a learned win with p of 124 or more is left to later passes", 100, true,
       {{kWin, -30, 124, 0}, {0x80, 0, 0, 0}}, {0, 1000}},
      {"FactStat 59 goes straight to the fourth pass", 59, true,
       {{kWin, -30, 0, 0}, {0, 0, -100, 0}, {0x80, 0, 0, 0}}, {287, 455, 257}},
      {"a marked move is ruled out in every pass when strict", 100, true,
       {{0x40 | kWin, -30, -100, 0}, {0x40, 0, -125, 0}, {0, 0, 0, 0}}, {0, 0, 1000}},
      {"nothing but marked moves: no weights", 100, true,
       {{0x40, 0, 0, 0}, {0x40 | 0x80, 0, 0, 0}}, {0, 0}},
      {"a marked move counts when not strict", 100, false,
       {{0x40, 0, 0, 0}}, {1000}},
      {"moves of plain games come first and never weigh less than -122", 100, true,
       {{0x80, 0, 124, 0}, {0, 0, -50, 0}}, {1000, 0}},
      {"the fifth pass drops the learned value of much-played moves", 100, false,
       {{0x80, 0, 125, 0}, {0, 125, 0, 200}, {0, 125, 0, 100}}, {517, 482, 0}},
  };
  for (const WeightCase& c : cases) {
    // Starting from -1 makes an entry that was left unwritten stand out, since 0 is a valid
    // weight.
    std::vector<int16_t> weights(c.candidates.size(), -1);
    WeighTreeCandidates(c.candidates.data(), static_cast<int>(c.candidates.size()), c.factStat, c.strict,
                        weights.data());
    EXPECT_EQ(std::vector<int>(weights.begin(), weights.end()), c.weights) << c.what;
  }
  // The learned part is truncated toward zero: 0.0098 * -30 * 100 = -29.4.
  EXPECT_EQ(CombineTreeValues(0x04, -30, 0, 100, true), 29);
  // The sign is turned round here, so a learned value of 30 gives -29.4, cut to -29. Rounding down
  // would give -30 and break the symmetry with the line above.
  EXPECT_EQ(CombineTreeValues(0x04, 30, 0, 100, true), -29);
}

TEST(TreeBookWeights, DrawCoversOneToSum) {
  for (const uint32_t sum : {1u, 2u, 7u, 1000u}) {
    // The two extreme random values must give the two ends of the range, so that no draw falls
    // outside 1 to sum. Between them each u is checked at the smallest random value that yields
    // it.
    EXPECT_EQ(WeightedDraw(0, sum), 1u);
    EXPECT_EQ(WeightedDraw(0xFFFFFFFF, sum), sum);
    for (uint32_t u = 1; u <= std::min(sum, 50u); ++u) EXPECT_EQ(WeightedDraw(RandomForDraw(u, sum), sum), u);
  }
}

TEST_F(TreeBookTest, WeightedChoiceGivesEachCandidateItsShare) {
  TreeBook& b = Open([](OpeningTree& tree) {
    // Grades 7, 6 and 5: values -125, 63 and 110.
    AddLine(tree, {"e2e4", "e7e5"}, 1, 7);
    AddLine(tree, {"d2d4", "d7d5"}, 1, 6);
    AddLine(tree, {"g1f3"}, 1, 5);
  });
  const Position start;
  std::vector<int> weights;
  const std::vector<std::string> moves = Found(start, &weights);
  ASSERT_EQ(moves, (std::vector<std::string>{"e2e4", "d2d4", "g1f3"}));
  // The shares follow the distance of each value from 125: 250, 62 and 15, together 327. In
  // thousandths, cut to whole numbers, 250 * 1000 / 327 gives 764. The cutting is why the weights
  // add up to 998, not 1000.
  EXPECT_EQ(weights, (std::vector<int>{764, 189, 45}));
  uint32_t sum = 0;
  for (const int w : weights) sum += static_cast<uint32_t>(w);
  ASSERT_GT(sum, 0u);

  test::ScriptedRandom random;
  // One random value is queued for each possible draw, so the 998 choices run through the whole
  // range once. Each move must then turn up exactly as often as its weight, with no statistical
  // tolerance.
  for (uint32_t u = 1; u <= sum; ++u) random.values.push_back(RandomForDraw(u, sum));
  std::map<std::string, int> chosen;
  for (uint32_t u = 1; u <= sum; ++u) ++chosen[BookUci(b.ChooseMoveForPlay(start))];
  for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(chosen[moves[i]], weights[i]) << moves[i];
  EXPECT_EQ(chosen.count("none"), 0u);
}

TEST_F(TreeBookTest, ModeOneChoosesEveryStoredLegalMoveEqually) {
  TreeBook& b = Open([](OpeningTree& tree) {
    AddLine(tree, {"e2e4"}, 9, 7);
    AddLine(tree, {"d2d4"}, 1, 0);
    AddLine(tree, {"c2c4"}, 1, 0);
    // The mark is set on the position reached by c2c4, not on the move itself. Together with the
    // different game counts and grades above, it would show up if mode 1 took any of them into
    // account.
    SetLearned(tree, After({"c2c4"}), 0x40, 0);
  });
  b.SetMode(1);
  const Position start;
  ASSERT_EQ(Found(start).size(), 3u);
  test::ScriptedRandom random;
  // With three candidates, the random values 0, 1 and 2 must select each of them once.
  for (uint32_t v = 0; v < 3; ++v) random.values.push_back(v);
  std::map<std::string, int> chosen;
  for (int i = 0; i < 3; ++i) ++chosen[BookUci(b.ChooseMoveForPlay(start))];
  EXPECT_EQ(chosen, (std::map<std::string, int>{{"c2c4", 1}, {"d2d4", 1}, {"e2e4", 1}}));
}

TEST_F(TreeBookTest, NoMoveWhenEveryWeightIsZero) {
  TreeBook& b = Open([](OpeningTree& tree) {
    AddLine(tree, {"e2e4"});
    AddLine(tree, {"d2d4"});
    SetLearned(tree, After({"e2e4"}), 0x40, 0);
    SetLearned(tree, After({"d2d4"}), 0x40, 0);
  });
  std::vector<int> weights, classes;
  // Marked moves are still found and listed. Only their weights are zero and their class is bad,
  // and that leaves ChooseMoveForPlay with nothing to draw from.
  ASSERT_EQ(Found(Position(), &weights, &classes).size(), 2u);
  EXPECT_EQ(weights, (std::vector<int>{0, 0}));
  EXPECT_EQ(classes, (std::vector<int>{kBadBookMove, kBadBookMove}));
  EXPECT_TRUE(b.ChooseMoveForPlay(Position()).IsNull());
  // Not strict, the marked moves count again.
  b.strict = false;
  EXPECT_FALSE(b.ChooseMoveForPlay(Position()).IsNull());
}

TEST_F(TreeBookTest, ModesFindStoredMovesOrEveryLegalMoveWithAStoredSuccessor) {
  // After 1.d4 Nf6 only Nf3 is stored, but 2.c4 reaches a stored position as well.
  TreeBook& b = Open([](OpeningTree& tree) {
    AddLine(tree, {"d2d4", "g8f6", "g1f3"}, 1, 5);
    // This line ends in the position after 1.d4 Nf6 2.c4 by another order of moves. It never
    // passes through the position asked about, so c2c4 is not in that position's move list.
    AddLine(tree, {"c2c4", "g8f6", "d2d4"}, 1, 5);
    SetLearned(tree, After({"d2d4", "g8f6", "g1f3"}), 0, 0);
    SetLearned(tree, After({"c2c4", "g8f6", "d2d4"}), 0, 0);
  });
  const Position position = After({"d2d4", "g8f6"});
  // The position after h2h4 is not in the tree, so modes 1 and 2 have no move list to read.
  const Position unknown = After({"h2h4"});
  for (const int mode : {1, 2}) {
    b.SetMode(static_cast<int16_t>(mode));
    EXPECT_EQ(Found(position), (std::vector<std::string>{"g1f3"})) << mode;
    EXPECT_TRUE(Found(unknown).empty()) << mode;
    EXPECT_TRUE(b.ChooseMoveForPlay(unknown).IsNull()) << mode;
  }
  // Mode 3 tries the legal moves and looks up the positions they lead to, which is how it finds
  // the transposing c4 as well.
  b.SetMode(3);
  std::vector<int> weights, classes;
  // Nf3 has grade 5 (value 110), c4 no grade (125, never played).
  EXPECT_EQ(Found(position, &weights, &classes), (std::vector<std::string>{"g1f3", "c2c4"}));
  EXPECT_EQ(weights, (std::vector<int>{1000, 0}));
  EXPECT_EQ(classes, (std::vector<int>{0, kBadBookMove}));
  // No draws are scripted here, and none are needed: a weight of zero leaves g1f3 the whole range.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BookUci(b.ChooseMoveForPlay(position)), "g1f3");
}

TEST_F(TreeBookTest, HasMovesForStoredPositionsOnly) {
  TreeBook& b = Open([](OpeningTree& tree) { AddLine(tree, {"e2e4", "e7e5"}); });
  EXPECT_TRUE(b.HasMoves(Position()));
  EXPECT_TRUE(b.HasMoves(After({"e2e4"})));
  // This position is stored as the end of the line but has no moves, so being in the tree is not
  // enough. The next one is not in the tree at all.
  EXPECT_FALSE(b.HasMoves(After({"e2e4", "e7e5"})));
  EXPECT_FALSE(b.HasMoves(After({"d2d4"})));
}

TEST_F(TreeBookTest, MissingTreeFindsNothingAndCreatesNothing) {
  TreeBook b((folder.Path() / "none.ctg").string());
  EXPECT_NE(b.GetStatus(), 0);
  EXPECT_FALSE(b.HasMoves(Position()));
  EXPECT_TRUE(b.ChooseMoveForPlay(Position()).IsNull());
  // Asking a book about a missing tree must not leave a new file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "none.ctg"));
}

struct CursorGame {
  TQGame game;
  // The cursor keeps the address of the game beside it, so game has to be declared first, and the
  // object should stay where it was built.
  GameCursor cursor{&game};
  explicit CursorGame(const char* moves) { test::Enter(cursor, moves); }
};

TEST_F(TreeBookTest, TheMoveThatWouldRepeatAPositionIsNotChosen) {
  TreeBook& b = Open([](OpeningTree& tree) {
    AddLine(tree, {"g1f3", "g8f6"});
    AddLine(tree, {"e2e4", "d7d5", "e4d5", "d8d5", "g1f3"});
    AddLine(tree, {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3"});
  });
  // These values are spread over the whole range and include both ends, so the first and the last
  // candidate each get a draw whenever they carry weight.
  const uint32_t draws[] = {0, 0x40000000, 0x80000000, 0xFFFFFFFF};
  test::ScriptedRandom random;

  // Back at the start: 1.Nf3 was played from here, so 1.e4 is the only choice.
  CursorGame knights("g1f3 g8f6 f3g1 f6g8");
  // Four plies confirm that the whole string was entered. The position after 1.Nf3 stood on the
  // board at ply 1, so playing it again would repeat it.
  ASSERT_EQ(knights.cursor.Ply(), 4);
  for (const uint32_t v : draws) {
    random.values.push_back(v);
    EXPECT_EQ(BookUci(b.ChooseMoveForGame(knights.cursor)), "e2e4");
  }
  // Without the repetition both moves are chosen.
  std::map<std::string, int> fresh;
  for (const uint32_t v : draws) {
    random.values.push_back(v);
    ++fresh[BookUci(b.ChooseMoveForPlay(Position()))];
  }
  EXPECT_EQ(fresh.size(), 2u);

  // The same after a capture earlier in the game.
  CursorGame queens("e2e4 d7d5 e4d5 d8d5 g1f3 d5d8 f3g1 d8d5");
  for (const uint32_t v : draws) {
    random.values.push_back(v);
    EXPECT_EQ(BookUci(b.ChooseMoveForGame(queens.cursor)), "b1c3");
  }
}

TEST_F(TreeBookTest, NoMoveWhenTheRepeatingMoveWasTheOnlyOne) {
  TreeBook& b = Open([](OpeningTree& tree) { AddLine(tree, {"g1f3", "g8f6"}); });
  CursorGame knights("g1f3 g8f6 f3g1 f6g8");
  // The repeating move is not taken as a last resort: the answer is the null move.
  // ChooseMoveForPlay below gets no game history and still plays it.
  EXPECT_TRUE(b.ChooseMoveForGame(knights.cursor).IsNull());
  EXPECT_EQ(BookUci(b.ChooseMoveForPlay(Position())), "g1f3");
}

}  // namespace
}  // namespace zh
