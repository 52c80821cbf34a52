/*
 * Checks the digital and the bitmap chess clock through the interface they share: times set as
 * remaining or elapsed, the running side, copying state from one kind to the other, and mouse
 * clicks. The fixture installs a bitmap manager and the time-over text before a test makes its
 * clocks with Make. Results are read partly from the clocks' own values, such as hand angles and
 * indicator states, and partly from the pixels of a grab. Side 0 is White, side 1 is Black, and
 * the tests use 3 for no running side. A remaining time of -1 stands for time over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "widgets/bitmap_manager.h"
#include "widgets/frames.h"
#include "board_ui/board_ui_support.h"
#include "engines/engine_views.h"
#include "engines/time_control.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/clock_window.h"
#include "support/recording_services.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// Times are in hundredths of a second: 6000 is one minute, and 100 one second.
constexpr int32_t kMinute = 6000, kHour = 60 * kMinute;

class MessageLine final : public GameWindowView {
 public:
  std::vector<std::string> lines;
  void ShowMessageLine(const std::string& text) override { lines.push_back(text); }
};

// Whether a grabbed pixel has a numbered colour.
bool Is(QRgb pixel, int colour) {
  // Only red, green and blue are compared; the mask drops the alpha byte.
  return (pixel & 0xFFFFFFu) == (NamedQColor(colour).rgb() & 0xFFFFFFu);
}

QColor TextColour(Digits& digits) {
  return digits.TextWindow().palette().color(QPalette::WindowText);
}

struct ClockWindowTest : ::testing::Test {
  RecordingServices services;
  QWidget parent;
  BitmapManager bitmaps{256, ZH_OUTPUT_DIR};

  ClockWindowTest() {
    LoadBundle();
    services.texts[kClockTimeOverText] = "Time over";
    // The manager is reached through a global pointer, so it is set before a test creates a clock.
    SetTheBitmapManager(&bitmaps);
    parent.resize(600, 400);
  }
  // This body runs before the members are destroyed, so the global pointer is cleared before
  // bitmaps goes.
  ~ClockWindowTest() override { SetTheBitmapManager(nullptr); }

  // The clock is a child of parent, which deletes it, so a test can make several and keep the
  // references.
  template <class Clock>
  Clock& Make(QSize size) {
    auto* clock = new Clock(&parent);
    clock->resize(size);
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    return *clock;
  }
};

TEST_F(ClockWindowTest, DigitalTimeOverAndTheRunningSidesColours) {
  auto& clock = Make<DigitalChessClockWindow>(QSize(420, 120));
  clock.SetWhiteRemaining(-1);
  clock.SetBlackRemaining(5 * kMinute);
  EXPECT_EQ(clock.WhiteDigits().TextWindow().Text(), "Time over");
  EXPECT_EQ(TextColour(clock.WhiteDigits()), NamedQColor(12));
  EXPECT_EQ(clock.BlackDigits().TextWindow().Text(), "0:05:00");

  struct Case {
    int side, white, black;
  };
  // White gets time again first; otherwise its digits would keep the time-over colour 12 in the
  // table that follows.
  clock.SetWhiteRemaining(3 * kMinute);
  // The running side shows colour 14 and the other 11; with side 3 both show 11.
  for (const Case& c : {Case{0, 14, 11}, Case{1, 11, 14}, Case{3, 11, 11}}) {
    clock.SetRunningSide(c.side);
    EXPECT_EQ(TextColour(clock.WhiteDigits()), NamedQColor(c.white)) << c.side;
    EXPECT_EQ(TextColour(clock.BlackDigits()), NamedQColor(c.black)) << c.side;
  }
  // A time that is over stays light red whichever side runs, also through a resize.
  clock.SetBlackRemaining(-1);
  clock.SetRunningSide(1);
  EXPECT_EQ(TextColour(clock.BlackDigits()), NamedQColor(12));
  clock.resize(300, 60);
  EXPECT_EQ(TextColour(clock.BlackDigits()), NamedQColor(12));
  EXPECT_EQ(TextColour(clock.WhiteDigits()), NamedQColor(11));
}

TEST_F(ClockWindowTest, DigitalGrabShowsBothDigitFieldsAndTheSquares) {
  auto& clock = Make<DigitalChessClockWindow>(QSize(420, 120));
  // 12 minutes are 72000 and 34 seconds 3400, so White shows 12:34.
  clock.SetWhiteElapsed(12 * kMinute + 34 * 100);
  clock.SetBlackElapsed(kHour);
  clock.SetRunningSide(0);
  const QImage grab = Grab(clock, "digital_clock");
  // The layout is computed for the clock's own size, so its rectangles match the grabbed picture.
  const DigitalClockLayout layout = LayOutDigitalClock({420, 120});
  // Counts the pixels in a rectangle that have exactly the given colour; blended edge pixels do
  // not count.
  auto inkIn = [&](const PaneRect& r, const QColor& ink) {
    int n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
      for (int x = r.x; x < r.Right(); ++x)
        n += (grab.pixel(x, y) & 0xFFFFFFu) == (ink.rgb() & 0xFFFFFFu);
    return n;
  };
  EXPECT_GT(inkIn(layout.whiteDigits, NamedQColor(14)), 20);
  EXPECT_GT(inkIn(layout.blackDigits, NamedQColor(11)), 20);
  EXPECT_EQ(inkIn(layout.blackDigits, NamedQColor(14)), 0);
  EXPECT_TRUE(Is(grab.pixel(layout.whiteSquare.x + 8, layout.whiteSquare.y + 8), 15));
  EXPECT_TRUE(Is(grab.pixel(layout.blackSquare.x + 8, layout.blackSquare.y + 8), 0));
  // A narrow clock hides the squares.
  clock.resize(150, 40);
  EXPECT_FALSE(clock.WhiteSquare().isVisibleTo(&clock));
  EXPECT_EQ(clock.GetFittingSize({1000, 300}), (PaneSize{420, 120}));
}

TEST_F(ClockWindowTest, BitmapHandsIndicatorsAndTimeOver) {
  auto& clock = Make<BMPChessClockWindow>(QSize(400, 474));
  EXPECT_EQ(clock.Geometry().device, (PaneSize{380, 40 + 200}));  // levers 30 high, face 200
  // The fitting size is 20 larger than the 380 x 240 device in both directions.
  EXPECT_EQ(clock.GetFittingSize({1000, 1000}), (PaneSize{400, 260}));
  clock.SetWhiteElapsed(3 * kHour + 30 * kMinute);
  // The hour hand turns 30 degrees an hour, so 3.5 hours give 105; the minute hand turns 6 degrees
  // a minute, so 30 minutes give 180.
  EXPECT_EQ(clock.Hand(0).angle, 105);
  EXPECT_EQ(clock.Hand(1).angle, 180);
  clock.SetBlackRemaining(10 * kMinute);
  // Remaining time is shown as time before twelve. Ten minutes left read 11:50: the minute hand
  // stands at 50 × 6 = 300, the hour hand at 330 + 25 = 355.
  EXPECT_EQ(clock.Hand(2).angle, 355);
  EXPECT_EQ(clock.Hand(3).angle, 300);
  // No running side has been set yet; Black, whose time was set last, is marked as running.
  EXPECT_EQ(clock.Indicator(1), kIndicatorRunning);
  EXPECT_EQ(clock.Indicator(0), kIndicatorIdle);

  clock.SetWhiteRemaining(-1);
  EXPECT_EQ(clock.Indicator(0), kIndicatorOver);
  const PanePoint at = clock.Geometry().whiteIndicator;
  // Two pixels are sampled: the indicator's corner has colour 4, and the point 3 pixels further in
  // has the time-over colour 12.
  EXPECT_TRUE(Is(clock.Device().pixel(at.x + 3, at.y + 3), 12));
  EXPECT_TRUE(Is(clock.Device().pixel(at.x, at.y), 4));

  clock.SetRunningSide(0);
  // White's time is still -1, but on this clock naming White as the running side replaces its
  // time-over mark.
  EXPECT_EQ(clock.Indicator(0), kIndicatorRunning);
  EXPECT_EQ(clock.Indicator(1), kIndicatorIdle);
  const PanePoint black = clock.Geometry().blackIndicator;
  EXPECT_TRUE(Is(clock.Device().pixel(black.x + 3, black.y + 3), 11));
}

TEST_F(ClockWindowTest, BitmapDialsIgnoreSmallStepsEitherWay) {
  auto& clock = Make<BMPChessClockWindow>(QSize(400, 474));
  for (bool remaining : {true, false}) {
    clock.SetRunningSide(3);
    // Both modes move the clock on by one second a tick: remaining time falls, elapsed time rises.
    const int step = remaining ? -100 : 100;
    int32_t t = 30 * kMinute;
    remaining ? clock.SetWhiteRemaining(t) : clock.SetWhiteElapsed(t);
    // The count is taken after the starting time is set, so that draw is not among those counted
    // below.
    const int before = clock.DialDraws();
    const int16_t minute = clock.Hand(1).angle;
    // One-second ticks: the sixth second after the last drawn time redraws.
    std::vector<int> drawnAt;
    for (int tick = 1; tick <= 13; ++tick) {
      t += step;
      remaining ? clock.SetWhiteRemaining(t) : clock.SetWhiteElapsed(t);
      // The count of draws is ahead of the ticks noted so far exactly when this tick redrew the
      // dial.
      if (clock.DialDraws() != before + static_cast<int>(drawnAt.size())) drawnAt.push_back(tick);
    }
    // A difference of 500 does not redraw and 600 does. The next difference is measured from tick
    // 6, so tick 12 follows and tick 13 draws nothing.
    EXPECT_EQ(drawnAt, (std::vector<int>{6, 12})) << remaining;
    // Twelve seconds turn the minute hand by 1.2 degrees, enough to change a whole-degree angle.
    EXPECT_NE(clock.Hand(1).angle, minute);
    // The latest time is kept for a clock that replaces this one.
    EXPECT_EQ(clock.WhiteTime(), t);
  }
}

TEST_F(ClockWindowTest, CopyStateBetweenKinds) {
  auto& digital = Make<DigitalChessClockWindow>(QSize(300, 60));
  digital.SetWhiteRemaining(4 * kMinute);
  digital.SetBlackRemaining(-1);
  digital.SetRunningSide(0);
  auto& bitmap = Make<BMPChessClockWindow>(QSize(400, 474));
  bitmap.CopyStateFrom(digital);
  EXPECT_TRUE(bitmap.IsRemainingMode());
  EXPECT_EQ(bitmap.WhiteTime(), 4 * kMinute);
  EXPECT_EQ(bitmap.BlackTime(), -1);
  EXPECT_EQ(bitmap.RunningSide(), 0);
  EXPECT_EQ(bitmap.Hand(1).angle, 336);  // 11:56 on the dial

  // Setting elapsed times turns the bitmap clock from remaining to elapsed mode, which the copy
  // below has to carry over. 90 × 100 is a minute and a half.
  bitmap.SetWhiteElapsed(90 * 100);
  bitmap.SetBlackElapsed(0);
  bitmap.SetRunningSide(1);
  auto& again = Make<DigitalChessClockWindow>(QSize(300, 60));
  again.CopyStateFrom(bitmap);
  EXPECT_FALSE(again.IsRemainingMode());
  EXPECT_EQ(again.WhiteDigits().TextWindow().Text(), "0:01:30");
  // An elapsed 0 is no time over: it shows as a time, in the running side's colour.
  EXPECT_EQ(again.BlackDigits().TextWindow().Text(), "0:00:00");
  EXPECT_EQ(TextColour(again.BlackDigits()), NamedQColor(14));
  EXPECT_EQ(again.RunningSide(), 1);

  // The current clock is fed by the globals and the engine manager's view.
  SetCurrentChessClock(&again);
  // The global setters return 1 when a current clock took the value and 0 when there is none, as
  // the last line of this test shows.
  EXPECT_EQ(SetClockBlackRemaining(2 * kMinute), 1);
  ClockDisplay().ShowCountdown(0, 75 * 100);
  EXPECT_EQ(again.BlackDigits().TextWindow().Text(), "0:02:00");
  EXPECT_EQ(again.WhiteDigits().TextWindow().Text(), "0:01:15");
  EXPECT_TRUE(again.IsRemainingMode());
  // Deleting the current clock clears the global pointer. Qt also removes the widget from its
  // parent, so it is not deleted twice.
  delete &again;
  EXPECT_EQ(CurrentChessClock(), nullptr);
  EXPECT_EQ(SetClockRunningSide(0), 0);
}

TEST_F(ClockWindowTest, LeftClicksShiftTheTimeTableAndRightClicksOpenTheDialog) {
  MessageLine line;
  ScopedEngineViews views({nullptr, nullptr, nullptr, &line, nullptr});
  TimeControl table;
  // The starting budget of one entry; both passes of the loop compare against it.
  const int32_t budget = table.BudgetAt(4);
  for (bool bitmap : {false, true}) {
    // The two pointer types have no common type of their own, so one is cast to the base class for
    // the conditional to compile.
    ChessClockWindow* clock =
        bitmap ? static_cast<ChessClockWindow*>(&Make<BMPChessClockWindow>(QSize(400, 474)))
               : &Make<DigitalChessClockWindow>(QSize(420, 120));
    clock->timeTable = [&] { return &table; };
    int dialogs = 0;
    clock->rightClick = [&] { ++dialogs; };
    line.lines.clear();
    // The digital clock's margin, outside its digit fields.
    QTest::mouseClick(clock, Qt::LeftButton, {}, QPoint(clock->width() / 2, 1));
    // A click near the top adds 3000, which is 30 seconds; one near the bottom takes as much away.
    EXPECT_EQ(table.BudgetAt(4), budget + 3000);
    QTest::mouseClick(clock, Qt::LeftButton, {}, QPoint(clock->width() / 2, clock->height() - 2));
    QTest::mouseClick(clock, Qt::LeftButton, {}, QPoint(clock->width() / 2, clock->height() - 2));
    // One click up and two down leave the entry 3000 below its start.
    EXPECT_EQ(table.BudgetAt(4), budget - 3000);
    EXPECT_EQ(line.lines, (std::vector<std::string>{"+", "-", "-"}));
    // Puts the missing 3000 back, so the second kind of clock starts from the same budget.
    table.AddToAllBudgets(3000);
    QTest::mouseClick(clock, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialogs, 1);
    if (!bitmap) {
      // The digit fields pass their right button on too.
      auto* digits = static_cast<DigitalChessClockWindow*>(clock);
      QTest::mouseClick(&digits->WhiteDigits().TextWindow(), Qt::RightButton, {}, QPoint(5, 5));
      EXPECT_EQ(dialogs, 2);
    }
  }
}

TEST_F(ClockWindowTest, BitmapGrabShowsTheHands) {
  auto& clock = Make<BMPChessClockWindow>(QSize(384, 236));
  clock.SetWhiteElapsed(3 * kHour);  // minute hand straight up, hour hand at 90 degrees
  const QImage grab = Grab(clock, "bitmap_clock");
  ASSERT_EQ(grab.size(), QSize(384, 236));  // within 8 pixels of the device: not stretched
  const ClockHand& minute = clock.Hand(1);
  EXPECT_EQ(minute.angle, 0);
  // The centre dot is black; along the minute hand the grey halves show.
  EXPECT_TRUE(Is(grab.pixel(minute.centreX, minute.centreY), 0));
  int grey = 0;
  // Four pixels are left out at each end, which keeps the hand's tip and the centre dot out of the
  // count.
  for (int y = minute.tipY + 4; y < minute.centreY - 4; ++y)
    for (int dx = -3; dx <= 3; ++dx) {
      const QRgb c = grab.pixel(minute.centreX + dx, y);
      grey += Is(c, 7) || Is(c, 8);
    }
  EXPECT_GT(grey, 20);
  // The hour hand points right: grey to the right of the centre, none above its tip.
  const ClockHand& hour = clock.Hand(0);
  EXPECT_EQ(hour.angle, 90);
  int right = 0;
  for (int x = hour.centreX + 4; x < hour.tipX - 2; ++x) {
    // The row lies 2 pixels above the hand's axis; black counts here as well as the two greys.
    const QRgb c = grab.pixel(x, hour.centreY - 2);
    right += Is(c, 7) || Is(c, 8) || Is(c, 0);
  }
  EXPECT_GT(right, 5);
}

}  // namespace
}  // namespace zh::test
