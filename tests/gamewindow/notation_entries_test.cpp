// The notation window's reading of the layout: which entries are moves, the current
// move, clicks with fold marks, the cursor keys with their scrolling, the title
// lines and the context menu, over layouts of small fixture games.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rules/notation.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "gamewindow/notation_entries.h"

namespace zh {
namespace {

// Every character 6 pixels wide.
class FixedMetrics : public NotationMetrics {
 public:
  // Counts bytes and ignores the font, so for plain ASCII text an entry's edges can be worked out
  // by hand: seven characters are 42 pixels.
  int TextWidth(int, std::string_view utf8) override { return 6 * static_cast<int>(utf8.size()); }
  int FontHeight(int) override { return 12; }
  int TextHeight() override { return 12; }
  void IconSize(int& w, int& h) override { w = h = 10; }
};

NotationSettings English() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

std::string Bare(std::string text) {
  std::string out;
  // Starts after the last full stop and drops the blanks, so " 2.Nf3 " becomes "Nf3". Text without
  // a full stop is taken from its beginning. This lets the tests name a move without caring how
  // its number is drawn.
  for (char c : text.substr(text.find_last_of('.') == std::string::npos ? 0 : text.find_last_of('.') + 1))
    if (c != ' ') out += c;
  return out;
}

struct NotationEntriesTest : ::testing::Test {
  ScopedNotationSettings letters{English()};
  FixedMetrics metrics;
  // The cursor below keeps the address of this game, so the game must stay declared before it.
  TQGame game;
  GameCursor cursor{&game};

