/*
 * Drives the tree pane's model over a real tree in a scratch folder and checks the rows, the game
 * cursor and the tree files afterwards. A test first stores lines and places the cursor, then Open
 * builds the model and reads its rows. When a test itself moves the cursor or writes to the tree
 * after that, it calls RefreshTree before looking up rows again. Answers to questions are queued
 * before the call that asks, and value edits reach the tree only when the fake timers advance or
 * the pane moves on to another position.
 */
#include "books/treewindow/tree_pane_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "books/treewindow/tree_pane_fixture.h"
#include "books/treewindow/tree_menu_items.h"
#include "core/rules/movelist.h"
#include "core/toolbox/paged_file.h"

namespace zh::test {
namespace {

constexpr int kDown = 1024, kUp = 1025, kLeft = 1026, kRight = 1027, kEnd = 1029;
constexpr int kShift = 0x1000, kCtrl = 0x2000, kAlt = 0x4000;

// Three first moves with 3, 2 and 1 games.
struct OpeningsFixture : TreePaneFixture {
  // Each line starts at the initial position, which therefore gets 3 + 2 + 1 = 6 games. A failed
  // ASSERT inside AddLine ends that call only, and the constructor goes on.
  OpeningsFixture() {
    AddLine("e2e4 e7e5 g1f3", 3);
    AddLine("d2d4 d7d5", 2);
    AddLine("c2c4", 1);
  }
};

TEST(TreePaneModel, ValueKeysClampAndOneCommitWritesOnlyTheChangedRows) {
  OpeningsFixture f;
  const Position afterE4 = PositionAfter("e2e4"), afterD4 = PositionAfter("d2d4");
  // Flags first, then the value as a signed byte, so -20 is stored as 236. The edit has to drop
  // flag 4 and keep 16. Both rows get the same bytes, so the unedited d2d4 row can be compared at
  // the end.
  const uint8_t learned[2] = {4 | 16, static_cast<uint8_t>(-20)};
  ASSERT_EQ(f.tree->SetZelko(afterE4, learned), 0);
  ASSERT_EQ(f.tree->SetZelko(afterD4, learned), 0);
  TreePaneModel& model = f.Open();
  ASSERT_EQ(f.Row("e2e4"), 0);
  EXPECT_EQ(model.Selection(), (TreeSelection{kTreeContinuation, 0}));
  EXPECT_EQ(model.Value(0), 20);  // minus the stored byte

  EXPECT_TRUE(model.HandleKey(kUp | kCtrl));
  EXPECT_EQ(model.Value(0), 25);
  // Starting from 100, the Alt step would give 225 and is cut to 125. Alt and Down then lead to 0,
  // and Ctrl and Down to -5.
  model.SetValue(0, 100);
  EXPECT_TRUE(model.HandleKey(kUp | kAlt));
  EXPECT_EQ(model.Value(0), 125);
  EXPECT_TRUE(model.HandleKey(kDown | kAlt));
  EXPECT_TRUE(model.HandleKey(kDown | kCtrl));
  EXPECT_EQ(model.Value(0), -5);
  EXPECT_TRUE(model.HandleKey(kDown | kCtrl | kShift));
  EXPECT_EQ(model.Value(0), 0);
  model.SetValue(0, -7);

  // No fake time passes during the edits, so a single commit is due at 800 ms and carries only the
  // last value: -7 on the row, 7 in the tree.
  f.timers.Advance(799);
  EXPECT_EQ(f.ZelkoOf(afterE4).value, static_cast<uint8_t>(-20)) << "not before 800 ms";
  f.timers.Advance(1);
  const ZelkoItem e4 = f.ZelkoOf(afterE4);
  EXPECT_EQ(e4.value, 7);
  EXPECT_EQ(e4.flags, 16) << "the learned flag goes, the rest stays";
  const ZelkoItem d4 = f.ZelkoOf(afterD4);
  EXPECT_EQ((std::array{d4.flags, d4.value}), (std::array{learned[0], learned[1]})) << "unchanged row";
  EXPECT_FALSE(model.HasPendingEdits());
  EXPECT_EQ(f.timers.ActiveCount(), 0);
}

TEST(TreePaneModel, SelectionAndNavigationKeys) {
  OpeningsFixture f;
  f.settings.retroMoves = true;
  // The game goes one move further than the stored line: b8c6 is not in the tree, so End has to
  // stop at ply 3 although the game has 4.
  Enter(f.cursor, "e2e4 e7e5 g1f3 b8c6");
  f.cursor.GoToPly(0);
  TreePaneModel& model = f.Open();
  // Opening already selects a row, so the selection is cleared to see what Right does without one.
  model.Select(kTreeNoRow, 0);
  EXPECT_TRUE(model.HandleKey(kRight));
  EXPECT_EQ(model.Selection(), (TreeSelection{kTreeContinuation, 0})) << "Right first selects";
  EXPECT_EQ(f.cursor.Ply(), 0);
  EXPECT_TRUE(model.HandleKey(kUp));
  EXPECT_EQ(model.Selection(), (TreeSelection{kTreeContinuation, 2})) << "no retro rows at the start";
  EXPECT_TRUE(model.HandleKey(kEnd));
  EXPECT_EQ(f.cursor.Ply(), 3) << "the last position stored";
  EXPECT_EQ(f.cursor.LineEnd(), 4);
  EXPECT_TRUE(model.HandleKey(kLeft));
  EXPECT_EQ(f.cursor.Ply(), 2);

  // A position the tree does not hold: no rows, Down keeps "none".
  f.settings.retroMoves = false;
  Enter(f.cursor, "a2a3");
  model.RefreshTree();
  EXPECT_EQ(model.Tables().continuations.count + model.Tables().retroMoves.count, 0);
  model.HandleKey(kDown);
  EXPECT_EQ(model.Selection().kind, kTreeNoRow);
  EXPECT_FALSE(model.HandleKey(0x200));  // a letter is not the tree's
}

TEST(TreePaneModel, LeftAtTheStartPlaysTheFirstRetroMoveAsTheGamesNewStart) {
  OpeningsFixture f;
  f.settings.retroMoves = true;
  const Position afterE5 = PositionAfter("e2e4 e7e5");
  // The game starts after 1.e4 e5 with move number 2. Taking back e7e5 must bring the number down
  // to 1.
  f.game.body.SetSetUpStart(afterE5, 2);
  // The start was changed in the game's body, so the cursor is put on the new start before a move
  // is entered from it.
  f.cursor.ToStartPosition();
  Enter(f.cursor, "g1f3");
  f.cursor.GoToPly(0);
  TreePaneModel& model = f.Open();
  ASSERT_EQ(model.Tables().retroMoves.count, 1);
  int changes = 0;
  // Only the first of the three callbacks is set. It counts changes of the game, so it must stay
  // at 0 after Cancel and reach 1 after OK.
  model.SetLinks({[&] { ++changes; }, {}, {}});
  // The game's move would go: asked first, and Cancel keeps the game as it is.
  f.services.answers = {false};
  EXPECT_TRUE(model.HandleKey(kLeft));
  EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel").size(), 1u);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.cursor.LineEnd(), 1) << "Cancel drops nothing";
  EXPECT_EQ(Fen4(f.cursor.GetStartRecord().start.position), Fen4(afterE5));
  f.services.answers = {true};
  EXPECT_TRUE(model.HandleKey(kLeft));
  EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel").size(), 2u);
  EXPECT_EQ(changes, 1);
  const StartRecord& start = f.cursor.GetStartRecord();
  Position afterE4 = PositionAfter("e2e4");
  // Fen4 texts are compared, and the double step e2e4 played here leaves its en passant file set,
  // while the start built from the tree has none.
  afterE4.epFile = 0;  // no pawn can take en passant
  EXPECT_EQ(Fen4(start.start.position), Fen4(afterE4));
  EXPECT_EQ(start.FirstMoveNumber(), 1);
  EXPECT_EQ(f.cursor.LineEnd(), 0) << "the moves are cleared";
  // The move just taken back is now the first continuation of the new start.
  EXPECT_EQ(f.Row("e7e5"), 0);
  // A game without moves loses nothing: no question.
  EXPECT_TRUE(model.HandleKey(kLeft));
  EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel").size(), 2u);
  // This second step took back e2e4, which leads to the normal initial position.
  EXPECT_EQ(Fen4(f.cursor.GetStartRecord().start.position), Fen4(Position()));
}

TEST(TreePaneModel, PlayingRowsStepsOrAsksOnceForANewVariation) {
  OpeningsFixture f;
  Enter(f.cursor, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
  f.cursor.GoToPly(0);
  TreePaneModel& model = f.Open();
  std::vector<std::string> chosen;
  // The second callback receives each move that is played. It calls back into the model to prove
  // that a nested call does nothing; otherwise more moves would be recorded than the three counted
  // at the end.
  model.SetLinks({{}, [&](const GameMove& m) {
                    chosen.push_back(m.LongText());
                    model.PlayContinuation(0);  // busy: ignored
                  },
                  {}});
  model.PlayContinuation(f.Row("e2e4"));
  EXPECT_EQ(f.cursor.Ply(), 1) << "the game's own move steps forward";
  EXPECT_LT(f.cursor.VariationCount(0), 1);

  // The cursor is moved behind the model's back, so the rows still belong to the position after
  // 1.e4. Without the refresh, Row would look for d2d4 in the wrong table.
  f.cursor.GoToPly(0);
  model.RefreshTree();
  f.services.answers = {false};
  model.PlayContinuation(f.Row("d2d4"));
  EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel").size(), 1u);
  EXPECT_EQ(f.cursor.Ply(), 0) << "Cancel adds nothing";
  EXPECT_LT(f.cursor.VariationCount(0), 1);
  f.services.answers = {true};
  model.PlayContinuation(f.Row("d2d4"));
  EXPECT_EQ(f.cursor.Ply(), 1);
  EXPECT_EQ(f.cursor.VariationCount(0), 1);
  f.cursor.GoToPly(0);
  model.RefreshTree();
  model.PlayContinuation(f.Row("c2c4"));  // no answer left: a question would refuse
  EXPECT_EQ(f.cursor.Ply(), 1);
  EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel").size(), 2u) << "never asked again";
  // These are e2e4, d2d4 after OK, and c2c4. The cancelled attempt is not reported.
  EXPECT_EQ(chosen.size(), 3u);

  // Indexes past the last row are ignored and leave the cursor where it is.
  model.PlayContinuation(99);
  model.PlayTransposition(99);
  EXPECT_EQ(f.cursor.Ply(), 1);
}

TEST(TreePaneModel, AddGameMoveStoresTheMoveWithTheGreenMarkUpToThirtyTwo) {
  TreePaneFixture f;
  Enter(f.cursor, "e2e4");
  TreePaneModel& model = f.Open();
  // The tree is still empty, so this one call has to store the start position, list e2e4 in it and
  // set the mark on the position after the move.
  EXPECT_EQ(model.AddGameMove(), 0);
  TreeMoveList stored;
  ASSERT_TRUE(f.tree->FindPosition(Position(), nullptr, nullptr, nullptr, &stored));
  EXPECT_EQ(stored.count, 1);
  EXPECT_EQ(f.ZelkoOf(PositionAfter("e2e4")).flags, kTreeGreenFlag);

  // A position with 32 stored moves: the 33rd is not listed, its mark is written.
  const Position busy = PositionAfter("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 b1c3 f8c5");
  MoveList legal;
  // More than 32 legal moves are required, because index 32 below is the 33rd move.
  ASSERT_GT(legal.GenerateLegal(busy), 32);
  TreeMoveList full;
  for (int i = 0; i < 32; ++i) full.Add(MoveOn(busy, UciMove(legal.At(i))), 0, 0);
  // The position is stored before moves are merged into it, the same order as in AddLine.
  ASSERT_EQ(f.tree->AddPosition(busy, nullptr), 0);
  ASSERT_EQ(f.tree->MergeMoves(busy, full), 0);
  f.game.body.SetSetUpStart(busy, 5);
  f.cursor.ToStartPosition();
  const std::string last = UciMove(legal.At(32));
  Enter(f.cursor, last);
  EXPECT_EQ(model.AddGameMove(), 0);
  ASSERT_TRUE(f.tree->FindPosition(busy, nullptr, nullptr, nullptr, &stored));
  EXPECT_EQ(stored.count, 32);
  EXPECT_FALSE(stored.Contains(MoveOn(busy, last)));
  EXPECT_EQ(f.ZelkoOf(PositionAfter(last, busy)).flags, kTreeGreenFlag);
}

TEST(TreePaneModel, MenuEditsOfARow) {
  OpeningsFixture f;
  f.settings.transpositions = true;
  f.AddLine("g1f3 e7e5 e2e4");  // 1.Nf3 e5 2.e4 reaches 1.e4 e5 2.Nf3
  Enter(f.cursor, "e2e4 e7e5");
  TreePaneModel& model = f.Open();
  const Position here = PositionAfter("e2e4 e7e5");
  const int nf3 = f.Row("g1f3");
  ASSERT_GE(nf3, 0);
  // A move symbol is kept in the move list of the position it is played from, an evaluation symbol
  // with the position it leads to. They are therefore read back from different positions. g1f3 is
  // the only move listed here, hence index 0.
  model.SetMoveSymbol(nf3, 3);
  TreeMoveList stored;
  ASSERT_TRUE(f.tree->FindPosition(here, nullptr, nullptr, nullptr, &stored));
  EXPECT_EQ(stored.values[0], 3);
  model.SetEvalSymbol(nf3, 146);
  uint8_t eval = 0;
  f.tree->FindPosition(PositionAfter("g1f3", here), nullptr, nullptr, &eval);
  EXPECT_EQ(eval, 146);

  // Green on a red-marked move: green only, the learned flag kept.
  const uint8_t red[2] = {kTreeRedFlag | kTreeLearnedFlag | 32, 9};
  ASSERT_EQ(f.tree->SetZelko(PositionAfter("g1f3", here), red), 0);
  // The red mark was written directly to the tree, so the model has to read it again before the
  // toggle.
  model.RefreshTree();
  model.ToggleMark(f.Row("g1f3"), kTreeGreenFlag);
  const ZelkoItem marked = f.ZelkoOf(PositionAfter("g1f3", here));
  // Red and bit 32 are gone, while the learned flag and the value 9 stay.
  EXPECT_EQ((std::array<int, 2>{marked.flags, marked.value}), (std::array<int, 2>{kTreeGreenFlag | kTreeLearnedFlag, 9}));

  // A legal move into a stored position that the list lacks gets no symbol.
  f.AddLine("e2e4 d7d5");
  // 1.d4 d5 2.e4 and 1.e4 d5 2.d4 reach the same position. The line above stored 1.e4 d5 without
  // any move, so d2d4 appears there only because its target is in the tree. With no list entry to
  // hold the symbol, the file must stay byte for byte the same.
  f.AddLine("d2d4 d7d5 e2e4");
  f.cursor.GoToPly(0);
  Enter(f.cursor, "e2e4 d7d5");
  model.RefreshTree();
  const int d4 = f.Row("d2d4");
  ASSERT_GE(d4, 0) << "listed by transposition";
  const std::string before = DumpTreeFile(f.folder.File("ctg"));
  model.SetMoveSymbol(d4, 3);
  EXPECT_EQ(DumpTreeFile(f.folder.File("ctg")), before);
}

TEST(TreePaneModel, DeletingAMoveReachesEveryPredecessorAndASubtreeAsksFirst) {
  OpeningsFixture f;
  f.AddLine("g1f3 e7e5 e2e4");
  Enter(f.cursor, "e2e4 e7e5");
  TreePaneModel& model = f.Open();
  const Position target = PositionAfter("e2e4 e7e5 g1f3");
  f.services.answers = {false};
  model.DeleteSubtree(f.Row("g1f3"));
  EXPECT_EQ(f.services.CallsStartingWith("AskYesNo").size(), 1u);
  EXPECT_TRUE(f.tree->FindPosition(target));

  // No answer is queued here: deleting a single move, unlike a subtree, does not depend on one.
  model.DeleteMove(f.Row("g1f3"));
  EXPECT_FALSE(f.tree->FindPosition(target));
  // The target is reached by g1f3 from one predecessor and by e2e4 from the other. The check
  // therefore plays each remaining move and compares positions instead of looking for one move.
  for (const char* predecessor : {"e2e4 e7e5", "g1f3 e7e5"}) {
    TreeMoveList list;
    ASSERT_TRUE(f.tree->FindPosition(PositionAfter(predecessor), nullptr, nullptr, nullptr, &list));
    list.Complete(PositionAfter(predecessor));
    for (int i = 0; i < list.count; ++i) {
      Position after = PositionAfter(predecessor);
      after.DoGameMove(list.moves[i]);
      EXPECT_FALSE(after == target) << predecessor;
    }
  }
  EXPECT_EQ(f.Row("g1f3"), -1);
}

// Tells a replaced file from a rewritten one. A file renamed over another brings its own inode
// number, while writing into the existing file keeps the old one. A missing path gives 0.
ino_t Inode(const std::filesystem::path& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(TreePaneModel, EmptyingAsksAndReplacesTheThreeFiles) {
  OpeningsFixture f;
  TreePaneModel& model = f.Open();
  f.services.answers = {false};
  EXPECT_EQ(model.MakeEmpty(), -1);
  EXPECT_GT(f.tree->Files().Pages().PositionCount(), 0u);
  const std::vector<ino_t> before{Inode(f.folder.File("ctg")), Inode(f.folder.File("ctb")), Inode(f.folder.File("cto"))};
  f.services.answers = {true};
  EXPECT_EQ(model.MakeEmpty(), 0);
  EXPECT_EQ(model.Tables().continuations.count, 0);
  const std::vector<ino_t> after{Inode(f.folder.File("ctg")), Inode(f.folder.File("ctb")), Inode(f.folder.File("cto"))};
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(before[i], after[i]) << "renamed over, not rewritten";
  // The model refers to the tree, so it goes first. Reopening from disk then shows that the empty
  // state is in the files and not just in memory.
  f.model.reset();
  f.tree.reset();
  OpeningTree reopened(f.folder.Base());
  EXPECT_EQ(reopened.Status(), 0);
  EXPECT_EQ(reopened.Files().Pages().PositionCount(), 0u);
  EXPECT_FALSE(reopened.FindPosition(Position()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder.Path()), {}), 3) << "no temporary left";
}

TEST(TreePaneModel, AnEditBeforeABoardMoveIsStoredForThePositionItWasMadeIn) {
  OpeningsFixture f;
  TreePaneModel& model = f.Open();
  model.Select(kTreeContinuation, f.Row("e2e4"));
  model.HandleKey(kUp | kCtrl);
  // 300 ms is short of the 800 ms a commit waits for, so the edit is still pending when the board
  // moves on.
  f.timers.Advance(300);
  // The game manager after a board move: the move into the tree, then the refresh.
  ASSERT_EQ(f.cursor.AddGameMove(MoveOn(Position(), "d2d4"), 0), 0);
  // d2d4 is already in the tree, and the comparison below allows no change from adding it again.
  model.AddGameMove();
  model.RefreshTree();
  f.timers.Advance(1000);
  f.model.reset();
  f.tree.reset();
  // The same tree with the edit written for the position after 1.e4 alone.
  OpeningsFixture expected;
  // Ctrl and Up made the row 5, which is stored negated as -5.
  const uint8_t edited[2] = {0, static_cast<uint8_t>(-5)};
  ASSERT_EQ(expected.tree->SetZelko(PositionAfter("e2e4"), edited), 0);
  expected.tree.reset();
  // An edit that landed on the position after 1.d4 would show up as a difference here.
  for (const char* e : {"ctg", "ctb", "cto"})
    EXPECT_EQ(DumpTreeFile(f.folder.File(e)), DumpTreeFile(expected.folder.File(e))) << e;
}

TEST(TreePaneModel, AReadOnlyTreeRefusesValueKeysAndIgnoresGameMoves) {
  OpeningsFixture f;
  f.tree.reset();
  using std::filesystem::perms;
  // Access is decided when a file is opened, so the tree is closed before the permissions change
  // and opened again afterwards.
  for (const char* e : {"ctg", "ctb", "cto"}) std::filesystem::permissions(f.folder.File(e), perms::owner_read);
  f.tree = std::make_unique<OpeningTree>(f.folder.Base());
  ASSERT_EQ(f.tree->GetAccess(), PagedFile::kReadOnly);
  const std::string before = DumpTreeFile(f.folder.File("ctg"));
  TreePaneModel& model = f.Open();
  EXPECT_FALSE(model.Writable());
  model.HandleKey(kUp | kCtrl);
  EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: Tree is write protected"});
  EXPECT_EQ(model.Value(0), 0);
  // This is longer than the 800 ms delay, so an edit kept in spite of the refusal would have tried
  // to reach the file by now.
  f.timers.Advance(1000);
  Enter(f.cursor, "h2h4");
  EXPECT_EQ(model.AddGameMove(), 0);
  EXPECT_EQ(f.services.CallsStartingWith("ErrorBox").size(), 1u) << "a game move says nothing";
  EXPECT_EQ(DumpTreeFile(f.folder.File("ctg")), before);
}

}  // namespace
}  // namespace zh::test
