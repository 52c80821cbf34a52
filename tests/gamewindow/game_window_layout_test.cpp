/*
 * Checks the arithmetic that places the parts of the game window, with no window open. A layout
 * starts from an inner rectangle: the touch box takes the bottom strip, a callback says how large
 * the board may be, and the panel and the area below the board get what is left, each hidden when
 * too small to use. Further tests cover the title, popup positions and the numbering of tool
 * buttons. The expected values are mostly written as sums, so that each margin can be seen.
 */
#include <gtest/gtest.h>

#include "gamewindow/game_window_layout.h"
#include "gamewindow/tool_buttons.h"

namespace zh {
namespace {

// A square board as large as fits.
PaneSize SquareFit(PaneSize proposed) {
  const int side = std::min(proposed.width, proposed.height);
  return {side, side};
}

GameWindowLayout Lay(PaneRect inner, int touch, int gap, std::function<PaneSize(PaneSize)> fit = SquareFit) {
  GameWindowLayoutInput in;
  in.inner = inner;
  in.touchBoxHeight = touch;
  in.gap = gap;
  in.workFrameWidth = 10;
  in.boardFit = std::move(fit);
  return LayOutGameWindow(in);
}

TEST(GameWindowLayout, PanesAroundTheBoardWithoutOverlap) {
  const GameWindowLayout l = Lay({8, 8, 1264, 1008}, 60, 6);
  EXPECT_EQ(l.touchBox, (PaneRect{8, 956, 1264, 60}));
  // Fitted within 1252 × 936 at the inner corner plus the gap.
  EXPECT_EQ(l.board, (PaneRect{14, 14, 936, 936}));
  // The panel starts 9 pixels right of the board, 14 + 936 + 9 = 959, and ends at the right gap,
  // which leaves it 307 wide.
  EXPECT_EQ(l.panel, (PaneRect{959, 14, 1264 - 12 - 936 - 9, 1008 - 60 - 12}));
  EXPECT_TRUE(l.panelShown);
  EXPECT_EQ(l.frameWidth, 10);
  // No room under the board: 10 pixels borrowed still leave too little.
  EXPECT_EQ(l.belowBoard.height, 1008 - 18 - 936 - 60 + 10);
  // The sum above comes to 4 pixels, borrowed ones included.
  EXPECT_FALSE(l.belowBoardShown);
  EXPECT_FALSE(l.panel.Overlaps(l.board));
  EXPECT_FALSE(l.panel.Overlaps(l.touchBox));
}

TEST(GameWindowLayout, BelowBoardAreaTakesTheRestOrIsHidden) {
  // A board of 500 × 400 leaves room below.
  GameWindowLayout l = Lay({0, 0, 1000, 700}, 50, 5, [](PaneSize) { return PaneSize{500, 400}; });
  EXPECT_EQ(l.belowBoard, (PaneRect{5, 410, 500, 700 - 15 - 400 - 50}));
  EXPECT_TRUE(l.belowBoardShown);
  EXPECT_LE(l.belowBoard.Bottom(), l.touchBox.y);
  // Width 120 is too narrow.
  l = Lay({0, 0, 1000, 700}, 50, 5, [](PaneSize) { return PaneSize{120, 400}; });
  EXPECT_FALSE(l.belowBoardShown);
  // 36 high becomes 46 after the retry and is shown, moved 10 up; 35 stays too low.
  auto height = [](int below) {
    // Picks the board height so that exactly `below` pixels remain after three gaps of 5 and the
    // touch box of 50.
    return [below](PaneSize) { return PaneSize{500, 700 - 15 - 50 - below}; };
  };
  l = Lay({0, 0, 1000, 700}, 50, 5, height(36));
  EXPECT_TRUE(l.belowBoardShown);
  EXPECT_EQ(l.belowBoard.height, 46);
  // The borrowed 10 pixels exceed the gap of 5, so the area starts 5 pixels above the board's
  // lower edge.
  EXPECT_EQ(l.belowBoard.y, l.board.Bottom() + 5 - 10);
  l = Lay({0, 0, 1000, 700}, 50, 5, height(35));
  EXPECT_FALSE(l.belowBoardShown);
}

TEST(GameWindowLayout, PanelShownOnlyWhenUsable) {
  GameWindowLayout l = Lay({0, 0, 800, 600}, 60, 4);
  EXPECT_EQ(l.panel.height, 600 - 60 - 8);
  EXPECT_TRUE(l.panelShown);
  l = Lay({0, 0, 800, 450}, 60, 4);
  EXPECT_FALSE(l.panelShown);  // 382 high
  EXPECT_FALSE(RightAreaSizeUsable({100, 500}));
  EXPECT_TRUE(RightAreaSizeUsable({101, 401}));
}

TEST(GameWindowLayout, PanelFrameWidthByPanelWidth) {
  struct Case {
    int width, work, expected;
  };
  // From 250 to 32767 the work frame's width is used as it is, even 2. Outside that range it is
  // halved but not below 4: 10 gives 5, while 7, 6 and 2 give 4.
  for (const Case c : {Case{250, 10, 10}, Case{32767, 10, 10}, Case{249, 10, 5}, Case{32768, 10, 5},
                       Case{249, 8, 4}, Case{249, 7, 4}, Case{100, 6, 4}, Case{-5, 2, 4}, Case{300, 2, 2}})
    EXPECT_EQ(PanelFrameWidth(c.width, c.work), c.expected) << c.width << " " << c.work;
}

TEST(TitledTouchBoxLayout, TitleByScreenClass) {
  EXPECT_EQ(TitlePanelRect({400, 100}, 2).width, 0);  // 100 × 4 ≥ 400
  EXPECT_EQ(TitlePanelRect({401, 100}, 1).width, 400);
  for (const auto& [cls, width] : {std::pair{0, 320}, std::pair{1, 400}, std::pair{2, 540}, std::pair{5, 60}}) {
    const PaneRect r = TitlePanelRect({1200, 60}, cls);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, 42);
    EXPECT_EQ(r.x, (1200 - width) / 2 + 30);
    EXPECT_EQ(r.y, (60 - 42) / 2 + 2);
  }
}

TEST(PlaceBesidePanel, KeepsTenPixelsInsideTheWindow) {
  const PaneRect panel{700, 14, 500, 900};
  EXPECT_EQ(PlaceBesidePanel({300, 200}, {1280, 1000}, &panel), (PanePoint{700, 14}));
  // At x = 700 the box would end at 1300, so it moves left to 670, 10 pixels short of the window's
  // edge.
  EXPECT_EQ(PlaceBesidePanel({600, 200}, {1280, 1000}, &panel), (PanePoint{1280 - 10 - 600, 14}));
  EXPECT_EQ(PlaceBesidePanel({300, 995}, {1280, 1000}, &panel), (PanePoint{700, 5}));
  // Without a panel the box is centred: (1280 - 300) / 2 = 490 and (1000 - 200) / 2 = 400.
  EXPECT_EQ(PlaceBesidePanel({300, 200}, {1280, 1000}, nullptr), (PanePoint{490, 400}));
}

TEST(PopupPosition, EstimatesTheHeightFromTheEntries) {
  // 3 items and a separator at line height 20: (3 × 1.04 + 0.43) × 20 = 71.
  EXPECT_EQ(PopupPosition({false, false, true, false}, 20, {100, 900}), (PanePoint{100, 900 - 71 - 10}));
}

TEST(ToolButtons, TheLastPlaceIsReusedAndDispatched) {
  int count = 0;
  std::vector<int> ids;
  for (int i = 0; i < 21; ++i) {
    ids.push_back(kFirstToolButton + ToolPlace(count));
    // The count stops at 19, so the 20th and 21st buttons both get place 19 and id 48 + 19 = 67.
    count = NextToolCount(count);
  }
  EXPECT_EQ(ids[18], 66);
  EXPECT_EQ(ids[19], 67);
  EXPECT_EQ(ids[20], 67);
  EXPECT_EQ(count, 19);
  EXPECT_EQ(ToolPlaceOfButton(67), 19);
  EXPECT_EQ(ToolPlaceOfButton(48), 0);
  EXPECT_EQ(ToolPlaceOfButton(47), -1);
  EXPECT_EQ(ToolPlaceOfButton(68), -1);
}

TEST(ToolButtons, MainTouchBoxByScreenClass) {
  auto ids = [](int cls) {
    std::vector<int> out;
    for (const TouchCell& c : MainTouchCells(cls)) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(ids(0), (std::vector<int>{1, 0, 3, 0, 10, 4, 5, 6, 9, 8, 0, 16, 0, 2}));
  EXPECT_EQ(ids(1), (std::vector<int>{1, 0, 3, 12, 11, 0, 10, 4, 5, 6, 7, 9, 8, 0, 16, 0, 2}));
  EXPECT_EQ(ids(2), (std::vector<int>{1, 0, 3, 12, 11, 13, 15, 14, 0, 10, 4, 5, 6, 7, 9, 8, 0, 16, 0, 2, 47}));
  EXPECT_EQ(MainTouchCells(2).back(), (TouchCell{47, 33}));
}

}  // namespace
}  // namespace zh
