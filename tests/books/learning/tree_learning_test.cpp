// Trees learning from games: the learned values against a model kept here from FEN
// texts, the worked numbers of the formulas, the switches that pick a database's
// games, move marks, read-only trees, and the database jobs' stop and write errors.
#include "books/learning/tree_learning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "books/tree/opening_tree.h"
#include "books/tree/pgn_replay.h"
#include "books/tree/tree_games_util.h"
#include "books/tree/tree_test_util.h"
#include "core/rules/movelist.h"
#include "core/services.h"
#include "database/game/annotation_set.h"
#include "database/game/move_tree.h"
#include "database/killed_child.h"
#include "database/memory_database.h"
#include "database/pgn/pgn_database.h"
#include "database/storage/file_set_journal.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using test::RecordSet;
using test::ScratchFolder;

// Reads in binary so that two snapshots can be compared byte for byte; a file that cannot be
// opened gives an empty string.
std::string LearnedFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A game of up to `plies` random legal moves.
TQGame RandomGame(int plies, uint32_t seed, int result) {
  // The sequence of mt19937 is fixed by the C++ standard, and the plain modulo below avoids the
  // library's distributions, whose results may differ between implementations.
  std::mt19937 random(seed);
  TQGame game;
  game.header.record = HeaderRecord::Game();
  game.header.SetResult(result);
  GameCursor cursor(&game);
  for (int i = 0; i < plies; ++i) {
    MoveList list;
    // Mate or stalemate ends the game early, so a caller that needs an exact length has to check
    // the move count.
    if (list.GenerateLegal(cursor.GetPosition()) == 0) break;
    const MoveCode m = list.At(static_cast<int>(random() % list.Count()));
    if (cursor.AddMove(m.from, m.to, m.promotion, 0) != 0) break;
  }
  return game;
}

// Entry k is the position after k half-moves: entry 0 is the start, entry k + 1 follows move k,
// and there is one entry more than there are moves.
std::vector<Position> Positions(const TQGame& game) {
  std::vector<Position> out{game.body.start.start.position};
  for (const GameMove& m : game.body.mainLine) {
    out.push_back(out.back());
    out.back().DoGameMove(m);
  }
  return out;
}

// Here ply is the index of a move counted from 0, so the evaluation sits on the move that leads to
// position ply + 1. The depth goes into the extra field, and both numbers must fit 16 bits.
void SetEval(TQGame& game, int ply, int centipawns, int depth) {
  EvalValue e;
  e.kind = kEvalCentipawns;
  e.value = static_cast<int16_t>(centipawns);
  e.extra = static_cast<int16_t>(depth);
  GetAnnotations(*game.body.mainLine.GetMove(ply))->SetEngineEval(e);
}

// The second byte is a signed value, so the cast turns a stored 195 back into -61. A position that
// the tree lacks fails the test.
int LearnedValue(OpeningTree& tree, const Position& p, uint8_t* flags = nullptr) {
  uint8_t z[2] = {};
  EXPECT_TRUE(tree.FindPosition(p, nullptr, z));
  if (flags) *flags = z[0];
  return static_cast<int8_t>(z[1]);
}

// GoogleTest builds the fixture anew for each test, so recorded calls and prepared stop answers do
// not carry over from one test to the next.
class TreeLearningTest : public ::testing::Test {
 protected:
  test::RecordingServices services_;
  ScratchFolder folder_;
  std::string Base(const char* name) const { return (folder_.Path() / name).string(); }
};

