/*
 * Checks the text rows a move selector offers for the moves at the cursor, and the rectangles of
 * its dialog in dialog units. The row tests enter a game as coordinate moves with variations in
 * brackets, send the cursor to a ply and compare the returned strings. The layout test stands
 * apart and works on plain numbers.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/rules/notation.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "gamewindow/selector_rows.h"

namespace zh {
namespace {

std::vector<std::string> Words(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

NotationSettings English() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

struct SelectorRowsTest : ::testing::Test {
  // Comes before the formatter, so English letters are in force when that is built and still when
  // it is destroyed.
  ScopedNotationSettings letters{English()};
  TQGame game;
  GameCursor cursor{&game};
  NotationFormatter formatter;
};

TEST_F(SelectorRowsTest, VariationsThenTheMainMoveCutAtTenMoves) {
  test::Enter(cursor,
              "e2e4 e7e5 ( c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 ) ( e7e6 d2d4 ) g1f3");
  cursor.GoToPly(1);
  const std::string before = test::Fen4(cursor.GetPosition());
  const auto rows = SelectorRows(cursor, formatter);
  ASSERT_EQ(rows.size(), 3u);
  const auto a = Words(rows[0]);
  ASSERT_EQ(a.size(), 11u);  // the letter and ten of the twelve moves
  EXPECT_EQ(a[0], "A)");
  EXPECT_EQ(a[1], "1...c5");
  EXPECT_EQ(a[2], "Nf3");
  EXPECT_EQ(a[10], "Be3");
  // A variation's row ends in a space, while the main move's row shows that one move alone and has
  // none.
  EXPECT_EQ(rows[1], "B) 1...e6 d4 ");
  EXPECT_EQ(rows[2], "C) 1...e5");
  // The cursor stays where it was.
  EXPECT_EQ(cursor.Ply(), 1);
  EXPECT_EQ(cursor.Lines().Count(), 0);
  EXPECT_EQ(test::Fen4(cursor.GetPosition()), before);
}

TEST_F(SelectorRowsTest, NoVariationsGiveOneRowAndTheEndNone) {
  test::Enter(cursor, "e2e4 e7e5 g1f3");
  cursor.GoToPly(2);
  EXPECT_EQ(SelectorRows(cursor, formatter), (std::vector<std::string>{"A) 2.Nf3"}));
  cursor.GoToPly(3);
  EXPECT_TRUE(SelectorRows(cursor, formatter).empty());
}

// The first three buttons step by their height of 18 (58, 76, 94); the last leaves 10 units more,
// 94 + 18 + 10 = 122.
TEST(MoveSelectorLayout, PositionsInDialogUnits) {
  const MoveSelectorLayout l = LayOutMoveSelector(240, 200);
  EXPECT_EQ(l.dialog, (DialogUnitRect{0, 0, 160, 140}));
  EXPECT_EQ(l.list, (DialogUnitRect{40, 58, 65, 90}));
  EXPECT_EQ(l.label, (DialogUnitRect{40, 5, 40, 10}));
  EXPECT_EQ(l.buttons[0], (DialogUnitRect{145, 58, 55, 18}));
  EXPECT_EQ(l.buttons[1].y, 76);
  EXPECT_EQ(l.buttons[2].y, 94);
  EXPECT_EQ(l.buttons[3], (DialogUnitRect{145, 122, 55, 18}));
}

}  // namespace
}  // namespace zh
