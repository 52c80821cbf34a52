#include <gtest/gtest.h>

#include <string>

#include "gamewindow/message_window.h"
#include "gamewindow/panel_layout.h"
#include "gamewindow/replay_layout.h"

namespace zh {
namespace {

// A digital clock as wide as given and a third of it high (within the limit), a status
// window of 100 × 60 and a search display of at least `searchMin`.
struct TestMeasures : PanelMeasures {
  int searchMin = 120;
  PaneSize status{100, 60};
  int clockHeight = -1;  // fixed clock height; -1: a third of the width
  PaneSize ClockFittingSize(int width, int limit) const override {
    return {width, std::min(clockHeight >= 0 ? clockHeight : width / 3, limit)};
  }
  PaneSize StatusNeededSize(int, int) const override { return status; }
  int SearchDisplayMinimum(int) const override { return searchMin; }
};

PanelLayoutInput Input(int w, int h, const PanelMeasures* m) {
  PanelLayoutInput in;
  in.size = {w, h};
  in.measures = m;
  return in;
}

TEST(PanelLayout, ClockBandAndStatusBesideByWidth) {
  TestMeasures m;
  m.status = {50, 60};
  struct Case {
    int width;
    bool forceDigital;
    bool beside;
  } cases[] = {{199, true, false}, {200, true, true}, {459, false, false}, {460, false, true}, {459, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.forceDigital ? " digital" : " analogue"));
    PanelLayoutInput in = Input(c.width, 800, &m);
    in.forceDigital = c.forceDigital;
    const PanelLayout l = LayOutPanel(in);
    EXPECT_EQ(l.statusBeside, c.beside);
    EXPECT_EQ(l.status.visible, c.beside);
    EXPECT_TRUE(l.clock.visible);
    if (!c.beside) {
      EXPECT_EQ(l.clock.rect.width, c.width);
      continue;
    }
    // The status sits at the top right; a digital clock takes the rest of the width
    // at the status window's height, an analogue one keeps 0.7 of the width.
    EXPECT_EQ(l.status.rect, (PaneRect{c.width - 50, 0, 50, 60}));
    EXPECT_EQ(l.clock.rect.width, c.forceDigital ? c.width - 56 : c.width * 7 / 10);
    EXPECT_FALSE(l.clock.rect.Overlaps(l.status.rect));
  }
}

TEST(PanelLayout, StatusThatDoesNotFitStaysOffTheBand) {
  TestMeasures m;
  m.status = {100, 200};  // higher than the clock limit
  const PanelLayout l = LayOutPanel(Input(600, 800, &m));
  EXPECT_FALSE(l.status.visible);
  EXPECT_EQ(l.clock.rect.width, 600);
}

TEST(PanelLayout, ClockBandAtLeast70AndLimitAtLeast45) {
  TestMeasures m;
  m.clockHeight = 20;
  struct Case {
    int height, split, limit;
  } cases[] = {{800, -1, 96}, {300, -1, 45}, {800, 10, 45}, {800, 0, 45}, {800, 500, 390}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + "/" + std::to_string(c.split));
    PanelLayoutInput in = Input(600, c.height, &m);
    in.clockSplit = c.split;
    const PanelLayout l = LayOutPanel(in);
    EXPECT_EQ(l.clockLimit, c.limit);
    EXPECT_EQ(l.clock.rect.height, kClockMinHeight);
    EXPECT_EQ(l.topBand, kClockMinHeight + kPanelGap);
    EXPECT_EQ(l.clockSplitter.rect, (PaneRect{0, kClockMinHeight, 600, kPanelGap}));
  }
}

TEST(PanelLayout, NotationSplitAndItsLeastHeight) {
  TestMeasures m;
  m.clockHeight = 100;  // with clock split 100: a band of 106
  struct Case {
    int height, split;
    bool search;
    int notation;
  } cases[] = {
      {800, -1, true, 347},   // half of what the band leaves: split 106 + 694 / 2
      {800, -1, false, 688},  // all but the gap without the search display
      {800, 120, true, 150},  // a split too high still leaves 150
      {800, 500, true, 394},
      {800, 790, true, 568},  // the search display keeps its minimum of 120
      {300, -1, true, 68},    // a small panel squeezes the notation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + "/" + std::to_string(c.split));
    PanelLayoutInput in = Input(450, c.height, &m);
    in.forceDigital = false;
    in.clockSplit = 100;
    in.notationSplit = c.split;
    in.showSearchDisplay = c.search;
    const PanelLayout l = LayOutPanel(in);
    ASSERT_EQ(l.topBand, 106);
    EXPECT_EQ(l.notation.rect, (PaneRect{0, 106, 450, c.notation}));
    EXPECT_EQ(l.notationPane, NotationPane::kNotation);
    EXPECT_EQ(l.notationSplitter.rect, (PaneRect{0, 106 + c.notation, 450, kPanelGap}));
    EXPECT_EQ(l.search.visible, c.search);
    if (c.search) {
      EXPECT_EQ(l.search.rect, (PaneRect{0, 112 + c.notation, 450, c.height - 112 - c.notation}));
    }
  }
}