// Side 0 is White and 1 is Black; result 2 is a White win, 0 a Black win, 1 a draw and 3 no
// result. The last two arguments bound the plies whose evaluations count.
TEST_F(TreeLearningTest, TheOutcomeValueFollowsResultSideAndEvaluations) {
  TQGame game = RandomGame(40, 3, 2);
  ASSERT_EQ(game.body.mainLine.Count(), 40);
  const TreeLearning context{nullptr, &game};
  struct Case {
    int result, side, expected;
  };
  // Without evaluations the value is e / 2 / 20 in integer steps: 800 for a win gives 20, -200 for
  // a draw gives -5, and a missing result leaves e = 3, which truncates to 0.
  for (const Case c : {Case{2, 0, 20}, Case{2, 1, -20}, Case{0, 0, -20}, Case{0, 1, 20},
                       Case{1, 0, -5}, Case{1, 1, -5}, Case{3, 0, 0}})
    EXPECT_EQ(GameLearnValue(context, c.side, c.result, 4, 40), c.expected)
        << c.result << " " << c.side;
  // Depth 1 evaluations do not count; deeper ones (only those after the first ply and
  // before the last) are averaged.
  SetEval(game, 6, 100, 2);
  // Moves 6 and 8 alone count between plies 4 and 30, so the average is (100 + 300) / 2 = 200.
  SetEval(game, 8, 300, 3);
  SetEval(game, 10, 5000, 1);
  SetEval(game, 4, -800, 9);   // at fromPly: not counted
  SetEval(game, 30, -800, 9);  // at the last ply: not counted
  // f = 200: draw for White (200 - 100) -> (-200 + 2000) / 6 / 20 = 15; for Black
  // f = -200 -> (-200 - 4000) / 6 / 20 = -35; no result: (3 + 4000) / 6 / 20 = 33.
  EXPECT_EQ(GameLearnValue(context, 0, 1, 4, 30), 15);
  EXPECT_EQ(GameLearnValue(context, 1, 1, 4, 30), -35);
  EXPECT_EQ(GameLearnValue(context, 0, 3, 4, 30), 33);
  // From ply 0 the evaluations at plies 4 and 30 count as well: f = -400 / 5.
  SetEval(game, 3, 800, 5);
  // The sum is 800 - 800 + 100 + 300 - 800 = -400 over five moves, average -80, so the value is (3
  // - 1600) / 6 / 20 = -13.
  EXPECT_EQ(GameLearnValue(context, 0, 3, 0, 40), (3 + 20 * -80) / 6 / 20);
}

TEST_F(TreeLearningTest, AWinAtPly20MovesTheValueBy61AndAtTheLimitNoFurther) {
  TQGame game = RandomGame(30, 11, 2);
  ASSERT_EQ(game.body.mainLine.Count(), 30);
  OpeningTree tree(Base("win"));
  tree.plyLimit = 21;  // the last White position the tree knows is at ply 20
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  const std::vector<Position> p = Positions(game);
  const TreeLearning context{&tree, &game};

  // Snapshot of the records: the three calls that follow work out to a change of 0 and must leave
  // every record as it is.
  const auto before = RecordSet(tree);
  EXPECT_EQ(LearnGameInTree(context, 0, 99), 0);  // trunc(99 / 100) = 0
  EXPECT_EQ(LearnGameInTree(context, 0, 0), 0);
  game.header.SetResult(3);  // no result and no evaluations
  EXPECT_EQ(LearnGameInTree(context, 0, 500), 0);
  EXPECT_EQ(RecordSet(tree), before);

  game.header.SetResult(2);
  ASSERT_EQ(LearnGameInTree(context, 0, 500), 0);
  uint8_t flags = 0;
  // The win is worth 20, times 500 / 100 = 100, negated because Black is to move in the stored
  // position. The length factor 1 - 0.5 e^-0.25 = 0.611 makes it -61.06, rounded to -61.
  EXPECT_EQ(LearnedValue(tree, p[21], &flags), -61);
  EXPECT_EQ(flags, kLearnedFlag | kLearnedWinFlag);
  // Earlier White moves learn less: w = -100 x (19/21)^1.6 x (1 - 0.5 e^-0.25).
  const double w19 = -100 * std::pow(19.0 / 21, 1.6) * (1 - 0.5 * std::exp(-0.25));
  // The length factor still uses ply 20, the last one learned, and not the ply of this move. The
  // weight is about -52.02, so the expected value is -52.
  EXPECT_EQ(LearnedValue(tree, p[19]), static_cast<int>(w19 - 0.5));
  EXPECT_EQ(LearnedValue(tree, p[20]), 0);  // Black's move is not learned

  // A loss for Black sets the loss flag in place of the win flag.
  ASSERT_EQ(LearnGameInTree(context, 1, 500), 0);
  // Position 20 follows a Black move, so the White run before left it alone and its flags come
  // from this run.
  LearnedValue(tree, p[20], &flags);
  EXPECT_EQ(flags, kLearnedFlag | kLearnedLossFlag);

  // The value already lies at the limit. By the damping in ModelLearn a further step in the same
  // direction shrinks by e^-6.25, about 0.002, so 61 becomes 0.
  const uint8_t floor[2] = {kLearnedFlag, static_cast<uint8_t>(-125)};
  ASSERT_EQ(tree.SetZelko(p[21], floor), 0);
  ASSERT_EQ(LearnGameInTree(context, 0, 500), 0);
  EXPECT_EQ(LearnedValue(tree, p[21]), -125);
}

