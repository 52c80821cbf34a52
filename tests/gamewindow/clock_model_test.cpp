/*
 * Checks the parts of the game clock that need no window: sizes, layout, colours and texts of the
 * digital face, hand angles and redraw rule of the bitmap face, and the state kept by ChessClock.
 * Times are in hundredths of a second, and -1 stands for time over. The face functions take plain
 * values and run through tables of cases, while the ChessClock tests use LoggingClock, whose log
 * shows which setters were reached and in what order. The last test works on the global current
 * clock, which must be unset when it starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/engine_views.h"
#include "gamewindow/clock_model.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// A clock that keeps what it is told, in order.
class LoggingClock final : public ChessClock {
 public:
  // An entry such as "WR 500" holds side, mode and time, so comparing the whole vector checks
  // values, number and order of calls at once.
  std::vector<std::string> log;
  void SetWhiteRemaining(int32_t t) override { Store("WR", kWhite, t, true); }
  void SetBlackRemaining(int32_t t) override { Store("BR", kBlack, t, true); }
  void SetWhiteElapsed(int32_t t) override { Store("WE", kWhite, t, false); }
  void SetBlackElapsed(int32_t t) override { Store("BE", kBlack, t, false); }
  void SetRunningSide(int32_t side) override {
    // The base must hold the side as well as the log, because RunningSide and CopyStateFrom read
    // it from there.
    StoreSide(side);
    log.push_back("S " + std::to_string(side));
  }
  PaneSize GetFittingSize(PaneSize wanted) const override { return wanted; }

 private:
  // The mode goes to the base together with the time; IsRemainingMode and CopyStateFrom depend on
  // it.
  void Store(const char* name, int side, int32_t t, bool remaining) {
    StoreTime(side, t, remaining);
    log.push_back(std::string(name) + " " + std::to_string(t));
  }
};

// 300 x 40 is too wide for its height and shrinks to 5.5 * 40 = 220. 120 x 120 is too high and
// drops to 120 / 3 = 40. 50 x 10 is raised to 100 wide, and 100 / 3 gives 33 in integers. The last
// row checks that the largest size comes back unchanged.
TEST(DigitalClock, FittingSizes) {
  struct Case {
    PaneSize wanted, fitted;
  };
  for (const Case& c : std::vector<Case>{{{1000, 300}, {420, 120}},
                                         {{300, 40}, {220, 40}},
                                         {{120, 120}, {120, 40}},
                                         {{50, 10}, {100, 33}},
                                         {{420, 120}, {420, 120}}})
    EXPECT_EQ(DigitalClockFittingSize(c.wanted), c.fitted)
        << c.wanted.width << "x" << c.wanted.height;
}

TEST(DigitalClock, LayoutKeepsPartsApartAndInside) {
  // 199 x 41 just misses both conditions for the squares; 100 x 42 meets the one on height alone,
  // which makes it the narrowest room for all four parts.
  for (PaneSize size : {PaneSize{420, 120}, PaneSize{220, 40}, PaneSize{120, 40}, PaneSize{199, 41},
                        PaneSize{100, 42}}) {
    const DigitalClockLayout l = LayOutDigitalClock(size);
    const PaneRect window{0, 0, size.width, size.height};
    std::vector<PaneRect> parts{l.whiteDigits, l.blackDigits};
    // Hidden squares take no room, so their rectangles are left out of the checks.
    if (l.squaresShown) parts.insert(parts.end(), {l.whiteSquare, l.blackSquare});
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_GT(parts[i].width, 0) << size.width << " part " << i;
      EXPECT_GE(parts[i].x, 0);
      EXPECT_LE(parts[i].Right(), window.Right()) << size.width << " part " << i;
      EXPECT_LE(parts[i].Bottom(), window.Bottom());
      // Starting at i + 1 takes each pair once and keeps a part from being compared with itself.
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(parts[i].Overlaps(parts[j])) << i << " " << j;
    }
    // White's digits left of Black's, both at one height.
    EXPECT_LT(l.whiteDigits.x, l.blackDigits.x);
    EXPECT_EQ(l.whiteDigits.y, l.blackDigits.y);
  }
  // The squares show from 200 wide or 42 high on.
  EXPECT_TRUE(LayOutDigitalClock({200, 40}).squaresShown);
  EXPECT_TRUE(LayOutDigitalClock({120, 42}).squaresShown);
  EXPECT_FALSE(LayOutDigitalClock({199, 41}).squaresShown);
  const DigitalClockLayout big = LayOutDigitalClock({420, 120});
  // Both squares stay 8 pixels from their edge: on the right 396 + 16 = 412, and 420 - 412 = 8.
  EXPECT_EQ(big.whiteSquare, (PaneRect{8, 53, 16, 16}));
  EXPECT_EQ(big.blackSquare, (PaneRect{396, 53, 16, 16}));
  // Wide room: the digits keep 12 : 5.
  EXPECT_EQ(big.whiteDigits.height, big.whiteDigits.width * 5 / 12);
  // Low room: the digits are at most 2.4 times as wide as high.
  const DigitalClockLayout low = LayOutDigitalClock({420, 40});
  // The cast cuts the fraction: a height of 33 would give 79.2 and so a width of 79.
  EXPECT_EQ(low.whiteDigits.width, static_cast<int>(2.4 * low.whiteDigits.height));
}

TEST(DigitalClock, ColoursAndTexts) {
  test::RecordingServices rec;
  rec.texts[kClockTimeOverText] = "Time over";
  // White's colour comes first, then Black's. The running side gets 14 and the other 11; an
  // unknown side such as 7 counts as nobody running.
  EXPECT_EQ(DigitalClockColours(ChessClock::kWhite), (std::array<int, 2>{14, 11}));
  EXPECT_EQ(DigitalClockColours(ChessClock::kBlack), (std::array<int, 2>{11, 14}));
  EXPECT_EQ(DigitalClockColours(ChessClock::kNoSide), (std::array<int, 2>{11, 11}));
  EXPECT_EQ(DigitalClockColours(7), (std::array<int, 2>{11, 11}));
  EXPECT_EQ(DigitalClockText(-1), "Time over");
  EXPECT_EQ(DigitalClockText(0), "Time over");
  // One hundredth left is not over yet, although the whole seconds already read zero.
  EXPECT_EQ(DigitalClockText(1), "0:00:00");
  // Counting up, the idle side's 0 is a time like any other; only -1 is over.
  EXPECT_EQ(DigitalClockText(0, false), "0:00:00");
  EXPECT_EQ(DigitalClockText(-1, false), "Time over");
  EXPECT_FALSE(ClockTimeIsOver(0, false));
  EXPECT_TRUE(ClockTimeIsOver(0, true));
  // This is 372345 hundredths; the last 45 are dropped, not rounded up to another second.
  EXPECT_EQ(DigitalClockText(((1 * 60 + 2) * 60 + 3) * 100 + 45), "1:02:03");
}

TEST(BitmapClock, HandAngles) {
  struct Case {
    int32_t time;
    bool remaining;
    HandAngles angles;
  };
  constexpr int32_t kMinute = 6000, kHour = 60 * kMinute;
  // Angles are degrees clockwise from 12, the hour hand first. Elapsed time is read directly: 3:30
  // gives 3.5 * 30 = 105 and 30 * 6 = 180. Remaining time is taken back from 12:00, so both hands
  // reach 12 as it runs out.
  for (const Case& c : std::vector<Case>{
           {3 * kHour + 30 * kMinute, false, {105, 180}},  // 3:30:00 elapsed
           {10 * kMinute, true, {355, 300}},               // 11:50 on the dial
           {0, false, {0, 0}},
           {12 * kHour, true, {0, 0}},
           {14 * kHour + 15 * kMinute, false, {68, 90}},  // hours modulo 12; 67.5 rounds up
           {45 * 100, false, {0, 5}},                     // 45 s: 4.5 degrees rounds up
           {2 * kHour, true, {300, 0}},                   // 10:00 on the dial
       })
    EXPECT_EQ(ClockHandAngles(c.time, c.remaining), c.angles) << c.time << " " << c.remaining;
}

TEST(BitmapClock, GeometryAndTips) {
  const BitmapClockGeometry g = BitmapClockLayout({380, 200}, 64);
  // The band is the lever height 64 plus 10, and it pushes the clock down: the device is 200 + 74
  // = 274 high and the hands turn about y = 74 + 96.
  EXPECT_EQ(g.leverBand, 74);
  EXPECT_EQ(g.whiteIndicator, (PanePoint{15, 89}));
  EXPECT_EQ(g.blackIndicator, (PanePoint{345, 89}));
  EXPECT_EQ(g.leftLeverX, 80);
  EXPECT_EQ(g.rightLeverX, 263);
  EXPECT_EQ(g.device, (PaneSize{380, 274}));
  // 380 / 7 is 54 in integers, so the long hand measures 60 and the short one 44.
  const int t = 380 / 7 + 6;
  EXPECT_EQ(g.hands[0].length, t - 16);
  EXPECT_EQ(g.hands[1].length, t);
  EXPECT_EQ(g.hands[0].angle, 45);
  EXPECT_EQ(g.hands[3].angle, 125);
  EXPECT_EQ(g.hands[2].centreX, 280);
  EXPECT_EQ(g.hands[2].centreY, 74 + 96);

  ClockHand hand = g.hands[1];
  const int cx = hand.centreX, cy = hand.centreY, len = hand.length;
  struct Tip {
    int angle, x, y;
  };
  // Screen y grows downwards, so angle 0 puts the tip at cy - len.
  for (const Tip& tip : std::vector<Tip>{
           {0, cx, cy - len}, {90, cx + len, cy}, {180, cx, cy + len}, {270, cx - len, cy}}) {
    hand.SetAngle(tip.angle);
    EXPECT_EQ(hand.tipX, tip.x) << tip.angle;
    EXPECT_EQ(hand.tipY, tip.y) << tip.angle;
  }
  // Setting the length alone leaves the tip where it was; SetAngle must follow. At 45 degrees 10 *
  // 0.707 = 7.07, stored as 7.
  hand.length = 10;
  hand.SetAngle(45);
  EXPECT_EQ(hand.tipX, cx + 7);
  EXPECT_EQ(hand.tipY, cy - 7);

  // The limit is the 380 x 274 device plus 20 each way. A narrower wish keeps that proportion: 200
  // * 294 / 400 = 147.
  EXPECT_EQ(BitmapClockFittingSize({380, 200}, 64, {1000, 1000}), (PaneSize{400, 294}));
  EXPECT_EQ(BitmapClockFittingSize({380, 200}, 64, {200, 1000}), (PaneSize{200, 147}));
}

// Measuring from the last drawn time lets small steps add up: with one update a second, the sixth
// one redraws. In the last row the times differ by only 101, yet leaving time over forces a
// redraw.
TEST(BitmapClock, RedrawRuleComparesWithTheTimeLastDrawn) {
  const DrawnClockTime up{true, 60000, false}, down{true, 60000, true};
  struct Case {
    DrawnClockTime last;
    int32_t time;
    bool remaining;
    bool redraw;
  };
  for (const Case& c : std::vector<Case>{
           {up, 60500, false, false},   // 5 s later, counting up
           {up, 60599, false, false},   // 5.99 s: no whole sixth second
           {up, 60600, false, true},    // 6 s
           {down, 59500, true, false},  // 5 s less, counting down
           {down, 59400, true, true},   // 6 s less
           {up, 60000, true, true},     // the mode changed
           {down, 60000, false, true},
           {{}, 60000, false, true},  // nothing drawn yet
           {down, -1, true, true},    // time over
           {down, 0, true, true},
           {{true, -1, true}, 100, true, true},  // back from time over
       })
    EXPECT_EQ(ClockTimeNeedsRedraw(c.last, c.time, c.remaining), c.redraw)
        << c.last.time << " -> " << c.time << " remaining " << c.remaining;
  EXPECT_EQ(ClockIndicatorColours(kIndicatorOver).fill, 12);
  EXPECT_EQ(ClockIndicatorColours(kIndicatorOver).border, 4);
  EXPECT_EQ(ClockIndicatorColours(kIndicatorIdle).fill, 11);
  EXPECT_EQ(ClockIndicatorColours(kIndicatorRunning).border, 6);
}

TEST(ChessClock, CopyStateCarriesModeTimesAndSide) {
  LoggingClock old, fresh;
  old.SetWhiteRemaining(500);
  old.SetBlackRemaining(-1);
  old.SetRunningSide(1);
  fresh.CopyStateFrom(old);
  // The copy runs through the virtual setters, so a derived clock sees every value: White's time,
  // Black's time, then the side.
  EXPECT_EQ(fresh.log, (std::vector<std::string>{"WR 500", "BR -1", "S 1"}));
  EXPECT_TRUE(fresh.IsRemainingMode());

  LoggingClock counting, next;
  counting.SetWhiteElapsed(700);
  counting.SetBlackElapsed(0);
  next.CopyStateFrom(counting);
  // No side was ever set on this clock, so the copy passes on kNoSide, logged as 3.
  EXPECT_EQ(next.log, (std::vector<std::string>{"WE 700", "BE 0", "S 3"}));
  EXPECT_FALSE(next.IsRemainingMode());
  EXPECT_EQ(next.RunningSide(), ChessClock::kNoSide);
}

TEST(ChessClock, GlobalsForwardToTheCurrentClockOrAnswerZero) {
  // A clock left current by another test would make the zero answers below fail.
  ASSERT_EQ(CurrentChessClock(), nullptr);
  EXPECT_EQ(SetClockWhiteRemaining(100), 0);
  EXPECT_EQ(SetClockBlackRemaining(100), 0);
  EXPECT_EQ(SetClockWhiteElapsed(100), 0);
  EXPECT_EQ(SetClockBlackElapsed(100), 0);
  EXPECT_EQ(SetClockRunningSide(0), 0);
  {
    // The inner block ends this clock's life before the checks that follow it.
    LoggingClock clock;
    SetCurrentChessClock(&clock);
    EXPECT_EQ(&ClockDisplay(), &clock);
    EXPECT_EQ(SetClockWhiteRemaining(100), 1);
    EXPECT_EQ(SetClockBlackElapsed(200), 1);
    EXPECT_EQ(SetClockRunningSide(1), 1);
    // The engine manager's view: countdowns are remaining times, count-ups elapsed.
    ClockDisplay().ShowCountdown(1, ClockView::kTimeOver);
    ClockDisplay().ShowCountUp(0, 301);
    ClockDisplay().MarkSide(ClockView::kNoClock);
    EXPECT_EQ(clock.log,
              (std::vector<std::string>{"WR 100", "BE 200", "S 1", "BR -1", "WE 301", "S 3"}));
  }
  // A clock that goes away stops being current.
  EXPECT_EQ(CurrentChessClock(), nullptr);
  // The engines' view must be cleared too, or they would go on calling a destroyed clock.
  EXPECT_EQ(CurrentEngineViews().clock, nullptr);
  EXPECT_EQ(SetClockRunningSide(0), 0);
}

}  // namespace
}  // namespace zh