TEST(PanelLayout, LowerAreaSearchDisplayOrRatedDisplay) {
  TestMeasures m;
  m.searchMin = 400;
  PanelLayoutInput in = Input(450, 700, &m);
  in.notationSplit = 500;
  // The notation leaves the search display its minimum.
  PanelLayout l = LayOutPanel(in);
  EXPECT_TRUE(l.search.visible);
  EXPECT_EQ(l.search.rect.height, 400);
  // In a panel too small for it the search display is hidden, not squeezed.
  in.size.height = 450;
  l = LayOutPanel(in);
  EXPECT_FALSE(l.search.visible);
  EXPECT_LT(l.search.rect.height, 400);
  // Rated mode: no search display, and the rated display at most 130 high.
  in.ratedMode = true;
  in.notationSplit = 200;
  l = LayOutPanel(in);
  EXPECT_FALSE(l.search.visible);
  EXPECT_TRUE(l.rated.visible);
  EXPECT_EQ(l.rated.rect.y, l.notation.rect.Bottom() + kPanelGap);
  EXPECT_EQ(l.rated.rect.height, 130);
  in.ratedHidden = true;
  EXPECT_FALSE(LayOutPanel(in).rated.visible);
}

TEST(PanelLayout, TreePaneAndTutorListTakeTheNotationPane) {
  const TestMeasures m;
  PanelLayoutInput in = Input(450, 800, &m);
  in.bookEditing = true;
  PanelLayout l = LayOutPanel(in);
  EXPECT_EQ(l.notationPane, NotationPane::kTree);
  EXPECT_TRUE(l.search.visible);
  EXPECT_TRUE(l.notationSplitter.visible);
  // Without the search display the tree takes its place as well.
  in.showSearchDisplay = false;
  l = LayOutPanel(in);
  EXPECT_EQ(l.notation.rect.Bottom(), 800);
  EXPECT_FALSE(l.notationSplitter.visible);
  in = Input(450, 800, &m);
  in.moveTutor = true;
  in.showNotation = false;
  l = LayOutPanel(in);
  EXPECT_EQ(l.notationPane, NotationPane::kTutor);
  EXPECT_TRUE(l.notation.visible);
  EXPECT_FALSE(l.search.visible);
  EXPECT_FALSE(l.notationSplitter.visible);
  // Neither: without "ShowNotation" there is no notation pane at all.
  in.moveTutor = false;
  l = LayOutPanel(in);
  EXPECT_EQ(l.notationPane, NotationPane::kNone);
  EXPECT_FALSE(l.notation.visible);
  EXPECT_EQ(l.search.rect.y, l.topBand);
}

TEST(PanelLayout, NoNegativeRectangleForAnySplit) {
  const TestMeasures m;
  for (const int w : {0, 60, 199, 460, 700})
    for (const int h : {0, 90, 401, 900})
      for (int flags = 0; flags < 64; ++flags)
        for (int split = -1; split <= h; ++split) {
          PanelLayoutInput in = Input(w, h, &m);
          in.showClock = flags & 1;
          in.forceDigital = flags & 2;
          in.showSearchDisplay = flags & 4;
          in.ratedMode = flags & 8;
          in.bookEditing = flags & 16;
          in.moveTutor = flags & 32;
          in.clockSplit = split;
          in.notationSplit = h - split - 1;
          const PanelLayout l = LayOutPanel(in);
          for (const PanelSlot* p : {&l.clock, &l.status, &l.notation, &l.search, &l.rated, &l.clockSplitter,
                                     &l.notationSplitter}) {
            ASSERT_GE(p->rect.x, 0) << w << "x" << h << " flags " << flags << " split " << split;
            ASSERT_GE(p->rect.y, 0);
            ASSERT_GE(p->rect.width, 0);
            ASSERT_GE(p->rect.height, 0);
            if (p->visible) {
              ASSERT_LE(p->rect.Right(), w);
            }
          }
          for (const PanelSlot* p : {&l.notation, &l.search, &l.rated})
            if (p->visible && h >= 400) {
              ASSERT_LE(p->rect.Bottom(), h) << w << "x" << h << " flags " << flags;
            }
        }
}

// ---- the message window's measures and the global line ----