TEST_F(TreeLearningTest, PliesFrom128OnAreNeverLearned) {
  TQGame game;
  // Random play can end in mate or stalemate before ply 140, so seeds are tried in turn until one
  // game runs the full length. The header is filled in afterwards because only the moves are taken
  // over.
  for (uint32_t seed = 1; game.body.mainLine.Count() < 140; ++seed) {
    TQGame next = RandomGame(140, seed, 0);
    if (next.body.mainLine.Count() == 140) game.body.mainLine.Adopt(next.body.mainLine);
  }
  game.header.record = HeaderRecord::Game();
  game.header.SetResult(0);
  OpeningTree tree(Base("long"));
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  const TreeLearning context{&tree, &game};
  ASSERT_EQ(LearnGameInTree(context, 1, 500), 0);
  const std::vector<Position> p = Positions(game);
  uint8_t flags = 0;
  EXPECT_NE(LearnedValue(tree, p[126], &flags), 0);
  EXPECT_TRUE(flags & kLearnedFlag);
  // Even positions follow Black's moves, the side that learns here, so a value of 0 comes from the
  // ply bound and not from looking at the other side's positions.
  for (int ply = 128; ply <= 140; ply += 2) {
    EXPECT_EQ(LearnedValue(tree, p[static_cast<size_t>(ply)], &flags), 0) << ply;
    EXPECT_FALSE(flags & kLearnedFlag) << ply;
  }
}

// The model: learned value and flags by the normal form of pgn-extract-style FEN text.
struct Learned {
  int value = 0;
  // Compared directly with the tree's first byte: 0x04 means learned, 0x20 a win for the learning
  // side and 0x10 a loss.
  uint8_t flags = 0;
};

// The fixed "0 1" fills in the two move counters that the four-field text lacks, so a position
// reached at different move numbers or by another move order has one key and one model entry.
std::string ModelKey(const Position& p) {
  return test::NormalKey(test::Fen4(p) + " 0 1").key;
}

// Works out the outcome value a second time, without calling GameLearnValue, so that the tree's
// numbers are checked against separate arithmetic.
int ModelOutcome(const TQGame& game, int side, int result, int from, int to) {
  int sum = 0, count = 0;
  // Both ends are left out and at most 59 moves are looked at: from 4 to 30 means moves 5 to 29.
  for (int i = from + 1; i < std::min(to, from + 60); ++i) {
    const GameMove& m = *game.body.mainLine.GetMove(i);
    if (!m.annotations) continue;
    const EvalValue e = m.annotations->GetEngineEval();
    if (e.kind == kEvalNone || e.extra < 2) continue;
    // The clamp keeps one huge evaluation from outweighing the rest of the average.
    sum += std::clamp<int>(e.GetComparable(), -800, 800);
    ++count;
  }
  int f = count ? sum / count : 0;
  // Result 3 is replaced by none of the cases below, so the number 3 itself enters the formula.
  int e = result;
  if (result == 0) e = side ? 800 : -800;
  if (result == 2) e = side ? -800 : 800;
  if (result == 1) {
    e = -200;
    if (side == 0 && count) f -= 100;
  }
  // The average is kept from White's point of view until here and changes sign for Black.
  if (side == 1) f = -f;
  // The order of the integer divisions matters, since each one truncates: a win with an average of
  // 100 gives (800 + 2000) / 6 = 466, then 466 / 20 = 23.
  return (count ? (e + 20 * f) / 6 : e / 2) / 20;
}

