#include <gtest/gtest.h>

#include "gamewindow/centered_text_layout.h"

namespace zh {
namespace {

TEST(CenteredTextLayout, CharsPerLineFromTheTextWidth) {
  // 40 characters 400 wide in a 200 window with margin 0: 405 / 200 widths → 19 a line.
  EXPECT_EQ(CharsPerLine(40, 400, 200, 0), 19);
  // A text narrower than the window: fewer than one window width, the whole text and
  // more per line (integer division would divide by zero here).
  EXPECT_EQ(CharsPerLine(10, 50, 400, 0), 72);
  EXPECT_EQ(CharsPerLine(1, 1000, 20, 0), 1);  // at least one
  // No room: 2 × margin + 10 ≥ width.
  EXPECT_EQ(CharsPerLine(10, 50, 30, 10), 0);
  EXPECT_EQ(CharsPerLine(10, 50, 10, 0), 0);
  EXPECT_EQ(CharsPerLine(10, 50, 11, 0), 10 * 11 / 55);
}

TEST(CenteredTextLayout, WrapsAtWordsWithinTheLineLength) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(WrapWords("one two three four", 9), (Lines{"one two", "three", "four"}));
  EXPECT_EQ(WrapWords("  spaced\tout\nwords ", 100), (Lines{"spaced out words"}));
  EXPECT_EQ(WrapWords("averyveryverylongword x", 5), (Lines{"averyveryverylongword", "x"}));
  EXPECT_EQ(WrapWords("anything", 0), Lines{});
  EXPECT_EQ(WrapWords("", 10), Lines{});
  std::string many;
  for (int i = 0; i < 150; ++i) many += "w ";
  EXPECT_EQ(WrapWords(many, 1).size(), 100u);
}

TEST(CenteredTextLayout, FontHeightAndItsReduction) {
  EXPECT_EQ(LinesFontHeight(1, 40, kPaintLineFactor), 30);  // 40 / 1.32 + 0.5
  EXPECT_EQ(LinesFontHeight(3, 40, kFittingLineFactor), 10);
  EXPECT_EQ(LinesFontHeight(10, 40, kPaintLineFactor), 8);  // never below 8
  EXPECT_EQ(LinesFontHeight(0, 40, kPaintLineFactor), 20);
  // A 30 font in a window that fits 20: reduced to 20; 26 is within 1.3 × 20.
  EXPECT_EQ(ChooseFont(30, false, 0, 20).height, 20);
  EXPECT_TRUE(ChooseFont(30, false, 0, 20).reduced);
  EXPECT_FALSE(ChooseFont(26, false, 0, 20).reduced);
  // Reduced: smaller again from the saved font, given back once it fits.
  EXPECT_EQ(ChooseFont(20, true, 30, 10).height, 10);
  const FontChoice back = ChooseFont(20, true, 30, 24);
  EXPECT_FALSE(back.reduced);
  EXPECT_EQ(back.height, 30);
}

TEST(CenteredTextLayout, LinesCentredOrSpread) {
  EXPECT_EQ(LineTops(1, 20, 100), (std::vector<int>{40}));
  // Two lines of 20 in 300: d = 10, gap 240 > 14, so the block is centred with gap 14.
  EXPECT_EQ(LineTops(2, 20, 300), (std::vector<int>{123, 157}));
  // Three lines of 20 in 70: d = 2, gap 3.
  EXPECT_EQ(LineTops(3, 20, 70), (std::vector<int>{2, 25, 48}));
  EXPECT_TRUE(LineTops(0, 20, 70).empty());
}

}  // namespace
}  // namespace zh