TEST(MessageWindowMeasures, FontHeightByWindowWidthAndText) {
  struct Case {
    int w, h, fitting, font;
  } cases[] = {
      {800, 100, 99, 16}, {800, 208, 99, 16}, {800, 221, 99, 17}, {800, 324, 99, 24},
      {800, 325, 99, 25}, {800, 900, 99, 25}, {200, 400, 99, 12},  // width / 16
      {800, 400, 14, 14},                                          // the text fits only at 14
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageFontHeight({c.w, c.h}, c.fitting), c.font) << c.w << "x" << c.h << " fit " << c.fitting;
}

TEST(MessageWindowMeasures, LineRectAndMinimumAndEntries) {
  EXPECT_EQ(MessageLineRect({400, 50}), (PaneRect{8, 1, 384, 48}));
  EXPECT_EQ(MessageLineRect({49, 49}), (PaneRect{0, 0, 49, 49}));
  EXPECT_EQ(MessageMinimumSize({10, 10}), (PaneSize{60, 28}));
  EXPECT_EQ(MessageMinimumSize({300, 50}), (PaneSize{300, 50}));
  EXPECT_EQ(NumberedMessage(3, "Mate"), "3=Mate");
}

struct RecordingLine : MessageLineView {
  std::string log;
  void AddMessage(std::string_view text) override { log += "+" + std::string(text); }
  void Clear() override { log += "/"; }
};

TEST(MessageLine, ReachesTheViewOnlyWhileOneIsSet) {
  ShowMessageLine("nobody");  // nothing and no failure
  ClearMessageLine();
  RecordingLine line;
  SetMessageLineView(&line);
  ShowMessageLine("a");
  ClearMessageLine();
  SetMessageLineView(nullptr);
  ShowMessageLine("b");
  EXPECT_EQ(line.log, "+a/");
}

// ---- the below-board area ----

TEST(ReplayLayout, ButtonsInARowCentredWithoutGaps) {
  EXPECT_EQ(ReplayButtonSize(0), 32);
  EXPECT_EQ(ReplayButtonSize(2), 36);
  EXPECT_EQ(ReplayBarSize(34), (PaneSize{160, 34}));
  auto all = LayOutReplayButtons({200, 40}, 34);
  EXPECT_EQ(all[kReplayToStart].rect, (PaneRect{20, 3, 32, 34}));
  EXPECT_EQ(all[kReplayBack].rect.x, 52);
  EXPECT_EQ(all[kReplayTakeBack].rect.x, 84);
  EXPECT_EQ(all[kReplayForward].rect.x, 116);
  EXPECT_EQ(all[kReplayToEnd].rect.x, 148);
  // A hidden take-back button leaves no gap; the row stays where five would be.
  auto some = LayOutReplayButtons({200, 40}, 34, false, true);
  EXPECT_FALSE(some[kReplayTakeBack].visible);
  EXPECT_EQ(some[kReplayForward].rect.x, 84);
}

TEST(ReplayLayout, BelowBoardBarMessageAndAnimation) {
  BelowBoardInput in;
  in.size = {600, 120};
  in.gap = 6;
  in.frameWidth = 4;
  in.bar = ReplayBarSize(36);  // 170 × 36
  in.animation = {40, 30};
  BelowBoardLayout l = LayOutBelowBoard(in);
  ASSERT_TRUE(l.barVisible);
  EXPECT_EQ(l.barBorder, 3);
  EXPECT_EQ(l.barFrame, (PaneRect{(600 - 170) / 2 - 3, 0, 170 + 8, 36 + 8}));
  EXPECT_EQ(l.bar, (PaneRect{l.barFrame.x + 4, 4, 170, 36}));
  EXPECT_EQ(l.animation, (PanePoint{600 - 40 - 10, 44 + 10}));
  ASSERT_TRUE(l.messageVisible);
  EXPECT_EQ(l.messageFrame, (PaneRect{0, 44 + 6, 600, 120 - 6 - 44}));
  EXPECT_EQ(l.message, (PaneRect{7, 57, 600 - 14, 70 - 14}));

  // Without the bar the message window moves to the top.
  in.replayBarWanted = false;
  l = LayOutBelowBoard(in);
  EXPECT_FALSE(l.barVisible);
  EXPECT_EQ(l.messageFrame.y, 6);
  EXPECT_EQ(l.animation.y, 10);

  // A message window lower than 41 is hidden: 44 + 6 + 40 leaves 40.
  in.replayBarWanted = true;
  in.size = {600, 90};
  EXPECT_FALSE(LayOutBelowBoard(in).messageVisible);
  in.size = {600, 91};
  EXPECT_TRUE(LayOutBelowBoard(in).messageVisible);
  // A bar that does not fit is hidden.
  in.size = {160, 91};
  EXPECT_FALSE(LayOutBelowBoard(in).barVisible);
}

}  // namespace
}  // namespace zh