// Finds the last ply at which the side is to move, then walks back two plies at a time and changes
// the value of the position after each of that side's moves.
void ModelLearn(std::map<std::string, Learned>& model, const TQGame& game, int side,
                int factor) {
  const std::vector<Position> p = Positions(game);
  const int end = game.body.mainLine.Count();
  int v = 0;
  for (int u = 0; u <= end && u < 128; ++u)
    if (static_cast<int>(p[static_cast<size_t>(u)].IsBlackToMove()) == side) v = u;
  const int result = game.header.GetResult();
  // The factor is divided first, so 99 counts as 0 and 500 as 5. The sign flips because the value
  // belongs to a position in which the opponent is to move.
  const int e = -(ModelOutcome(game, side, result, v, end) * (factor / 100));
  if (e == 0) return;
  // A position that repeats within the game is written more than once. Since each write starts
  // from this copy, the steps do not add up, and the earliest ply, written last, decides the
  // value.
  std::map<int, Learned> before;  // the values as they were when the game began
  for (int k = v; k >= 0; k -= 2)
    if (k + 1 < end) before[k + 1] = model[ModelKey(p[static_cast<size_t>(k + 1)])];
  for (int k = v; k >= 0; k -= 2) {
    // The final position never learns: in a 30-ply game White's walk starts at 30, which is
    // skipped, and ply 28 is the first to count, changing position 29.
    if (k + 1 >= end) continue;
    // The power term is 1 at the last learned move and falls towards the opening; the other factor
    // grows from 0.5 towards 1 with the length of the game.
    double w = e * std::pow((k + 1.0) / (v + 1.0), 1.6) * (1 - 0.5 * std::exp(-0.0125 * v));
    // Early moves would otherwise round to nothing; this gives them a step of at least 1 in the
    // right direction.
    if (std::abs(w) < 1) w = e > 0 ? 1 : -1;
    // The half is added away from zero because the cast below truncates, so together they round to
    // the nearest whole number.
    double n = w + (w > 0 ? 0.5 : -0.5);
    const int l = before[k + 1].value;
    // Damps a step only when it pushes the value further the way it already leans. From -50, a
    // step of -61.56 shrinks by e^-1 to -22.65 and gives -72; a step back towards 0 keeps its full
    // size.
    if ((l < 0 && n < 0) || (l > 0 && n > 0)) n *= std::exp(-std::pow(0.02 * l, 2));
    Learned& out = model[ModelKey(p[static_cast<size_t>(k + 1)])];
    out.value = std::clamp(l + static_cast<int>(n), -125, 125);
    // Clears the win and loss bits of an earlier game before setting this one's, and keeps the
    // other bits.
    out.flags = static_cast<uint8_t>((before[k + 1].flags & ~0x30) | 0x04);
    const bool won = (side == 0 && result == 2) || (side == 1 && result == 0);
    // After a draw or a game without a result both bits stay clear, although the value itself may
    // have changed.
    if (won) out.flags |= 0x20;
    else if (result == 0 || result == 2) out.flags |= 0x10;
  }
}

TEST_F(TreeLearningTest, LearnedValuesEqualAModelKeptFromFenTexts) {
  std::mt19937 random(77);
  std::vector<TQGame> games;
  for (uint32_t i = 0; i < 300; ++i) {
    TQGame g = RandomGame(20 + static_cast<int>(random() % 60), 1000 + i,
                          static_cast<int>(random() % 4));
    // About a third of the moves get an evaluation from -600 to 599 at depth 1 to 3, so some fall
    // below the depth that counts.
    for (int ply = 0; ply < g.body.mainLine.Count(); ++ply)
      if (random() % 3 == 0)
        SetEval(g, ply, static_cast<int>(random() % 1200) - 600, 1 + static_cast<int>(random() % 3));
    games.push_back(std::move(g));
  }
  OpeningTree tree(Base("model"));
  tree.includeVariations = false;
  // All games go in before any learning, so that every position looked up at the end is in the
  // tree, including those that never learn.
  for (const TQGame& g : games) ASSERT_EQ(tree.AddGameToTree(g), 0);
  std::map<std::string, Learned> model;
  for (size_t i = 0; i < games.size(); ++i) {
    const int side = static_cast<int>(i % 2);
    ASSERT_EQ(LearnGameInTree(TreeLearning{&tree, &games[i]}, side, 500), 0);
    // The model has to follow the tree game by game in the same order, because a step depends on
    // the value left by the games before it.
    ModelLearn(model, games[i], side, 500);
  }
  size_t compared = 0, learned = 0;
  for (const TQGame& g : games) {
    for (const Position& p : Positions(g)) {
      const std::string key = ModelKey(p);
      if (key.empty()) continue;  // pawnless: the text form does not follow
      uint8_t flags = 0;
      const int value = LearnedValue(tree, p, &flags);
      // A position the model never learned gets a zero entry here, so the check also catches
      // values the tree should not have written.
      const Learned& m = model[key];
      EXPECT_EQ(value, m.value) << key;
      EXPECT_EQ(flags, m.flags) << key;
      ++compared;
      learned += m.flags != 0;
    }
  }
  // These bounds keep the test from passing on few comparisons, or on positions that are nearly
  // all unlearned.
  EXPECT_GT(compared, 10000u);
  EXPECT_GT(learned, 1000u);
}