  // Builds a new layout from the game as it is now. A test that changes the tree, for instance by
  // folding, has to call this again to see the effect, and has to look up its points again as
  // well.
  std::unique_ptr<FullNota> Laid(int width = 400) {
    auto nota = std::make_unique<FullNota>(metrics, cursor);
    nota->options.folding = true;
    // Gives the start of the game an entry of its own, which the tests expect as the first entry
    // of the first row.
    nota->options.startEntry = true;
    nota->lineWidth = static_cast<int16_t>(width);
    nota->Layout(true);
    return nota;
  }
  // Row and middle of the n-th move entry (0 = first) showing `san`.
  NotaPoint Find(const FullNota& nota, const std::string& san, int n = 0) {
    for (int r = 0; r < static_cast<int>(nota.Lines().size()); ++r) {
      const auto& row = nota.Lines()[r];
      // A negative ply marks the end of the entries in use; what follows it in the row must not be
      // read.
      for (size_t i = 0; i < row.size() && row[i].ply >= 0; ++i) {
        // The order of the conditions matters: n is counted down only for an entry that is a move
        // with the wanted text, so n = 1 passes over the first match and takes the second.
        if (!IsMoveEntry(row[i]) || Bare(nota.EntryText(row[i])) != san || n-- > 0) continue;
        // An entry stores its right edge, and its left edge is the right edge of the one before,
        // or 0 at the start of a row. The middle is used so that a point never falls on a border
        // between two entries.
        const int left = i == 0 ? 0 : row[i - 1].x;
        return {r, (left + row[i].x) / 2};
      }
    }
    // Marks the test as failed without stopping it; the caller goes on with a default point.
    ADD_FAILURE() << "no entry " << san;
    return {};
  }
  // The first entry with any of `flags`.
  NotaPoint FindFlagged(const FullNota& nota, uint32_t flags) {
    // Searches in reading order and, unlike Find, also accepts entries that are not moves, such as
    // comments, brackets and fold marks.
    for (int r = 0; r < static_cast<int>(nota.Lines().size()); ++r) {
      const auto& row = nota.Lines()[r];
      for (size_t i = 0; i < row.size() && row[i].ply >= 0; ++i)
        if (row[i].flags & flags) return {r, ((i == 0 ? 0 : row[i - 1].x) + row[i].x) / 2};
    }
    ADD_FAILURE() << "no entry with flags " << flags;
    return {};
  }
  std::string LastMove() {
    const GameMove* m = cursor.LastMove();
    // The ply is checked as well, so a cursor at ply 0 of a variation also counts as standing at
    // the start.
    if (!m || cursor.Ply() == 0) return "start";
    NotationFormatter f;
    // The text of a move depends on the position before it, so a copy is stepped back one move to
    // supply that position. The fixture's own cursor must not move, since the tests go on using
    // it.
    GameCursor at = cursor;
    at.Back(false);
    f.SetStart(at.GetStartRecord());
    return Bare(f.FormatGameMove(m->Text(), {}, at.Ply(), false).ToUtf8());
  }
};

TEST_F(NotationEntriesTest, MovePredicateKeepsExactlyTheMovesOfAnAnnotatedGame) {
  // The moves in brackets replace the one just before them: here Nc3 Nc6 is an alternative to Nf3,
  // after which the main line goes on.
  test::Enter(cursor, "e2e4 e7e5 g1f3 ( b1c3 b8c6 ) b8c6 f1b5");
  cursor.GoToPly(2);
  // GetMove counts from 0, so index 1 is the move e5. The cast is needed because the cursor hands
  // out const moves while comments are added to the move itself.
  AddComment(*const_cast<GameMove*>(cursor.GetMove(1)), "solid", true, 0);
  GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(3)))->SetTime(3600);
  game.header.SetGameResult(GameResult{});
  const auto laid = Laid();
  const FullNota& nota = *laid;
  std::vector<std::string> moves;
  int others = 0;
  for (const auto& row : nota.Lines())
    for (const NotaEntry& e : row) {
      if (e.ply < 0) break;
      if (IsMoveEntry(e))
        moves.push_back(Bare(nota.EntryText(e)));
      else
        ++others;
    }
  // Nc6 appears twice, once in the variation and once in the main line, so the list also proves
  // that the variation stands directly after the move it replaces.
  EXPECT_EQ(moves, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc3", "Nc6", "Nc6", "Bb5"}));
  EXPECT_GE(others, 5);  // start, comment, fold mark, brackets, time
  EXPECT_TRUE(IsStartEntry(nota.Lines()[0][0]));
}

TEST_F(NotationEntriesTest, CurrentEntryFollowsTheCursorPathExactly) {
  test::Enter(cursor, "e2e4 ( d2d4 d7d5 ) e7e5 g1f3 ( b1c3 ) b8c6");
  const auto laid = Laid();
  const FullNota& nota = *laid;
  struct Case {
    const char* name;
    std::vector<int> enter;  // plies to walk, -1 - i = enter variation i
    const char* san;
    int nth;
  };
  const std::vector<Case> cases = {
      {"main line", {1, 1, 1}, "Nf3", 0},
      {"same ply in a variation", {1, 1, -1, 1}, "Nc3", 0},
      {"the start of a variation after its first ply: the move it branches after", {1, 1, -1}, "e5", 0},
      {"inside the first variation", {-1, 1, 1}, "d5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cursor.Rewind();
    // A positive step plays one move, and -1 - i enters variation i: -1 gives 0, the first one.
    // {1, 1, -1, 1} thus plays e4 e5, enters the alternative to Nf3 and plays Nc3. The casts give
    // both branches the same type, void.
    for (int step : c.enter) step < 0 ? (void)cursor.BeginLine(-1 - step) : (void)cursor.Forward();
    const auto found = FindCurrentEntry(nota, cursor);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->row, Find(nota, c.san, c.nth).row);
    // The spans are compared and not the x values, because any x inside the entry is a right
    // answer, while two different entries of a row have different edges.
    const NotaSpan span = GetCursorSpan(nota, found->row, found->x);
    const NotaSpan expected = GetCursorSpan(nota, Find(nota, c.san, c.nth).row, Find(nota, c.san, c.nth).x);
    EXPECT_EQ(span.left, expected.left);
    EXPECT_EQ(span.right, expected.right);
  }
  // At the game's start the board shows no move, and the mark covers none; the next
  // entry from there is the first move.
  cursor.Rewind();
  const auto start = FindCurrentEntry(nota, cursor);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->row, 0);
  EXPECT_TRUE(GetCursorSpan(nota, start->row, start->x).empty);
  NotaView view;
  view.visibleRows = 10;
  view.visibleColumns = 80;
  view.columnCount = 80;
  view.charWidth = 8;
  view.row = start->row;
  view.x = start->x;
  // Although the mark covers nothing at the start, the position found there still has to work as a
  // starting point for the cursor keys, and the first step must not skip e4.
  const NotaStep next = NextEntry(nota, view);
  ASSERT_TRUE(next.found);
  EXPECT_EQ(GetCursorSpan(nota, next.row, next.x).left, GetCursorSpan(nota, Find(nota, "e4", 0).row, Find(nota, "e4", 0).x).left);
  // At ply 0 of a variation the board shows the start as well.
  cursor.Rewind();
  // Enters the alternative to e4 without playing its first move, so no move has been made yet and
  // the same point as for the main line is expected.
  cursor.BeginLine(0);
  const auto variationStart = FindCurrentEntry(nota, cursor);
  ASSERT_TRUE(variationStart.has_value());
  EXPECT_EQ(*variationStart, *start);
}

