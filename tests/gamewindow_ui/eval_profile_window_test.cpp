/*
 * Drives a real EvalProfileWindow inside a shown parent and checks what it stores, paints, passes
 * to the chess clock and offers in its menu. Scores go in through StoreScore or SetItem, while
 * move times are fetched from the fixture's TimeControl through the timeTable callback. Drawing is
 * delayed, so the tests change data, advance the fake timers by 800 and then look at pixels, the
 * redraw count or the clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "shell/message_ids.h"
#include "widgets/frames.h"
#include "board_ui/board_ui_support.h"
#include "engines/engine_views.h"
#include "engines/time_control.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Compares red, green and blue alone: the mask drops the alpha byte, so it cannot spoil a match.
bool IsProfileColour(QRgb pixel, int colour) {
  return (pixel & 0xFFFFFFu) == (NamedQColor(colour).rgb() & 0xFFFFFFu);
}

// The value is narrowed to 16 bits, so arguments have to stay within -32768 to 32767; the largest
// used here is 5000.
EvalValue Cp(int v) {
  return EvalValue{kEvalCentipawns, static_cast<int16_t>(v), 0};
}

// The member order matters: timers is built on services.ticks, and as members die in reverse
// order, parent deletes its child profile while timers and services still exist.
struct ProfileWindowTest : ::testing::Test {
  RecordingServices services;
  FakeTimers timers{services.ticks};
  QWidget parent;
  EvalProfileWindow* profile = nullptr;
  TimeControl times;

  ProfileWindowTest() {
    LoadBundle();
    profile = new EvalProfileWindow(&parent);
    profile->timeTable = [this] { return &times; };
    profile->resize(400, 100);
    parent.resize(420, 120);
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
};

TEST_F(ProfileWindowTest, IsTheEngineViewsProfileWhileItLives) {
  EXPECT_EQ(EvalProfile(), profile);
  EXPECT_EQ(EvalProfileWindow::Current(), profile);
  EXPECT_TRUE(EvalProfile()->StoreScore(3, Cp(50), 6));
  EXPECT_EQ(profile->Model().History().GetItem(3).value, 50);
  // Deleting the child by hand also takes it out of parent's list of children, so parent does not
  // delete it again.
  delete profile;
  EXPECT_EQ(EvalProfile(), nullptr);
  EXPECT_EQ(EvalProfileWindow::Current(), nullptr);
}

TEST_F(ProfileWindowTest, BarsAndTimeLinesStandWhereComputed) {
  profile->SetPlyCount(20);
  profile->SetEngineSide(0);
  for (int p = 0; p < 20; ++p) times.RecordMoveTime(200 + 50 * p, p);
  profile->SetItem(4, Cp(300), 8);   // good for the engine's opponent (engine White): green
  profile->SetItem(5, Cp(-300), 8);  // light red
  profile->SetItem(6, Cp(5000), 8);  // clipped: yellow
  profile->Refresh();
  timers.Advance(800);
  const QImage grab = Grab(*profile, "eval_profile");
  const ProfileGeometry& g = profile->Picture().geometry;
  const int x4 = ProfileBarX(g, 4), x5 = ProfileBarX(g, 5), x6 = ProfileBarX(g, 6);
  // x + 1 steps inside a bar from its left edge. Positive scores are sampled above the middle
  // line, the negative one below it.
  EXPECT_TRUE(IsProfileColour(grab.pixel(x4 + 1, g.middleY - 3), 2));
  EXPECT_TRUE(IsProfileColour(grab.pixel(x5 + 1, g.middleY + 4), 12));
  EXPECT_TRUE(IsProfileColour(grab.pixel(x6 + 1, g.middleY - 3), 14));
  // The clipped bar reaches half the usable height.
  EXPECT_TRUE(IsProfileColour(grab.pixel(x6 + 1, g.middleY - g.usableHeight / 2 + 1), 14));
  // Nothing of a bar left of ply 4's x.
  EXPECT_FALSE(IsProfileColour(grab.pixel(x4 - 1, g.middleY - 3), 2));
  // The time lines: light blue for White, black for Black, above the middle line.
  int blue = 0, black = 0;
  // The scan starts at column 7, right of the axis in column 6, and ends before the middle line,
  // so neither of them adds to the counts.
  for (int y = 2; y < g.middleY - 1; ++y)
    for (int x = 7; x < grab.width(); ++x) {
      blue += IsProfileColour(grab.pixel(x, y), 9);
      black += IsProfileColour(grab.pixel(x, y), 0);
    }
  EXPECT_GT(blue, 20);
  EXPECT_GT(black, 20);
  // The axis.
  EXPECT_TRUE(IsProfileColour(grab.pixel(6, g.middleY + 10), 0));

  // Times off: no light blue but the marker's few pixels.
  profile->RunMenuCommand(EvalProfileWindow::kShowTimes);
  // No timer is advanced after the menu command, so the picture without times has to be there at
  // once.
  const QImage plain = Grab(*profile, "eval_profile_no_times");
  int plainBlue = 0;
  // Starts at row 8 instead of 2 to pass over the marker.
  for (int y = 8; y < g.middleY - 1; ++y)
    for (int x = 7; x < plain.width(); ++x) plainBlue += IsProfileColour(plain.pixel(x, y), 9);
  EXPECT_EQ(plainBlue, 0);
}

TEST_F(ProfileWindowTest, ChangesWithinTheDelayRedrawOnce) {
  const int start = profile->RedrawCount();
  profile->SetItem(2, Cp(30), 5);
  profile->Refresh();
  timers.Advance(300);
  profile->SelectPly(2, false);
  timers.Advance(300);
  profile->Redraw();
  // The requests came at 0, 300 and 600, and each restarts the delay: the redraw is due at 600 +
  // 800 = 1400, not at 800. This step stops at 1399.
  timers.Advance(799);
  EXPECT_EQ(profile->RedrawCount(), start);
  timers.Advance(1);
  EXPECT_EQ(profile->RedrawCount(), start + 1);
  timers.Advance(5000);
  EXPECT_EQ(profile->RedrawCount(), start + 1);
  // A hidden profile starts nothing and draws nothing.
  profile->hide();
  profile->Refresh();
  timers.Advance(800);
  profile->RedrawNow();
  EXPECT_EQ(profile->RedrawCount(), start + 1);
}

TEST_F(ProfileWindowTest, AChosenPlyShowsItsElapsedTimesOnce) {
  DigitalChessClockWindow clock(nullptr);
  SetCurrentChessClock(&clock);
  times.RecordMoveTime(300, 0);
  times.RecordMoveTime(500, 1);
  times.RecordMoveTime(200, 2);
  // The clocks get the sums of the plies before the chosen one. Before ply 2 these are 300 and
  // 500; before ply 3, plies 0 and 2 add up to 300 + 200 = 500.
  profile->SelectPly(2, true);
  timers.Advance(800);
  EXPECT_FALSE(clock.IsRemainingMode());
  EXPECT_EQ(clock.WhiteTime(), 300);
  EXPECT_EQ(clock.BlackTime(), 500);
  profile->SelectPly(3, true);
  timers.Advance(800);
  EXPECT_EQ(clock.WhiteTime(), 500);  // the used times swap sides by the ply's parity
  EXPECT_EQ(clock.BlackTime(), 500);
  profile->SelectPly(1, true);
  timers.Advance(800);
  EXPECT_EQ(clock.WhiteTime(), 300);
  // Black has not moved before ply 1; the clock is expected to hold 1 then, not 0.
  EXPECT_EQ(clock.BlackTime(), 1);
  // Without the flag the clocks are left alone.
  clock.SetWhiteRemaining(9000);
  profile->SelectPly(2, false);
  timers.Advance(800);
  EXPECT_EQ(clock.WhiteTime(), 9000);
  // The clock is a local object, so it must be unregistered before it goes out of scope.
  SetCurrentChessClock(nullptr);
}

TEST_F(ProfileWindowTest, ClicksGoToThePlyUnderThePointer) {
  profile->SetPlyCount(30);
  std::vector<int> went;
  profile->gotoPly = [&](int ply) { went.push_back(ply); };
  // The size and ply count have to match the fixture's resize and SetPlyCount above, or the
  // computed x would belong to another ply.
  const ProfileGeometry g = ProfileLayout({400, 100}, ProfileShownRange(30, false, 0));
  QTest::mouseClick(profile, Qt::LeftButton, {}, QPoint(ProfilePlyX(g, 17), 50));
  QTest::mouseClick(profile, Qt::LeftButton, {}, QPoint(3, 50));  // left of the axis
  profile->SetClicksEnabled(false);
  QTest::mouseClick(profile, Qt::LeftButton, {}, QPoint(ProfilePlyX(g, 5), 50));
  EXPECT_EQ(went, (std::vector<int>{17}));
}

TEST_F(ProfileWindowTest, MenuTogglesAndHides) {
  services.texts[581] = "Evaluations";
  services.texts[msg::M_PROFILE_TIMES] = "Time";  // not 153, "Time over"
  services.texts[2] = "Close";
  std::unique_ptr<QMenu> menu = profile->MakeMenu();
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), "Evaluations");
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_EQ(actions[1]->text(), "Time");
  EXPECT_EQ(actions[2]->text(), "Zoom");
  EXPECT_FALSE(actions[2]->isChecked());
  EXPECT_TRUE(actions[3]->isSeparator());
  int hidden = 0;
  // Set after the menu was made: the action has to look the callback up when it is triggered.
  profile->hideProfile = [&] { ++hidden; };
  actions[2]->trigger();
  EXPECT_TRUE(profile->Model().zoom);
  actions[4]->trigger();
  EXPECT_EQ(hidden, 1);
  actions[0]->trigger();
  actions[1]->trigger();  // both off: evaluations come back
  EXPECT_TRUE(profile->Model().showEvaluations);
  EXPECT_FALSE(profile->Model().showTimes);
}

}  // namespace
}  // namespace zh::test