// Four games that differ from the first move on.
void FillDatabase(test::MemoryDatabase& db) {
  const char* lines[] = {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
                         "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5", "g1f3 d7d5 g2g3 g8f6 f1g2 e7e6"};
  // White wins games 1 and 4, Black wins game 2 and game 3 is drawn. Zelko plays White in game 3
  // and Black in game 4, so the name switch has to pick a different side in each.
  const int results[] = {2, 0, 1, 2};
  for (int i = 0; i < 4; ++i) {
    db.AddGame(i == 2 ? "Zelko" : "White", lines[i]);
    db.items.back().header.SetResult(results[i]);
    if (i == 3) db.items.back().header.black = TQPlayer::FromText("Zelko");
  }
}

TEST_F(TreeLearningTest, TheSwitchesPickTheGamesAndSidesThatLearn) {
  struct Case {
    TreeSettings settings;
    const char* expected;  // per game: W White learned, B Black, - neither
  };
  // The player switch is cleared before the change runs, so the case that filters by name sets it
  // again itself.
  const auto with = [](auto change) {
    TreeSettings s;
    s.player = false;
    change(s);
    return s;
  };
  // Switches add up. Wins together with black gives "WB" where White won, while the draw has no
  // winner and learns for Black alone.
  const Case cases[] = {
      {with([](TreeSettings& s) { s.white = true; }), "W W W W"},
      {with([](TreeSettings& s) { s.black = true; }), "B B B B"},
      {with([](TreeSettings& s) { s.wins = true; }), "W B - W"},
      {with([](TreeSettings& s) { s.losses = true; }), "B W - B"},
      {with([](TreeSettings& s) { s.player = true; s.name = "Zelko"; }), "- - W B"},
      {with([](TreeSettings& s) { s.wins = true; s.black = true; }), "WB B B WB"},
  };
  int n = 0;
  for (const Case& c : cases) {
    test::MemoryDatabase db("db");
    FillDatabase(db);
    // A new tree for each case, since learned flags left by one case would show up in the next.
    OpeningTree tree(Base(("switch" + std::to_string(n++)).c_str()));
    for (int i = 1; i <= 4; ++i) {
      TQGame g;
      ASSERT_EQ(db.ReadGame(i, g, false), 0);
      ASSERT_EQ(tree.AddGameToTree(g), 0);
    }
    RecordingTreeViews views;
    ASSERT_EQ(LearnTreeFromDatabase(tree, views, db, 1, 4, c.settings), 0);
    std::string got;
    for (int i = 1; i <= 4; ++i) {
      TQGame g;
      ASSERT_EQ(db.ReadGame(i, g, false), 0);
      const std::vector<Position> p = Positions(g);
      // Position 1 follows White's first move and position 2 Black's, so the learned flag on each
      // tells which side learned in this game.
      uint8_t white = 0, black = 0;
      LearnedValue(tree, p[1], &white);  // after White's first move
      LearnedValue(tree, p[2], &black);
      std::string s = std::string(white & kLearnedFlag ? "W" : "") + (black & kLearnedFlag ? "B" : "");
      got += (got.empty() ? "" : " ") + (s.empty() ? "-" : s);
    }
    EXPECT_EQ(got, c.expected) << n;
    EXPECT_EQ(services_.CallsStartingWith("ErrorBox").size(), 0u);
  }
}

