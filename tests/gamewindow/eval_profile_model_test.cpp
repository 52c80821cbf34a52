#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/game/annotation_set.h"
#include "database/game/move_tree.h"
#include "engines/time_control.h"
#include "gamewindow/eval_profile_model.h"

namespace zh {
namespace {

EvalValue Cp(int v) {
  return EvalValue{kEvalCentipawns, static_cast<int16_t>(v), 0};
}

TEST(ProfileRange, ShownPlies) {
  struct Case {
    int plies;
    bool zoom;
    int current;
    ProfileRange range;
  };
  for (const Case& c : std::vector<Case>{
           {5, false, 0, {0, 40}},  // 20, raised to 40
           {0, false, 0, {0, 40}},
           {30, false, 0, {0, 40}},
           {40, false, 0, {0, 50}},
           {700, false, 650, {0, 600}},  // never more than 600
           {200, true, 100, {70, 130}},
           {200, true, 10, {0, 60}},
           {200, true, 195, {140, 200}},
           {10, true, 5, {0, 10}},  // zoom on a short game
           {0, true, 0, {0, 1}},    // first = last moves last on
           {45, true, 40, {0, 45}},
       })
    EXPECT_EQ(ProfileShownRange(c.plies, c.zoom, c.current), c.range)
        << c.plies << " plies, zoom " << c.zoom << " at " << c.current;
}

TEST(ProfileGeometry, BarsClicksAndTheirInverse) {
  const ProfileGeometry g = ProfileLayout({400, 100}, {0, 40});
  EXPECT_EQ(g.middleY, 50);
  EXPECT_EQ(g.usableWidth, 388);
  EXPECT_EQ(g.usableHeight, 96);
  EXPECT_EQ(g.pitch, 11);            // trunc(9.7 + 0.5) + 1
  EXPECT_EQ(ProfileBarX(g, 0), 16);  // 388 / 40 + 6 = 15.7, rounded
  EXPECT_EQ(ProfileBarX(g, 39), 394);
  // Left of the axis there is no ply.
  EXPECT_LT(ProfileClickPly(g, 5), 0);
  EXPECT_LT(ProfileClickPly(g, 0), 0);
  EXPECT_EQ(ProfileClickPly(g, 6), 0);
  for (PaneSize size : {PaneSize{400, 100}, PaneSize{163, 60}, PaneSize{1000, 80}})
    for (ProfileRange range : {ProfileRange{0, 40}, ProfileRange{70, 130}, ProfileRange{0, 600}}) {
      const ProfileGeometry h = ProfileLayout(size, range);
      const bool dense = h.usableWidth < range.last - range.first;
      for (int p = range.first; p < range.last; ++p) {
        const int x = ProfilePlyX(h, p);
        // x is the first pixel whose click reaches p; where plies are narrower than a
        // pixel, a click there may give a later ply of the same pixel.
        if (dense) {
          EXPECT_GE(ProfileClickPly(h, x), p) << size.width << " " << p;
          EXPECT_LT(ProfileClickPly(h, x - 1), p) << size.width << " " << p;
        } else {
          EXPECT_EQ(ProfileClickPly(h, x), p) << size.width << " " << p;
          EXPECT_EQ(ProfileClickPly(h, x - 1), p - 1) << size.width << " " << p;
        }
      }
    }
  // A tiny window divides by nothing.
  const ProfileGeometry tiny = ProfileLayout({3, 2}, {0, 40});
  EXPECT_GE(tiny.usableWidth, 1);
  EXPECT_GE(tiny.pitch, 2);
}

TEST(ProfileBars, HeightAndColour) {
  struct Case {
    int comparable, scale, engineSide;
    ProfileBar bar;
  };
  for (const Case& c : std::vector<Case>{
           {1000, 200, 0, {48, 14}},  // clipped: full half height, yellow
           {-1000, 200, 1, {-48, 14}},
           {100, 200, 0, {48, 14}},  // exactly the clip
           {50, 200, 0, {24, 2}},    // good for White, engine plays White: green
           {50, 200, 1, {24, 12}},   // engine plays Black: light red
           {-50, 200, 1, {-24, 2}},
           {-50, 200, 0, {-24, 12}},
           {0, 200, 0, {0, 12}},
       }) {
    const ProfileBar bar =
        ProfileBarFor(c.comparable, c.scale, 96, static_cast<uint32_t>(c.engineSide));
    EXPECT_EQ(bar.height, c.bar.height) << c.comparable << " side " << c.engineSide;
    EXPECT_EQ(bar.colour, c.bar.colour) << c.comparable << " side " << c.engineSide;
  }
}

TEST(ProfileScales, EvaluationAndTime) {
  EvalHistory h;
  EXPECT_EQ(ProfileEvalScale(h, {0, 40}), 200);
  h.SetItem(3, Cp(250), 5);
  EXPECT_EQ(ProfileEvalScale(h, {0, 40}), 600);
  EXPECT_EQ(ProfileEvalScale(h, {4, 40}), 200);  // outside the shown plies
  h.SetItem(4, Cp(-720), 5);
  EXPECT_EQ(ProfileEvalScale(h, {0, 40}), 1500);
  h.SetItem(5, EvalValue{kEvalMate, 3, 0}, 5);
  EXPECT_EQ(ProfileEvalScale(h, {0, 40}), 1600);
  EXPECT_EQ(ProfileTimeScale(0), 50);
  EXPECT_EQ(ProfileTimeScale(49), 50);
  EXPECT_EQ(ProfileTimeScale(1234), 1250);
}

// A clock time read from a game saturates the time table; the scale still fits an int.
TEST(ProfileModel, ASaturatedMoveTimeKeepsTheScaleInRange) {
  EvalProfileModel m;
  m.SetPlyCount(2);
  TimeControl times;
  times.RecordMoveTime(INT32_MAX, 0);
  times.RecordMoveTime(100, 1);
  const ProfilePicture pic = m.Draw({400, 100}, &times, 25);
  EXPECT_EQ(pic.timeScale, INT32_MAX / 50 * 50);
  EXPECT_EQ(pic.texts.back().text, std::to_string(INT32_MAX / 50 * 50 / 100) + "s");
  EXPECT_EQ(ProfileTimeScale(INT32_MAX - 10), INT32_MAX / 50 * 50);
}

TEST(ProfileLabels, StepTableAndPositions) {
  struct Case {
    int plies, labelWidth, usableWidth, step;
  };
  // A = trunc(plies / 2 * (w + 5) / usable width).
  for (const Case& c : std::vector<Case>{{40, 25, 300, 2},     // A = 2
                                         {40, 25, 150, 5},     // A = 4
                                         {40, 25, 100, 10},    // A = 6
                                         {40, 25, 60, 10},     // A = 10
                                         {40, 25, 50, 20},     // A = 12
                                         {600, 25, 388, 30}})  // A = 23
    EXPECT_EQ(ProfileLabelStep({0, c.plies}, c.labelWidth, c.usableWidth), c.step) << c.usableWidth;

  const ProfileGeometry g = ProfileLayout({400, 100}, {0, 40});
  const std::vector<ProfileLabel> labels = ProfileLabels(g, 25);
  ASSERT_EQ(labels.size(), 9u);  // 2, 4, ..., 18
  EXPECT_EQ(labels.front(), (ProfileLabel{2, 6 + 388 * 4 / 40}));
  EXPECT_EQ(labels.back(), (ProfileLabel{18, 6 + 388 * 36 / 40}));
  const std::vector<ProfileLabel> zoomed = ProfileLabels(ProfileLayout({400, 100}, {70, 130}), 25);
  ASSERT_FALSE(zoomed.empty());
  EXPECT_EQ(zoomed.front().number, 35 + 2);
  EXPECT_EQ(zoomed.front().x, 6 + 388 * (74 - 70) / 60);
}

TEST(ProfileModel, StoringTruncatingAndTheMenu) {
  EvalProfileModel m;
  EXPECT_TRUE(m.SetItem(4, Cp(30), 6));
  EXPECT_FALSE(m.SetItem(4, Cp(10), 5));  // shallower
  EXPECT_FALSE(m.SetItem(600, Cp(10), 9));
  EXPECT_FALSE(m.SetItem(-1, Cp(10), 9));
  EXPECT_FALSE(m.SetItem(7, Cp(10), 0));  // stored, but depth 0 is no change
  EXPECT_EQ(m.History().GetItem(7).kind, kEvalCentipawns);
  EXPECT_TRUE(m.SetItem(5, Cp(40), 8));
  m.TruncateFrom(5);
  EXPECT_EQ(m.History().GetItem(5).kind, kEvalNone);
  EXPECT_EQ(m.History().GetItem(7).kind, kEvalNone);
  EXPECT_EQ(m.History().GetItem(4).value, 30);
  EXPECT_TRUE(m.SetItem(4, Cp(12), 1));  // the depth before the cut was reset
  m.SetEngineSide(1);
  m.Clear();
  EXPECT_EQ(m.EngineSide(), 0u);
  EXPECT_EQ(m.History().GetItem(4).kind, kEvalNone);

  m.Toggle(1);  // evaluations off, times on
  EXPECT_FALSE(m.showEvaluations);
  m.Toggle(2);  // both off: the evaluations come back
  EXPECT_TRUE(m.showEvaluations);
  EXPECT_FALSE(m.showTimes);
  m.Toggle(3);
  EXPECT_TRUE(m.zoom);
}

TEST(ProfileModel, PictureAndClicks) {
  EvalProfileModel m;
  m.SetPlyCount(20);
  m.SetEngineSide(0);
  m.SetItem(0, Cp(40), 5);
  m.SetItem(1, Cp(-60), 5);
  m.SetItem(2, Cp(900), 5);
  TimeControl times;
  times.RecordMoveTime(300, 0);
  times.RecordMoveTime(500, 1);
  times.RecordMoveTime(900, 2);
  const ProfilePicture pic = m.Draw({400, 100}, &times, 25);
  EXPECT_EQ(pic.evalScale, 1600);  // 900 cp would want 1900
  ASSERT_EQ(pic.bars.size(), 3u);
  const ProfileGeometry& g = pic.geometry;
  EXPECT_EQ(pic.bars[0].rect.x, ProfileBarX(g, 0));
  EXPECT_EQ(pic.bars[0].rect.Bottom(), g.middleY);
  EXPECT_EQ(pic.bars[0].colour, 2);
  EXPECT_EQ(pic.bars[1].rect.y, g.middleY + 1);
  EXPECT_EQ(pic.bars[1].colour, 12);
  EXPECT_EQ(pic.bars[0].rect.width, g.pitch - 1);
  EXPECT_EQ(pic.timeScale, 950);
  // One time line per shown ply, White's light blue, Black's black, from the axis.
  const ProfilePicture::Line& first = pic.lines[0];
  EXPECT_EQ(first.colour, 9);
  EXPECT_EQ(first.from, (PanePoint{6, g.middleY}));
  EXPECT_EQ(first.to, (PanePoint{ProfileBarX(g, 0) + g.pitch - 2, ProfileTimeY(g, 300, 950)}));
  EXPECT_EQ(pic.lines[1].colour, 0);
  EXPECT_EQ(pic.lines[2].from, first.to);  // White's next move goes on from its point
  EXPECT_EQ(pic.texts[pic.texts.size() - 2].text, "800cp");
  EXPECT_EQ(pic.texts.back().text, "9s");
  // Without an engine there are no time lines; evaluations off leave no bars.
  EXPECT_EQ(m.Draw({400, 100}, nullptr, 25).lines.size(), pic.lines.size() - 40);
  m.showEvaluations = false;
  EXPECT_TRUE(m.Draw({400, 100}, &times, 25).bars.empty());

  m.SelectPly(3, false);
  EXPECT_EQ(m.Draw({400, 100}, nullptr, 25).marker.from.x, ProfileBarX(g, 3));
  EXPECT_EQ(m.ClickedPly({400, 100}, 3), -1);
  EXPECT_EQ(m.ClickedPly({400, 100}, ProfilePlyX(g, 12)), 12);
  m.clicksEnabled = false;
  EXPECT_EQ(m.ClickedPly({400, 100}, ProfilePlyX(g, 12)), -1);
}

TEST(ProfileModel, LoadsTheEvaluationsThatTheMovesCarry) {
  MoveLine line;
  for (int i = 0; i < 4; ++i) {
    GameMove move = GameMove::FromSquares(12, 28);
    if (i % 2 == 1)
      GetAnnotations(move)->SetEngineEval(
          EvalValue{kEvalCentipawns, static_cast<int16_t>(-40 * i), 9});
    ASSERT_EQ(line.Append(move), 0);
  }
  EvalProfileModel m;
  m.SetItem(0, Cp(77), 3);  // an old game's entry goes
  m.LoadFromGame(line);
  EXPECT_EQ(m.History().GetItem(0).kind, kEvalNone);
  EXPECT_EQ(m.History().GetItem(1).value, -40);
  EXPECT_EQ(m.History().GetItem(1).depth, 9);
  EXPECT_EQ(m.History().GetItem(2).kind, kEvalNone);
  EXPECT_EQ(m.History().GetItem(3).value, -120);
}

TEST(ProfileModel, ClockTimesOfAChosenPly) {
  TimeControl times;
  times.RecordMoveTime(300, 0);  // White's first move
  times.RecordMoveTime(500, 1);
  times.RecordMoveTime(200, 2);
  // Ply 2 (White to move): White's clock shows ply 0's used time, Black's ply 1's.
  EXPECT_EQ(ProfileTimesAtPly(times, 2), (ProfileClockTimes{300, 500}));
  // Ply 3: White's up to ply 2, Black's up to ply 1.
  EXPECT_EQ(ProfileTimesAtPly(times, 3), (ProfileClockTimes{500, 500}));
  // Before the first moves no time is used: shown as 1 hundredth.
  EXPECT_EQ(ProfileTimesAtPly(times, 0), (ProfileClockTimes{1, 1}));
  EXPECT_EQ(ProfileTimesAtPly(times, 1), (ProfileClockTimes{300, 1}));
  // At a clock level the time left (40 moves in 12 minutes and the 0.3 s margin): the
  // side to move's before its move, the other's after its last one.
  EXPECT_EQ(ProfileTimesLeftAtPly(times, 0), (ProfileClockTimes{72030, 72030}));
  EXPECT_EQ(ProfileTimesLeftAtPly(times, 2), (ProfileClockTimes{72030 - 300, 72030 - 500}));
  EXPECT_EQ(ProfileTimesLeftAtPly(times, 3), (ProfileClockTimes{72030 - 500, 72030 - 500}));
  // A game black began: black moves at the even plies, each side's time on its face.
  EXPECT_EQ(ProfileTimesAtPly(times, 2, true), (ProfileClockTimes{500, 300}));
  EXPECT_EQ(ProfileTimesAtPly(times, 1, true), (ProfileClockTimes{1, 300}));
  EXPECT_EQ(ProfileTimesLeftAtPly(times, 2, true), (ProfileClockTimes{72030 - 500, 72030 - 300}));
}

}  // namespace
}  // namespace zh
