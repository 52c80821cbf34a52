/*
 * Checks the numbers a work window is built from: the colours it adds to the shared palette table,
 * the spacing and frames for each screen class, and the choice of piece set and style menu items.
 * The colour tests work on one global table and so reset it around themselves; the others call
 * functions with plain values and need no order.
 */
#include <gtest/gtest.h>

#include "shell/palette_table.h"
#include "gamewindow/work_window_metrics.h"

namespace zh {
namespace {

TEST(WorkWindowColours, GreysThenTheNamedColoursOnce) {
  // The table outlives a test, so it is emptied at the start for the slot numbers below to hold,
  // and again at the end for whoever comes next.
  ResetPaletteTable();
  const int count = AddWorkWindowColours();
  EXPECT_LE(count, kPaletteSlots);
  EXPECT_EQ(PaletteColorAt(0), ColorRecord::Rgb(10000, 10000, 10000));
  EXPECT_EQ(PaletteColorAt(25), ColorRecord::Rgb(63399, 63399, 63399));
  for (int i = 0; i < 26; ++i) {
    const ColorRecord c = PaletteColorAt(i);
    EXPECT_TRUE(c.red == c.green && c.green == c.blue) << i;
  }
  // Black, white, ... follow in their order, each once.
  EXPECT_EQ(PaletteColorAt(26), ColorRecord::Rgb(0, 0, 0));
  EXPECT_EQ(PaletteColorAt(27), ColorRecord::Rgb(65535, 65535, 65535));
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) EXPECT_FALSE(PaletteColorAt(i) == PaletteColorAt(j)) << i << " " << j;
  // A second window adds nothing.
  EXPECT_EQ(AddWorkWindowColours(), count);
  ResetPaletteTable();
}

TEST(WorkWindowColours, AFullTableTakesNoMore) {
  ResetPaletteTable();
  // The blue part differs in each entry, so the table fills up even if equal colours share a slot.
  for (int i = 0; i < kPaletteSlots; ++i) AddPaletteColor(ColorRecord::Rgb(1, 2, static_cast<uint16_t>(i)));
  EXPECT_EQ(AddWorkWindowColours(), kPaletteSlots);
  ResetPaletteTable();
}

TEST(WorkWindowMetrics, FramesAndSpacingByScreenClass) {
  struct Case {
    int screenClass;
    bool high;
    int spacing, frame;
  };
  // Class 3 lies outside the three known classes: it gets the spacing of class 0 and a frame of 2
  // even with high colour.
  for (const Case c : {Case{0, true, 4, 4}, Case{0, false, 4, 2}, Case{1, true, 5, 6}, Case{1, false, 5, 4},
                       Case{2, true, 6, 10}, Case{2, false, 6, 6}, Case{3, true, 4, 2}}) {
    EXPECT_EQ(LayoutSpacing(c.screenClass), c.spacing) << c.screenClass;
    EXPECT_EQ(PaneFrameWidth(c.screenClass, c.high, 10), c.frame) << c.screenClass << c.high;
  }
  // The wide border starts above 256 colours; 256 itself still gives the narrow one.
  EXPECT_EQ(WorkFrameBorder(1 << 24), 8);
  EXPECT_EQ(WorkFrameBorder(0), 2);  // what the colour count gives before start-up sets it
  EXPECT_EQ(WorkFrameBorder(257), 8);
  EXPECT_EQ(WorkFrameBorder(256), 2);  // a palette display
  EXPECT_FALSE(IsHighColour(256));
}

TEST(WorkWindowMetrics, PieceSetIndexFollowsTheModuloRules) {
  // Styles 0-6 on the three classes: (s + 1) % 8, then % 7 on class 1, % 7 % 5 on class 0.
  const int large[] = {1, 2, 3, 4, 5, 6, 7};
  const int medium[] = {1, 2, 3, 4, 5, 6, 0};
  // Style 5 here: (5 + 1) % 8 = 6, 6 % 7 = 6, 6 % 5 = 1. Style 4 gives 5 and wraps to 0.
  const int small[] = {1, 2, 3, 4, 0, 1, 0};
  for (int style = 0; style < 7; ++style) {
    EXPECT_EQ(PieceSetIndexForStyle(style, 2), large[style]) << style;
    EXPECT_EQ(PieceSetIndexForStyle(style, 1), medium[style]) << style;
    EXPECT_EQ(PieceSetIndexForStyle(style, 0), small[style]) << style;
  }
  // Either condition is enough: the low first value without the flag, or the flag with a higher
  // value.
  EXPECT_TRUE(UsesPlainPieceSet(1, false));
  EXPECT_FALSE(UsesPlainPieceSet(2, false));
  EXPECT_TRUE(UsesPlainPieceSet(5, true));
}

TEST(WorkWindowMetrics, StyleItemsByClassAndStyle) {
  // Two runs of styles map to two runs of items: 0 to 6 add 56, while 32 to 37 add 33, so 37 gives
  // 70.
  EXPECT_EQ(StyleMenuItem(0), 56);
  EXPECT_EQ(StyleMenuItem(6), 62);
  EXPECT_EQ(StyleMenuItem(32), 65);
  EXPECT_EQ(StyleMenuItem(37), 70);
  for (int item = 56; item <= 62; ++item) {
    EXPECT_TRUE(StyleItemEnabled(item, 2));
    EXPECT_EQ(StyleItemEnabled(item, 1), item != 62) << item;
    EXPECT_EQ(StyleItemEnabled(item, 0), item < 61) << item;
  }
  EXPECT_TRUE(IsUserSized3DStyle(37));
  EXPECT_FALSE(IsUserSized3DStyle(33));
  EXPECT_FALSE(IsUserSized3DStyle(5));
}

// The search walks down from the given index until the callback accepts one. Index 1 is the floor
// and is returned even when refused, and a start at 0 stays 0.
TEST(WorkWindowMetrics, TheFitLoopStopsAtIndexOne) {
  std::vector<int> tried;
  EXPECT_EQ(FitPieceSetIndex(7, [&](int i) { return tried.push_back(i), false; }), 1);
  EXPECT_EQ(tried, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(FitPieceSetIndex(7, [](int i) { return i <= 4; }), 4);
  EXPECT_EQ(FitPieceSetIndex(1, [](int) { return false; }), 1);
  EXPECT_EQ(FitPieceSetIndex(0, [](int) { return false; }), 0);
}

}  // namespace
}  // namespace zh