TEST_F(TreeLearningTest, MoveMarksComeFromTheGamesSymbolsAndKeepTheOtherFlags) {
  const std::string pgn = (folder_.Path() / "marks").string();
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // database opens the file.
  std::ofstream(pgn + ".pgn") << "[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n"
                                 "1. e4! e5? 2. Nf3!? Nc6 *\n";
  PgnDatabase db(pgn, false, false);
  ASSERT_EQ(db.ErrorState(), 0);
  TQGame game;
  ASSERT_EQ(db.ReadGame(1, game, false), 0);
  OpeningTree tree(Base("marks"));
  ASSERT_EQ(tree.AddGameToTree(game), 0);
  const std::vector<Position> p = Positions(game);
  // The preset bits and the value 7 must survive: 0x05 with 0x80 added for "e4!" is 0x85, and with
  // 0x40 added for "e5?" it is 0x45.
  const uint8_t preset[2] = {0x05, 7};
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(tree.SetZelko(p[static_cast<size_t>(i)], preset), 0);
  TreeSettings settings;
  settings.player = false;
  settings.useMarks = true;
  NullTreeViews views;
  ASSERT_EQ(LearnTreeFromDatabase(tree, views, db, 1, 1, settings), 0);
  uint8_t flags = 0;
  EXPECT_EQ(LearnedValue(tree, p[1], &flags), 7);
  EXPECT_EQ(flags, 0x85);
  EXPECT_EQ(LearnedValue(tree, p[2], &flags), 7);
  EXPECT_EQ(flags, 0x45);
  LearnedValue(tree, p[3], &flags);
  EXPECT_EQ(flags, 0x05);  // "!?" changes nothing
}

TEST_F(TreeLearningTest, AReadOnlyTreeIsNeverWritten) {
  test::MemoryDatabase db("db");
  FillDatabase(db);
  {
    // The scope destroys this tree before its files lose their write permission, so the tree
    // opened below starts from finished files.
    OpeningTree tree(Base("ro"));
    for (int i = 1; i <= 4; ++i) {
      TQGame g;
      ASSERT_EQ(db.ReadGame(i, g, false), 0);
      ASSERT_EQ(tree.AddGameToTree(g), 0);
    }
  }
  using std::filesystem::perms;
  for (const char* e : {"ctg", "ctb", "cto"})
    std::filesystem::permissions(folder_.Path() / (std::string("ro.") + e), perms::owner_read);
  const std::string ctg = LearnedFileBytes(folder_.Path() / "ro.ctg");
  OpeningTree tree(Base("ro"));
  ASSERT_EQ(tree.GetAccess(), 1);
  TreeSettings settings;
  // Both sides and the marks are switched on, so the run would have something to write in every
  // game if it were let through.
  settings.white = settings.black = settings.useMarks = true;
  NullTreeViews views;
  EXPECT_NE(LearnTreeFromDatabase(tree, views, db, 1, 4, settings), 0);
  // One message for the whole run, not one for each of the four games.
  EXPECT_EQ(services_.CallsStartingWith("ErrorBox").size(), 1u);
  EXPECT_EQ(LearnedFileBytes(folder_.Path() / "ro.ctg"), ctg);
}