TEST_F(NotationEntriesTest, ClicksGoToTheMoveOrTheMoveBeforeOrTheStart) {
  game.body.GetGameAnnotations()->SetTextAfter("An opening game", 0, 0);
  test::Enter(cursor, "e2e4 e7e5 g1f3 ( b1c3 ) b8c6");
  cursor.GoToPly(2);
  AddComment(*const_cast<GameMove*>(cursor.GetMove(1)), "both sides aim for the centre", true, 0);
  cursor.Rewind();
  const auto laid = Laid();
  const FullNota& nota = *laid;
  struct Case {
    const char* name;
    NotaPoint at;
    NotaClick result;
    const char* last;  // the last move played afterwards
    int lines;         // variations entered
  };
  // FindFlagged returns the first match, which for kNotaPieceAfter is the game's opening text and
  // not the later comment on e5, hence "start". For the move number, Find gives the middle of a 42
  // pixel entry, 21 from its left edge; 12 less is 9, inside the second character, the "2". An x
  // of 10000 lies past the row's last entry, and that entry, Nc6, is taken.
  const std::vector<Case> cases = {
      {"a move", Find(nota, "Nf3"), NotaClick::kMoved, "Nf3", 0},
      // The move number is drawn inside its move's entry (" 2.Nf3 ", 6 pixels a
      // character): a click on the "2" is a click on that move.
      {"a move's number", {Find(nota, "Nf3").row, Find(nota, "Nf3").x - 12}, NotaClick::kMoved, "Nf3", 0},
      {"a move in a variation", Find(nota, "Nc3"), NotaClick::kMoved, "Nc3", 1},
      {"a comment takes the move before it", FindFlagged(nota, kNotaPieceAfter), NotaClick::kMoved, "start", 0},
      {"a closing bracket takes the move before it", FindFlagged(nota, kNotaClosing), NotaClick::kMoved, "Nc3", 1},
      {"beyond the row", {Find(nota, "Nc6").row, 10000}, NotaClick::kMoved, "Nc6", 0},
      {"a row past the end", {99, 0}, NotaClick::kNothing, "e4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the cursor after e4 before each click. The click on row 99 must do nothing, and that
    // shows as an unchanged "e4".
    cursor.GoToPly(1);
    EXPECT_EQ(GoToEntry(nota, cursor, c.at.row, c.at.x, true), c.result);
    EXPECT_EQ(LastMove(), c.last);
    EXPECT_EQ(cursor.Lines().Count(), c.lines);
  }
  // The game's text stands before the first move: a click there goes to the start,
  // as it does on the start entry of an empty game.
  cursor.GoToPly(3);
  // Row 0 at x = 12 lies in the opening text. The result is still kMoved and not kNothing, since
  // the cursor goes from ply 3 to the start.
  EXPECT_EQ(GoToEntry(nota, cursor, 0, 12, true), NotaClick::kMoved);
  EXPECT_EQ(cursor.Ply(), 0);
  TQGame empty;
  GameCursor emptyCursor(&empty);
  FullNota emptyNota(metrics, emptyCursor);
  emptyNota.options.startEntry = true;
  emptyNota.Layout(true);
  ASSERT_EQ(emptyNota.Lines().size(), 1u);
  EXPECT_TRUE(IsStartEntry(emptyNota.Lines()[0][0]));
  EXPECT_EQ(GoToEntry(emptyNota, emptyCursor, 0, 30, true), NotaClick::kMoved);
  EXPECT_EQ(emptyCursor.Ply(), 0);
}

TEST_F(NotationEntriesTest, SameClickTwiceLeavesTheGameWhereTheFirstPutIt) {
  test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  const auto laid = Laid();
  const FullNota& nota = *laid;
  const NotaPoint at = Find(nota, "e5");
  GoToEntry(nota, cursor, at.row, at.x, true);
  const std::string fen = test::Fen4(cursor.GetPosition());
  // The second click starts from the move that it names, so it must neither step on nor step back;
  // both the position and the ply are compared.
  GoToEntry(nota, cursor, at.row, at.x, true);
  EXPECT_EQ(test::Fen4(cursor.GetPosition()), fen);
  EXPECT_EQ(cursor.Ply(), 2);
}

TEST_F(NotationEntriesTest, FoldMarkClickFoldsVisiblyAndMoveClickDoesNot) {
  test::Enter(cursor, "e2e4 e7e5 g1f3 ( b1c3 b8c6 ) b8c6");
  // Nc3 exists only inside the variation, so finding it as a move tells whether the variation was
  // laid out.
  auto variationShown = [&](const FullNota& nota) {
    for (const auto& row : nota.Lines())
      for (const NotaEntry& e : row)
        if (e.ply >= 0 && IsMoveEntry(e) && Bare(nota.EntryText(e)) == "Nc3") return true;
    return false;
  };
  auto laid = Laid();
  ASSERT_TRUE(variationShown(*laid));
  const FullNota* nota = laid.get();
  // A click on the move with variations only goes to it.
  const NotaPoint move = Find(*nota, "Nf3");
  EXPECT_EQ(GoToEntry(*nota, cursor, move.row, move.x, true), NotaClick::kMoved);
  // Bit 0 of the flags is the fold state. It belongs to the variations at ply 2, the place of Nf3,
  // and is stored in the game and not in the layout.
  EXPECT_EQ(cursor.GetVariationsAt(2)->variations->flags & 1, 0);
  // The fold mark folds; the game stands before the move; the layout leaves the
  // variation out and shows the mark again.
  NotaPoint mark = FindFlagged(*nota, kNotaIconMask);
  cursor.Rewind();
  // The cursor is taken beyond ply 2 first, so that standing at ply 2 in the main line afterwards
  // is the work of the click.
  cursor.Forward(), cursor.Forward(), cursor.Forward();
  cursor.BeginLine(0);
  cursor.Forward();
  EXPECT_EQ(GoToEntry(*nota, cursor, mark.row, mark.x, true), NotaClick::kFolded);
  EXPECT_EQ(cursor.Ply(), 2);
  EXPECT_EQ(cursor.Lines().Count(), 0);
  EXPECT_EQ(cursor.GetVariationsAt(2)->variations->flags & 1, 1);
  laid = Laid();
  nota = laid.get();
  EXPECT_FALSE(variationShown(*nota));
  // The fold has changed the entries, so the point found in the old layout may no longer be the
  // mark.
  mark = FindFlagged(*nota, kNotaIconMask);
  // Without folding allowed the mark is like any other entry; with it the variation
  // comes back.
  EXPECT_EQ(GoToEntry(*nota, cursor, mark.row, mark.x, false), NotaClick::kMoved);
  EXPECT_EQ(cursor.GetVariationsAt(2)->variations->flags & 1, 1);
  // The same click on the same mark now unfolds, so the mark has to stay in the layout while its
  // variation is hidden; otherwise there would be no way back.
  EXPECT_EQ(GoToEntry(*nota, cursor, mark.row, mark.x, true), NotaClick::kFolded);
  EXPECT_TRUE(variationShown(*Laid()));
}

TEST_F(NotationEntriesTest, CursorKeysSkipNonMovesAcrossRowsAndScroll) {
  test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8");
  cursor.GoToPly(2);
  AddComment(*const_cast<GameMove*>(cursor.GetMove(1)), "a long comment that takes its own room", true, 0);
  // At 6 pixels a character a row holds 20 characters, which spreads the 16 moves and the comment
  // over at least six rows, more than the three that are visible.
  const auto laid = Laid(120);
  const FullNota& nota = *laid;
  ASSERT_GE(nota.Lines().size(), 6u);
  // Walking right visits every move once, in order, whatever lies between.
  NotaView view;
  view.visibleRows = 3;
  view.visibleColumns = 100;
  view.columnCount = 100;
  view.charWidth = 6;
  const NotaPoint first = Find(nota, "e4");
  view.row = first.row;
  view.x = first.x;
  std::vector<std::string> seen{"e4"};
  int rowsScrolled = 0;
  for (NotaStep step = NextEntry(nota, view); step.found; step = NextEntry(nota, view)) {
    const auto& row = nota.Lines()[step.row];
    const auto at = GetCursorSpan(nota, step.row, step.x);
    // The step returns a point, not an entry. The entry is recognised by its right edge, as a span
    // ends one pixel before the stored x.
    for (const NotaEntry& e : row)
      if (e.ply >= 0 && IsMoveEntry(e) && e.x - 1 == at.right) seen.push_back(Bare(nota.EntryText(e)));
    if (step.scrolled & kNotaScrolledRows) {
      ++rowsScrolled;
      const int count = static_cast<int>(nota.Lines().size());
      // With three rows visible, the row in the middle means a top one less than the row, kept
      // between 0 and count - 2. For example, row 5 of 9 gives 4, and row 8 of 9 gives 7.
      EXPECT_EQ(step.top, std::max(0, std::min(step.row - 1, count - 2))) << "the row stands in the middle";
    }
    if (step.x == 0) {
      EXPECT_EQ(step.firstColumn, 0);
    }
    // The caller has to carry the result over into the view, as each step is worked out from the
    // row, x and top that it is given.
    view.row = step.row, view.x = step.x, view.top = step.top;
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(seen[2], "Nf3");
  EXPECT_GT(rowsScrolled, 0);
  // And back again to the first move.
  int back = 0;
  for (NotaStep step = PreviousEntry(nota, view); step.found; step = PreviousEntry(nota, view), ++back)
    view.row = step.row, view.x = step.x, view.top = step.top;
  // Sixteen moves are fifteen steps apart. The last call, made on e4, must report that nothing was
  // found; the start entry before it is no target.
  EXPECT_EQ(back, 15);
  EXPECT_EQ(view.row, first.row);
}

TEST_F(NotationEntriesTest, HorizontalStepIsOneColumnBelowFourVisibleElseHalf) {
  test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
  const auto laid = Laid(600);
  const FullNota& nota = *laid;
  const NotaPoint from = Find(nota, "Nf3");
  const NotaPoint to = Find(nota, "Nc6");
  ASSERT_EQ(from.row, to.row);
  struct Case {
    int visibleColumns;
    int32_t firstColumn;
    int32_t expectedFirst;
  };
  const int column = to.x / 6;
  // With 3 columns visible the step is 1, so column - 5 becomes column - 4. With 10 it is 5, so
  // column - 12 becomes column - 7, and column + 2 goes back to column - 3. At column - 2 the
  // target is already in view and nothing scrolls. A key press scrolls one step at most, even if
  // the target is still out of view.
  for (const Case& c : std::vector<Case>{{3, column - 5, column - 4},
                                          {10, column - 12, column - 7},
                                          {10, column + 2, column - 3},
                                          {10, column - 2, column - 2},
                                          {3, 0, 0}}) {
    NotaView view;
    view.visibleRows = 10;
    view.charWidth = 6;
    view.columnCount = 1000;
    view.visibleColumns = c.visibleColumns;
    view.firstColumn = c.firstColumn;
    view.row = from.row;
    view.x = from.x;
    // The pair 3 and 0 picks out the case at the right-hand limit: three columns and a step of 1
    // allow a first column of at most 3 - 1 = 2, where the view already stands.
    if (c.firstColumn == 0 && c.visibleColumns == 3) {
      // The first column stays at the count minus the step.
      view.firstColumn = 2;
      view.columnCount = 3;
    }
    const NotaStep step = NextEntry(nota, view);
    ASSERT_TRUE(step.found);
    EXPECT_EQ(step.x, to.x);
    if (view.columnCount == 3) {
      EXPECT_EQ(step.firstColumn, 2) << "never above the count minus the step";
      EXPECT_EQ(step.scrolled & kNotaScrolledColumns, 0);
      continue;
    }
    EXPECT_EQ(step.firstColumn, c.expectedFirst) << c.visibleColumns << " " << c.firstColumn;
    EXPECT_EQ((step.scrolled & kNotaScrolledColumns) != 0, c.expectedFirst != c.firstColumn);
  }
}

// A step onto the first entry of a row puts x and the first column at 0, whichever
// column was showing and whichever way the step went.
TEST_F(NotationEntriesTest, ARowsFirstEntryPutsXAndTheColumnAtZero) {
  test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
  // Rows of 15 characters, so that some row after the first begins with a move and also holds a
  // second one. The two assertions below stop the test if a change of layout ends that.
  const auto laid = Laid(90);
  const FullNota& nota = *laid;
  const int rows = static_cast<int>(nota.Lines().size());
  int r = 1;
  while (r < rows && !IsMoveEntry(nota.Lines()[r][0])) ++r;
  ASSERT_LT(r, rows) << "no row after the first starts with a move";
  const auto& row = nota.Lines()[r];
  size_t second = 1;
  while (second < row.size() && row[second].ply >= 0 && !IsMoveEntry(row[second])) ++second;
  ASSERT_TRUE(second < row.size() && row[second].ply >= 0) << "row " << r << " holds one move only";
  NotaView view;
  // All rows are visible, so no step can scroll vertically and the scroll flags can be compared
  // for equality with the column flag alone.
  view.visibleRows = rows;
  view.charWidth = 6;
  view.columnCount = 1000;
  view.visibleColumns = 10;
  // Any value but 0 would do; it makes the return to column 0 a change that can be seen.
  view.firstColumn = 5;
  struct Case {
    const char* name;
    int row, x;
    bool next;
  };
  // An x of 10000 stands for the last entry of the row before, so the next move is the first of
  // row r. In the other direction the start is the middle of the second move, reckoned from the
  // edges of its entry.
  for (const Case& c : {Case{"right from the end of the row before", r - 1, 10000, true},
                        Case{"left from the row's second move", r, (row[second - 1].x + row[second].x) / 2, false}}) {
    SCOPED_TRACE(c.name);
    view.row = c.row;
    view.x = c.x;
    const NotaStep step = c.next ? NextEntry(nota, view) : PreviousEntry(nota, view);
    ASSERT_TRUE(step.found);
    EXPECT_EQ(step.row, r);
    EXPECT_EQ(step.x, 0);
    EXPECT_EQ(step.firstColumn, 0);
    EXPECT_EQ(step.scrolled, kNotaScrolledColumns);
  }
}

TEST_F(NotationEntriesTest, TitleLinesAndCentring) {
  game.header.white = TQPlayer::FromNames("Carlsen", "Magnus");
  game.header.black = TQPlayer::FromNames("Anand", "Viswanathan");
  game.header.SetWhiteElo(2850);
  game.header.SetEco(0);
  game.header.tournament.SetTitle("Candidates");
  game.header.SetDate(PackedDate::Make(2014, 3, 27).value);
  game.header.annotator.SetName("Ruth");
  const auto lines = NotationTitleLines(game);
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_EQ(lines[0][1], (TitlePiece{" 2850", 3}));
  // Black has no rating here, so the dash and what follows it are the last piece of the line.
  EXPECT_EQ(lines[0][2].text.substr(0, 3), " - ");
  EXPECT_EQ(lines[0][2].font, 0);
  ASSERT_EQ(lines[1].size(), 3u);
  EXPECT_EQ(lines[1][0].font, 3);
  EXPECT_EQ(lines[1][1], (TitlePiece{" 27.03.2014", 3}));
  EXPECT_EQ(lines[1][2], (TitlePiece{" [Ruth]", 2}));
  TQGame bare;
  EXPECT_EQ(NotationTitleLines(bare)[0].size(), 1u) << "no dash without a black player";
  // The text is centred, (200 - 100) / 2 = 50, and the third argument is then subtracted: 50 - 30
  // = 20. A text wider than the window starts at 0 and not at -25, so its beginning stays visible
  // until the third argument moves it left.
  EXPECT_EQ(CentredTitleX(200, 100, 0), 50);
  EXPECT_EQ(CentredTitleX(200, 100, 30), 20);
  EXPECT_EQ(CentredTitleX(100, 150, 0), 0);
  EXPECT_EQ(CentredTitleX(100, 150, 12), -12);
  // The layout gets 25 pixels less than the width passed in: 85 gives 60 and 300 gives 275.
  EXPECT_EQ(NotationLayoutWidth(85), 60);
  EXPECT_EQ(NotationLayoutWidth(86), 61);
  EXPECT_EQ(NotationLayoutWidth(300), 275);
}

TEST_F(NotationEntriesTest, MenuRulesFollowTheCursorsLine) {
  using namespace nota_menu;
  // These items act on the moves of a line, so they are disabled while the game has none and
  // enabled as soon as some have been entered.
  const std::vector<int> lineItems = {kRemoveCommentary, kRemoveTimes, kCutBefore, kCutRest,
                                      kMoveSymbols, kEvalSymbols, kMoveColour};
  auto rules = GetNotationMenuRules(cursor, false);
  EXPECT_TRUE(rules.opens);
  for (int item : lineItems) EXPECT_FALSE(rules.Enabled(item)) << "empty line, item " << item;
  for (int item : {kSearchPosition, kEditTextBefore, kEditTextAfter, kDiagramMark, kMaterial, kFont})
    EXPECT_TRUE(rules.Enabled(item)) << item;
  test::Enter(cursor, "e2e4 e7e5 ( c7c5 )");
  cursor.GoToPly(1);
  rules = GetNotationMenuRules(cursor, false);
  // At ply 1 a variation is available, but the cursor still stands in the main line, which can be
  // neither deleted nor promoted. Entering the variation enables both items.
  EXPECT_FALSE(rules.Enabled(kDeleteVariation));
  EXPECT_FALSE(rules.Enabled(kPromoteVariation));
  for (int item : lineItems) EXPECT_TRUE(rules.Enabled(item)) << item;
  cursor.BeginLine(0);
  rules = GetNotationMenuRules(cursor, false);
  EXPECT_TRUE(rules.Enabled(kDeleteVariation));
  EXPECT_TRUE(rules.Enabled(kPromoteVariation));
  // The second argument alone keeps the menu closed, in the same place where it would otherwise
  // open.
  EXPECT_FALSE(GetNotationMenuRules(cursor, true).opens);
}

TEST_F(NotationEntriesTest, RemovingCommentaryAndTimes) {
  test::Enter(cursor, "e2e4 e7e5 ( c7c5 ) g1f3");
  game.header.annotator.SetName("Ruth");
  // The set is read again after the times are removed, so that step has to take single annotations
  // out of it and leave the set itself in place.
  AnnotationSet* set = GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)));
  set->SetTime(1234);
  EvalValue eval;
  eval.value = 35;
  set->SetEngineEval(eval);
  set->SetTextAfter("a fine move", 0, 0);
  RemoveTimesAndEvaluations(cursor);
  EXPECT_EQ(cursor.Ply(), 0);
  // FindType gives a negative index when no annotation of that type is present.
  EXPECT_LT(set->FindType(kClockTimeAnnotation), 0);
  EXPECT_LT(set->FindType(kEngineEvalAnnotation), 0);
  EXPECT_EQ(set->GetTextAfter(0), "a fine move");
  // Removing times and evaluations must leave the variation, the comment text and the annotator's
  // name alone.
  EXPECT_EQ(test::DumpTree(game).find("c5") != std::string::npos, true);
  EXPECT_EQ(game.header.annotator.Name(), "Ruth");
  // Moves the cursor off the start, so that the return to ply 0 checked next is the work of
  // RemoveCommentary.
  cursor.GoToPly(3);
  RemoveCommentary(cursor);
  EXPECT_EQ(cursor.Ply(), 0);
  // This removal goes further: the variation with c5, the comment and the annotator's name all
  // disappear. The checks go through the dumped tree and the header, not through the earlier set
  // pointer.
  EXPECT_EQ(test::DumpTree(game).find("c5"), std::string::npos);
  EXPECT_EQ(test::DumpTree(game).find("fine"), std::string::npos);
  EXPECT_EQ(game.header.annotator.Name(), "");
}

}  // namespace
}  // namespace zh
