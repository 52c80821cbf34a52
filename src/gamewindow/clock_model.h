// The chess clock behind its two looks: both times, whether they are remaining or
// elapsed times, and the running side; the current clock that the engine manager's
// tick and the evaluation profile feed; and the geometry of the digital and the
// bitmap clock as plain numbers. Times are hundredths of a second; a remaining time of
// 0 or less and any negative time (the engine manager passes -1) mean that the time is
// over.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engines/engine_views.h"
#include "gamewindow/game_window_layout.h"

namespace zh {

class ChessClock : public ClockView {
 public:
  static constexpr int kWhite = 0, kBlack = 1, kNoSide = 3;

  ~ChessClock() override;

  virtual void SetWhiteRemaining(int32_t time) = 0;
  virtual void SetBlackRemaining(int32_t time) = 0;
  virtual void SetWhiteElapsed(int32_t time) = 0;
  virtual void SetBlackElapsed(int32_t time) = 0;
  // 0 White's clock runs, 1 Black's, any other value none.
  virtual void SetRunningSide(int32_t side) = 0;
  // The size the clock takes within the wanted size.
  virtual PaneSize GetFittingSize(PaneSize wanted) const = 0;

  // Takes over the times, their mode and the running side of the clock it replaces.
  void CopyStateFrom(const ChessClock& old);

  int32_t WhiteTime() const { return white_; }
  int32_t BlackTime() const { return black_; }
  bool IsRemainingMode() const { return remaining_; }
  int32_t RunningSide() const { return side_; }

  // ClockView: countdowns are remaining times, count-ups elapsed ones.
  void ShowCountdown(int clock, int32_t hundredths) override;
  void ShowCountUp(int clock, int32_t hundredths) override;
  void MarkSide(int side) override { SetRunningSide(side); }

 protected:
  // The setters of both kinds store through these.
  void StoreTime(int side, int32_t time, bool remaining);
  void StoreSide(int32_t side) { side_ = side; }

 private:
  int32_t white_ = 0;
  int32_t black_ = 0;
  bool remaining_ = false;
  int32_t side_ = kNoSide;
};

// The current clock, set by the panel that owns it; it is installed as the engine
// views' clock too. Null removes it.
void SetCurrentChessClock(ChessClock* clock);
ChessClock* CurrentChessClock();
// Forward to the current clock; without one they do nothing and answer 0, else 1.
int32_t SetClockWhiteRemaining(int32_t time);
int32_t SetClockBlackRemaining(int32_t time);
int32_t SetClockWhiteElapsed(int32_t time);
int32_t SetClockBlackElapsed(int32_t time);
int32_t SetClockRunningSide(int32_t side);

// --- The digital clock ---

// Colour names of its displays.
inline constexpr int kClockRunningColour = 14;  // yellow
inline constexpr int kClockWaitingColour = 11;  // light cyan
inline constexpr int kClockOverColour = 12;     // light red
inline constexpr int kClockTimeOverText = 153;

PaneSize DigitalClockFittingSize(PaneSize wanted);

struct DigitalClockLayout {
  bool squaresShown = false;
  PaneRect whiteDigits, blackDigits;
  PaneRect whiteSquare, blackSquare;  // empty while hidden
};
DigitalClockLayout LayOutDigitalClock(PaneSize size);

// The colours of White's and Black's digits for a running side.
std::array<int, 2> DigitalClockColours(int32_t side);
// Whether a time is over: a remaining time at 0 or below, an elapsed time only below 0
// (the side not to move in an untimed game shows 0 elapsed, which is no time over).
constexpr bool ClockTimeIsOver(int32_t time, bool remaining) {
  return remaining ? time <= 0 : time < 0;
}
// The text of a time: text 153 when it is over, else its clock form.
std::string DigitalClockText(int32_t time, bool remaining = true);

// --- The bitmap clock ---

struct ClockHand {
  int16_t centreX = 0, centreY = 0;
  int16_t tipX = 0, tipY = 0;
  int16_t length = 0, width = 0;
  int16_t angle = 0;  // degrees, clockwise from twelve o'clock
  // Recomputes the tip from the centre, the length and the angle.
  void Update();
  void SetAngle(int angle);
};

struct BitmapClockGeometry {
  int leverBand = 0;  // the face is drawn at (0, leverBand)
  PanePoint whiteIndicator, blackIndicator;
  int leftLeverX = 0, rightLeverX = 0;
  // The hands: White's hour and minute hand, then Black's.
  std::array<ClockHand, 4> hands{};
  PaneSize device;
};
// From the face's size, the lever height (of lever 1) .
BitmapClockGeometry BitmapClockLayout(PaneSize face, int leverHeight);
// The natural size (face + 20 each way, below the lever band), scaled down to `wanted`'s
// width when wider.
PaneSize BitmapClockFittingSize(PaneSize face, int leverHeight, PaneSize wanted);

struct HandAngles {
  int hour = 0;
  int minute = 0;
  bool operator==(const HandAngles&) const = default;
};
// A remaining time shows as 12:00 minus it on the dial, an elapsed time as itself.
HandAngles ClockHandAngles(int32_t time, bool remaining);

// Indicator states of the bitmap clock.
inline constexpr int kIndicatorOver = -1, kIndicatorIdle = 0, kIndicatorRunning = 1;
struct IndicatorColours {
  int fill = 0;
  int border = 0;
};
IndicatorColours ClockIndicatorColours(int state);

// What a bitmap clock side last drew.
struct DrawnClockTime {
  bool drawn = false;
  int32_t time = 0;
  bool remaining = false;
};
// A time redraws its dial unless it is positive, in the drawn mode, and within 5
// whole seconds of the time last drawn (in either direction).
bool ClockTimeNeedsRedraw(const DrawnClockTime& last, int32_t time, bool remaining);

}  // namespace zh