TEST_F(TreeLearningTest, AStoppedImportKeepsWhatWasWrittenAndStaysConsistent) {
  services_.texts[msg::M_TREE_STOP_RECOGNIZED] = "Stop recognized";
  test::MemoryDatabase db("db");
  for (uint32_t i = 0; i < 200; ++i) {
    const TQGame g = RandomGame(40, 500 + i, 2);
    std::string moves;
    for (const GameMove& m : g.body.mainLine) {
      // The move text built here has no promotion piece, so a game is cut before its first
      // promotion.
      if (m.promotion) break;
      moves += (moves.empty() ? "" : " ") + SquareName(m.from) + SquareName(m.to);
    }
    db.AddGame("White", moves);
  }
  // The question comes once per 20 games, as the progress steps below show, so the third answer
  // stops the run at game 60.
  services_.stopAnswers = {false, false, true};  // after 60 games
  TreeSettings settings;
  settings.length = 30;
  settings.ecoLength = false;
  RecordingTreeViews views;
  {
    OpeningTree tree(Base("stopped"));
    EXPECT_EQ(AddDatabaseToTree(tree, views, db, 1, 200, settings), 0);
    EXPECT_EQ(services_.CallsStartingWith("Status: Stop recognized").size(), 1u);
    EXPECT_EQ(tree.Files().Pages().GameCount(), 60u);
    // The progress shows the games gone through.
    EXPECT_EQ(services_.CallsStartingWith("ProgressStep"),
              (std::vector<std::string>{"ProgressStep: 20", "ProgressStep: 40", "ProgressStep: 60"}));
  }
  OpeningTree reopened(Base("stopped"));
  size_t keys = 0;
  for (const std::string& record : RecordSet(reopened)) {
    PositionItem item;
    // Each raw record is decoded and its position looked up again through the tree, so a record
    // that the interrupted run left unreachable would fail here.
    ASSERT_GT(item.ReadFrom(reinterpret_cast<const uint8_t*>(record.data()),
                            static_cast<uint32_t>(record.size())), 0u);
    EXPECT_TRUE(reopened.FindPosition(item.position));
    ++keys;
  }
  EXPECT_EQ(keys, reopened.Files().Pages().PositionCount());
  TQGame sixty, sixtyOne;
  ASSERT_EQ(db.ReadGame(60, sixty, false), 0);
  ASSERT_EQ(db.ReadGame(61, sixtyOne, false), 0);
  // Ply 30 is the last one within the length setting. Game 60 must be in down to that ply and game
  // 61 must not, which places the stop exactly between them.
  EXPECT_TRUE(reopened.FindPosition(Positions(sixty)[30]));
  EXPECT_FALSE(reopened.FindPosition(Positions(sixtyOne)[30]));

  // A rerun that ends normally leaves no "Stop recognized" of the stopped run behind:
  // a learning run and an import each clear the line at their start.
  const auto statusOfRun = [&](const std::function<int()>& run) {
    // Remembers where the call log stands, so that only the lines added by this run are collected.
    const size_t from = services_.calls.size();
    EXPECT_EQ(run(), 0);
    std::vector<std::string> status;
    for (size_t i = from; i < services_.calls.size(); ++i)
      if (services_.calls[i].rfind("Status:", 0) == 0) status.push_back(services_.calls[i]);
    return status;
  };
  const std::vector<std::string> cleared{"Status: "};
  EXPECT_EQ(statusOfRun([&] { return LearnTreeFromDatabase(reopened, views, db, 1, 200, settings); }), cleared);
  services_.stopAnswers = {true};
  EXPECT_EQ(statusOfRun([&] { return LearnTreeFromDatabase(reopened, views, db, 1, 200, settings); }),
            (std::vector<std::string>{"Status: ", "Status: Stop recognized"}));
  // (The import's cache notes its writing on the line after the clearing.)
  const std::vector<std::string> imported =
      statusOfRun([&] { return AddDatabaseToTree(reopened, views, db, 1, 20, settings); });
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.front(), "Status: ");
  EXPECT_EQ(std::count(imported.begin(), imported.end(), "Status: Stop recognized"), 0);
}

TEST_F(TreeLearningTest, AFailedLastCacheWriteIsAWriteError) {
  services_.texts[msg::M_TREE_WRITE_ERROR] = "Write error in tree";
  test::MemoryDatabase db("db");
  FillDatabase(db);
  OpeningTree tree(Base("full"));
  // Pretends that the disk has just 100 KB left, which makes the tree refuse to write out its
  // cache without a disk that is really full.
  tree.freeDiskSpaceKB = [](const std::filesystem::path&) { return uint64_t{100}; };
  TreeSettings settings;
  settings.ecoLength = false;
  NullTreeViews views;
  EXPECT_EQ(AddDatabaseToTree(tree, views, db, 1, 4, settings), OpeningTree::kWriteFailed);
  // The refusal for want of room names the full disk and the tree's file.
  EXPECT_EQ(services_.CallsStartingWith("ErrorBox"),
            std::vector<std::string>{"ErrorBox: Write error in tree\n" + GetMessageText(msg::M_FILE_NO_SPACE) +
                                     ": " + tree.GetPath()});
  EXPECT_GT(tree.CachedCount(), 0u);  // kept for a later attempt
  // With the pretended shortage gone, switching off the cache has to write out the positions that
  // were kept.
  tree.freeDiskSpaceKB = nullptr;
  EXPECT_EQ(tree.DisableCache(), 0);
  // A reference tree built from the same games without the failure: equal record sets show that
  // the retry neither lost nor doubled anything.
  OpeningTree direct(Base("direct"));
  for (int i = 1; i <= 4; ++i) {
    TQGame g;
    ASSERT_EQ(db.ReadGame(i, g, false), 0);
    ASSERT_EQ(direct.AddGameToTree(g), 0);
  }
  EXPECT_EQ(RecordSet(tree), RecordSet(direct));
}

