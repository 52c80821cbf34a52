/*
 * Checks the calculations behind the tree window with plain numbers, without opening a tree or a
 * window. Columns laid out from kSamples feed the title click and column fitting checks, so those
 * expectations depend on the same pixels. The remaining tests pass counts, flags or key codes to
 * free functions and compare what comes back, and they keep no state between them.
 */
#include <gtest/gtest.h>

#include "books/treewindow/tree_columns.h"
#include "books/treewindow/tree_menu_items.h"
#include "books/treewindow/tree_navigation.h"

namespace zh {
namespace {

// The numbers add up from left to right to the column starts expected below: 4, then 104, 164,
// 204, 254 and 310. Changing one shifts the columns after it and the literal pixels in three
// tests.
constexpr TreeColumnSamples kSamples{4, 100, 60, 40, 50, 56};

TEST(TreeLayout, ColumnsFollowTheSamplesAndTheRatingSwitch) {
  const TreeColumns on = LayoutColumns(kSamples, 12, 4, true);
  EXPECT_EQ(on.lineHeight, 20);
  EXPECT_EQ((std::array{on.move, on.games, on.score, on.average, on.performance, on.learned, on.probability}),
            (std::array{4, 104, 164, 204, 254, 310, 390}));
  // Without ratings the 50 and 56 of average and performance drop out, so learned and probability
  // both start 106 further left.
  const TreeColumns off = LayoutColumns(kSamples, 12, 4, false);
  EXPECT_EQ(off.learned, 204);  // right after the score column
  EXPECT_EQ(off.probability, 284);
}

TEST(TreeLayout, TitleClicksChooseTheSortOrder) {
  const TreeColumns on = LayoutColumns(kSamples, 12, 4, true);
  const TreeColumns off = LayoutColumns(kSamples, 12, 4, false);
  struct Click {
    const TreeColumns* columns;
    int x;
    int order;
  };
  // A column's first pixel does not count as its own yet: 104 still gives order 1, and 105 gives
  // 0. Likewise 390 falls back to 1, between learned and probability.
  const Click clicks[] = {
      {&on, 50, 1},   {&on, 104, 1},  {&on, 105, 0},  {&on, 170, 1}, {&on, 210, 2}, {&on, 260, 3},
      {&on, 320, 4},  {&on, 390, 1},  {&on, 391, 5},  {&off, 2, 1},  {&off, 110, 0}, {&off, 170, 1},
      {&off, 203, 1}, {&off, 230, 4}, {&off, 300, 5},
  };
  for (const Click& c : clicks)
    EXPECT_EQ(SortOrderForTitleClick(c.x, *c.columns), c.order) << "x " << c.x << " elos " << c.columns->elos;
}

TEST(TreeLayout, PanesFitAndScrollingForSizes) {
  struct Size {
    int width, height;
    bool bottom;
    TreeRect list;
    TreeRect bottomPane;
  };
  // The list starts at 50 and leaves 20 of the width to the scroll bar. Its height is 400 - 50 - 6
  // = 344, less another 50 when the bottom pane is shown. At 10 x 30 it stops at zero, and the
  // bottom pane lands at 50 + 0 + 6 = 56.
  const Size sizes[] = {
      {300, 400, false, {0, 50, 280, 344}, {4, 400, 292, 0}},
      {300, 400, true, {0, 50, 280, 294}, {4, 350, 292, 50}},
      {10, 30, true, {0, 50, 0, 0}, {4, 56, 2, 50}},
  };
  for (const Size& s : sizes) {
    const TreePanes p = PlaceTreePanes(s.width, s.height, 20, s.bottom);
    EXPECT_EQ(p.title, (TreeRect{0, 0, s.width, 48}));
    EXPECT_EQ(p.list, s.list) << s.width << "x" << s.height;
    EXPECT_EQ(p.scroll, (TreeRect{std::max(0, s.width - 20), 50, 20, s.list.height}));
    EXPECT_EQ(p.bottom, s.bottomPane) << s.width << "x" << s.height;
    EXPECT_EQ(p.firstSeparator, 48);
    EXPECT_EQ(p.secondSeparator, s.list.Bottom());
  }
  const TreeColumns c = LayoutColumns(kSamples, 12, 4, true);  // learned 310, probability 390
  EXPECT_FALSE(FitColumns(c, 308).learned);
  EXPECT_TRUE(FitColumns(c, 309).learned);
  EXPECT_FALSE(FitColumns(c, 440).probability);
  EXPECT_TRUE(FitColumns(c, 441).probability);

  // Ten rows of 20 plus 5 give 205; with three more rows, 14 lines plus 5 give 285.
  EXPECT_EQ(TreeRowsHeight(10, 0, 20), 205);
  EXPECT_EQ(TreeRowsHeight(10, 3, 20), 285);  // an empty line between the blocks
  const TreeScroll tall = ScrollSteps(285, 150, 20);
  EXPECT_TRUE(tall.needed);
  EXPECT_EQ((std::array{tall.range, tall.lineStep, tall.pageStep}), (std::array{285, 20, 50}));
  EXPECT_EQ(ScrollSteps(285, 45, 20).pageStep, 20);  // at least a line
  EXPECT_FALSE(ScrollSteps(205, 205, 20).needed);
}

TEST(TreeNavigation, SelectionWrapsOverBothBlocks) {
  const TreeSelection none{}, c0{kTreeContinuation, 0}, c2{kTreeContinuation, 2}, r0{kTreeRetro, 0},
      r1{kTreeRetro, 1};
  struct Step {
    TreeSelection from;
    int step, continuations, retros;
    TreeSelection to;
  };
  // With 3 continuations and 2 retro rows the selection runs round a ring: c0, c1, c2, r0, r1.
  // From none, a step forward enters at c0 and a step back at the last row. A selection left over
  // when both blocks are empty becomes none.
  const Step steps[] = {
      {none, 1, 0, 0, none}, {c0, 1, 0, 0, none}, {none, 1, 3, 2, c0}, {c2, 1, 3, 2, r0},
      {r1, 1, 3, 2, c0},     {r1, 1, 0, 2, r0},   {c2, 1, 3, 0, c0},   {c0, -1, 3, 2, r1},
      {c0, -1, 3, 0, c2},    {r0, -1, 3, 2, c2},  {none, -1, 3, 2, r1}, {none, -1, 3, 0, c2},
  };
  for (const Step& s : steps)
    EXPECT_EQ(MoveTreeSelection(s.from, s.step, s.continuations, s.retros), s.to)
        << s.from.kind << "/" << s.from.index << " step " << s.step;
}

TEST(TreeMenu, ItemsByRowAndWriteAccess) {
  const auto ids = [](const std::vector<TreeMenuItem>& items, bool enabledOnly) {
    std::vector<int> out;
    for (const TreeMenuItem& i : items)
      if (!enabledOnly || (i.id != 0 && i.enabled)) out.push_back(i.id);
    return out;
  };
  EXPECT_EQ(ids(TreeMenuItems(true, true, true), false), (std::vector<int>{8, 9, 6, 7, 0, 11, 12}));
  EXPECT_EQ(ids(TreeMenuItems(false, true, true), false), (std::vector<int>{1, 14, 0, 13, 10, 0, 19, 20}));
  EXPECT_EQ(ids(TreeMenuItems(true, false, true), true), std::vector<int>{});
  EXPECT_EQ(ids(TreeMenuItems(false, false, true), true), (std::vector<int>{1, 14, 19, 20}));
  EXPECT_EQ(ids(TreeMenuItems(false, true, false), true), (std::vector<int>{14, 13, 10, 19, 20}));
  EXPECT_EQ(ids(TreeSortItems(), false), (std::vector<int>{15, 16, 17, 18}));
}

TEST(TreeMenu, MarksExcludeEachOtherAndKeepTheLearnedFlag) {
  EXPECT_EQ(ToggleTreeMark(64 | 4 | 16, kTreeGreenFlag), 128 | 4);  // green on red: green only
  // The same mark again clears it. Bit 32 goes too, as bit 16 did above; only the learned flag 4
  // outlives a toggle here.
  EXPECT_EQ(ToggleTreeMark(128 | 32, kTreeGreenFlag), 0);
  EXPECT_EQ(ToggleTreeMark(0, kTreeRedFlag), 64);
}

TEST(TreeNavigation, KeyTableAndClamp) {
  using A = TreeKeyAction;
  constexpr int kDown = 1024, kUp = 1025, kLeft = 1026, kRight = 1027, kHome = 1028, kEnd = 1029;
  constexpr int kShift = 0x1000, kCtrl = 0x2000, kAlt = 0x4000;
  struct Key {
    int code;
    TreeKeyCommand command;
  };
  const Key keys[] = {
      {kDown, {A::kNext, 0}},           {kDown | kCtrl, {A::kAddValue, -5}}, {kDown | kCtrl | kShift, {A::kSetValue, 0}},
      {kDown | kAlt, {A::kAddValue, -125}}, {kUp, {A::kPrevious, 0}},      {kUp | kCtrl, {A::kAddValue, 5}},
      {kUp | kAlt, {A::kAddValue, 125}},  {kLeft, {A::kBack, 0}},          {kRight, {A::kPlay, 0}},
      {kHome, {A::kHome, 0}},             {kEnd, {A::kEnd, 0}},            {kUp | kShift, {}},
  };
  for (const Key& k : keys) EXPECT_EQ(TreeKeyFor(k.code), k.command) << k.code;
  // Values stay within -125 to 125, so one Alt step from 0 already reaches the end.
  EXPECT_EQ(ClampTreeValue(100 + 125), 125);
  EXPECT_EQ(ClampTreeValue(-300), -125);
}

}  // namespace
}  // namespace zh
