/*
 * Routes clock times to whichever clock is current and works out how the digital and bitmap clocks
 * look. The free SetClock functions go through one pointer to the virtual setters of the current
 * clock, which store their values through StoreTime and StoreSide. The layout, colour, text and
 * hand functions below hold no state and take all they need as arguments.
 */
#include "gamewindow/clock_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/services.h"
#include "core/toolbox/packed_time.h"

namespace zh {
namespace {

// Not owned: the clock's destructor clears it, and SetCurrentChessClock keeps it equal to the
// engine views' clock.
ChessClock* gCurrentClock = nullptr;

}  // namespace

ChessClock::~ChessClock() {
  // Clears both pointers before the object is gone. A clock already replaced as the current one
  // leaves its successor installed.
  if (gCurrentClock == this) SetCurrentChessClock(nullptr);
}

void ChessClock::CopyStateFrom(const ChessClock& old) {
  // Read before any setter runs, so the values hold even if `old` is this clock.
  const int32_t white = old.white_, black = old.black_, side = old.side_;
  if (old.remaining_) {
    // The virtual setters are used rather than the fields, so that the new clock can react to the
    // times as to any others.
    SetWhiteRemaining(white);
    SetBlackRemaining(black);
  } else {
    SetWhiteElapsed(white);
    SetBlackElapsed(black);
  }
  SetRunningSide(side);
}

void ChessClock::ShowCountdown(int clock, int32_t hundredths) {
  clock == 0 ? SetWhiteRemaining(hundredths) : SetBlackRemaining(hundredths);
}

void ChessClock::ShowCountUp(int clock, int32_t hundredths) {
  clock == 0 ? SetWhiteElapsed(hundredths) : SetBlackElapsed(hundredths);
}

void ChessClock::StoreTime(int side, int32_t time, bool remaining) {
  (side == kWhite ? white_ : black_) = time;
  // Both sides share one mode: storing an elapsed time for White also makes Black's stored time
  // count as elapsed.
  remaining_ = remaining;
}

void SetCurrentChessClock(ChessClock* clock) {
  gCurrentClock = clock;
  CurrentEngineViews().clock = clock;
}

ChessClock* CurrentChessClock() {
  return gCurrentClock;
}

namespace {

template <class F>
int32_t Forward(F f) {
  // With no clock installed the time is dropped, not kept for a later clock.
  if (gCurrentClock == nullptr) return 0;
  f(*gCurrentClock);
  return 1;
}

}  // namespace

int32_t SetClockWhiteRemaining(int32_t time) {
  return Forward([=](ChessClock& c) { c.SetWhiteRemaining(time); });
}
int32_t SetClockBlackRemaining(int32_t time) {
  return Forward([=](ChessClock& c) { c.SetBlackRemaining(time); });
}
int32_t SetClockWhiteElapsed(int32_t time) {
  return Forward([=](ChessClock& c) { c.SetWhiteElapsed(time); });
}
int32_t SetClockBlackElapsed(int32_t time) {
  return Forward([=](ChessClock& c) { c.SetBlackElapsed(time); });
}
int32_t SetClockRunningSide(int32_t side) {
  return Forward([=](ChessClock& c) { c.SetRunningSide(side); });
}

// --- The digital clock ---

PaneSize DigitalClockFittingSize(PaneSize wanted) {
  int w = std::clamp(wanted.width, 100, 420);
  int h = std::clamp(wanted.height, 40, 120);
  // After the clamps the shape is limited to between 3 and 5.5 times as wide as high. A wish of
  // 420 × 40 becomes 220 × 40; 100 × 120 becomes 100 × 33, so the height can end below its clamp
  // of 40.
  if (w > 5.5 * h) w = static_cast<int>(5.5 * h);
  if (h > w / 3) h = w / 3;
  return {w, h};
}

DigitalClockLayout LayOutDigitalClock(PaneSize size) {
  const int W = size.width, H = size.height;
  DigitalClockLayout out;
  int b = std::min(std::max(W / 25, 10), H / 2);
  const int v = H / 18;
  const int m = H / 36;
  int d = 2;
  // Only a clock both narrower than 200 and lower than 42 hides the squares; its digits then gain
  // their room.
  out.squaresShown = W >= 200 || 3 * H >= 125;
  if (out.squaresShown)
    d = W / 50;
  else
    b = 0;
  const int f = W - 2 * b - 2 * d - 2 * m;
  int g = (f - 2 * d) / 2;
  int k = H - 2 * v;
  // Keeps each display at 2.4 to 1 by shrinking the longer dimension. At 300 × 90, g = 124 and k =
  // 80, so k drops to 124 × 5 / 12 = 51; White's digits then start at x = 20 and Black's at 156,
  // mirrored about the middle.
  if (g > 2.4 * k)
    g = static_cast<int>(2.4 * k);
  else if (k > g * 5 / 12)
    k = g * 5 / 12;
  const int c = (f - 2 * (d + g)) / 2;
  const int y = (H - k) / 2;
  out.whiteDigits = {c + m + d + b, y, g, k};
  out.blackDigits = {W - c - g - m - d - b, y, g, k};
  if (out.squaresShown) {
    const int sy = (H - b) / 2 + 1;
    out.whiteSquare = {d, sy, b, b};
    out.blackSquare = {W - d - b, sy, b, b};
  }
  return out;
}

std::array<int, 2> DigitalClockColours(int32_t side) {
  if (side == ChessClock::kWhite) return {kClockRunningColour, kClockWaitingColour};
  if (side == ChessClock::kBlack) return {kClockWaitingColour, kClockRunningColour};
  return {kClockWaitingColour, kClockWaitingColour};
}

std::string DigitalClockText(int32_t time, bool remaining) {
  if (ClockTimeIsOver(time, remaining)) return GetMessageText(kClockTimeOverText);
  PackedTime packed;
  packed.FromCentiseconds(std::max<int32_t>(time, 0));
  return packed.ToText(false);
}

// --- The bitmap clock ---

void ClockHand::Update() {
  const double a = angle * std::numbers::pi / 180.0;
  // Screen y grows downwards, so the cosine is subtracted: angle 0 points up, and 90 puts the tip
  // `length` to the right of the centre.
  tipX = static_cast<int16_t>(std::lround(centreX + length * std::sin(a)));
  tipY = static_cast<int16_t>(std::lround(centreY - length * std::cos(a)));
}

void ClockHand::SetAngle(int degrees) {
  angle = static_cast<int16_t>(degrees);
  Update();
}

namespace {

ClockHand MakeHand(int cx, int cy, int length, int width, int angle) {
  ClockHand hand;
  hand.centreX = static_cast<int16_t>(cx);
  hand.centreY = static_cast<int16_t>(cy);
  hand.length = static_cast<int16_t>(length);
  hand.width = static_cast<int16_t>(width);
  hand.SetAngle(angle);
  return hand;
}

}  // namespace

BitmapClockGeometry BitmapClockLayout(PaneSize face, int leverHeight) {
  BitmapClockGeometry g;
  const int c = leverHeight + 10;
  g.leverBand = c;
  g.whiteIndicator = {15, c + 15};
  g.blackIndicator = {345, c + 15};
  g.leftLeverX = face.width / 4 - 15;
  g.rightLeverX = 3 * face.width / 4 - 22;
  // The hour hands are 16 shorter and 4 wider than the minute hands; a face 350 wide gives lengths
  // of 40 and 56.
  const int t = face.width / 7 + 6;
  g.hands[0] = MakeHand(98, c + 96, t - 16, 16, 45);
  g.hands[1] = MakeHand(98, c + 96, t, 12, 145);
  g.hands[2] = MakeHand(280, c + 96, t - 16, 16, 35);
  g.hands[3] = MakeHand(280, c + 96, t, 12, 125);
  g.device = {face.width, c + face.height};
  return g;
}

PaneSize BitmapClockFittingSize(PaneSize face, int leverHeight, PaneSize wanted) {
  const int naturalW = face.width + 20;
  const int naturalH = leverHeight + 10 + face.height + 20;
  // Only the width decides on scaling; the height follows in proportion. The test for 0 or less
  // also keeps the division below from a zero width.
  if (naturalW <= wanted.width || naturalW <= 0) return {naturalW, naturalH};
  const double scale = static_cast<double>(wanted.width) / naturalW;
  return {static_cast<int>(naturalW * scale), static_cast<int>(naturalH * scale)};
}

HandAngles ClockHandAngles(int32_t time, bool remaining) {
  constexpr int32_t kTwelveHours = 12 * 3600;
  int32_t seconds = std::max<int32_t>(time, 0) / 100;
  // The outer modulo turns a full twelve hours back into 0. With 30 minutes left the dial reads
  // 11:30, which gives an hour angle of 345 and a minute angle of 180.
  if (remaining) seconds = ((kTwelveHours - seconds % kTwelveHours) % kTwelveHours);
  const int hours = seconds / 3600 % 12;
  const int minutes = seconds / 60 % 60;
  const int secs = seconds % 60;
  const double hour = (hours * 60 + minutes) / 720.0 * 360.0;
  const double minute = (minutes + secs / 60.0) / 60.0 * 360.0;
  // Rounding can give a minute angle of 360 just before the full hour, which points the same way
  // as 0.
  return {static_cast<int>(hour + 0.5), static_cast<int>(minute + 0.5)};
}

IndicatorColours ClockIndicatorColours(int state) {
  if (state == kIndicatorOver) return {12, 4};
  if (state == kIndicatorRunning) return {14, 6};
  return {11, 3};
}

bool ClockTimeNeedsRedraw(const DrawnClockTime& last, int32_t time, bool remaining) {
  if (!last.drawn || last.remaining != remaining || time <= 0 || last.time <= 0) return true;
  // Subtracted in 64 bits so that distant times cannot overflow. After 6000 was drawn, 5401 keeps
  // the dial and 5400 redraws it.
  return std::abs(static_cast<int64_t>(time) - last.time) >= 600;
}

}  // namespace zh