// Add games to tree and learning from a database, each killed (SIGKILL) in its run:
// the next open of the tree says the run was cut off (Add games with the games the
// tree holds and held before the run), once; a run that ended says nothing.
TEST_F(TreeLearningTest, ARunKilledInItsMiddleIsSaidAtTheNextOpenOnce) {
  test::MemoryDatabase db("db");
  for (uint32_t i = 0; i < 300; ++i) {
    const TQGame g = RandomGame(40, 900 + i, i % 3);
    std::string moves;
    for (const GameMove& m : g.body.mainLine) {
      if (m.promotion) break;
      moves += (moves.empty() ? "" : " ") + SquareName(m.from) + SquareName(m.to);
    }
    db.AddGame("White", moves);
    db.items.back().header.SetResult(i % 3);
  }
  TreeSettings settings;
  settings.length = 30;
  settings.ecoLength = false;
  settings.white = settings.black = true;
  {
    // Runs both jobs to their normal end first. This shows that a finished run leaves no warning,
    // and it puts in the four games that the later message names as held before the run.
    OpeningTree tree(Base("killed"));
    NullTreeViews views;
    ASSERT_EQ(AddDatabaseToTree(tree, views, db, 1, 4, settings), 0);
    ASSERT_EQ(LearnTreeFromDatabase(tree, views, db, 1, 4, settings), 0);
  }
  {
    OpeningTree tree(Base("killed"));
    ASSERT_EQ(tree.Status(), 0);
  }
  EXPECT_TRUE(services_.CallsStartingWith("WarningBox").empty()) << ::testing::PrintToString(services_.calls);
  const std::string ctg = Base("killed") + ".ctg";
  struct Case {
    bool learning;
    std::string said;
  };
  // Add games comes first, while the tree still holds just the four games its message counts.
  for (const Case& c : {Case{false, GetMessageText(msg::M_TREE_ADD_CUT_SHORT)},
                        Case{true, GetMessageText(msg::M_TREE_LEARN_CUT_SHORT) + "\n" + ctg}}) {
    SCOPED_TRACE(c.learning ? "learning" : "add games");
    // The job runs in a child process, so the kill ends that process and the test can go on to
    // open what it left on disk.
    const test::ChildOutcome child = test::RunChild([&](const std::function<void(int)>&) {
      // Killed at a change of the files in the middle of the run (learning writes game
      // by game; Add games writes its cache at the end).
      ArmKillAtFileChange(c.learning ? 40 : 5);
      OpeningTree tree(Base("killed"));
      NullTreeViews views;
      if (c.learning) LearnTreeFromDatabase(tree, views, db, 5, 300, settings);
      else AddDatabaseToTree(tree, views, db, 5, 300, settings);
    });
    // Had the child finished its run, no warning would be due and the checks below would mean
    // nothing.
    ASSERT_TRUE(child.killed);
    services_.calls.clear();
    OpeningTree tree(Base("killed"));
    ASSERT_EQ(tree.Status(), 0);
    const std::vector<std::string> warnings = services_.CallsStartingWith("WarningBox");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(services_.calls);
    if (c.learning) {
      EXPECT_EQ(warnings[0], "WarningBox: " + c.said);
    } else {
      // What the cache wrote before the kill is kept (with this small run, nothing: the
      // positions wait in the cache), never a game the kill cut.
      const uint32_t games = tree.Files().Pages().GameCount();
      // At least the four earlier games must be there, and fewer than all 300 because the run was
      // cut off.
      EXPECT_GE(games, 4u);
      EXPECT_LT(games, 300u);
      EXPECT_EQ(warnings[0], "WarningBox: " + c.said + " " + std::to_string(games) +
                                 GetMessageText(msg::M_TREE_GAMES_BEFORE_RUN) + " 4\n" + ctg);
    }
    services_.calls.clear();
    // The first tree object is still alive here, so the notice has to be gone once it has been
    // shown, not when that tree closes.
    OpeningTree again(Base("killed"));
    EXPECT_TRUE(services_.CallsStartingWith("WarningBox").empty()) << ::testing::PrintToString(services_.calls);
  }
}

}  // namespace
}  // namespace zh
