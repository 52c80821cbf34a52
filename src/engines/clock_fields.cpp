/*
 * Converts between the whole numbers in the clock dialogs and periods counted in hundredths of a
 * second. Reading a control takes up to two periods with a move count and then one for the rest of
 * the game; writing puts them back in that order and fills the gaps with kUnused. Sums are formed
 * in 64 bits and clamped, so large entries cannot overflow.
 */
#include "engines/clock_fields.h"

#include <algorithm>

namespace zh {
namespace {

constexpr int32_t kHour = 360000;  // 1/100 s
constexpr int32_t kMinute = 6000;
constexpr int32_t kModeMoves = 1;

void Split(int32_t time, int32_t& hours, int32_t& minutes) {
  hours = time / kHour;
  // 594000 gives 1 hour and (5940 - 3600) / 60 = 39 minutes; odd seconds are dropped.
  minutes = (time / 100 - hours * 3600) / 60;
}

// Fields hold at most a few digits; the sum is taken in 64 bits and kept in range.
int32_t Time(int32_t hours, int32_t minutes) {
  const int64_t t = int64_t{hours} * kHour + int64_t{minutes} * kMinute;
  return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

int16_t Moves(int32_t moves) { return static_cast<int16_t>(std::clamp(moves, 0, 32767)); }

constexpr TimePeriod kUnused{0, 0, 0, kModeMoves};

}  // namespace

TournamentClockFields TournamentFieldsFrom(const ClockPeriods& p) {
  TournamentClockFields f;
  // Points at the period after the last one that counts moves, so a control without such periods
  // is read from its first.
  const TimePeriod* rest = &p[0];
  if (p[0].ControlType == kModeMoves) {
    Split(p[0].Time, f.hours1, f.minutes1);
    f.moves1 = p[0].Moves;
    if (p[1].ControlType == kModeMoves) {
      Split(p[1].Time, f.hours2, f.minutes2);
      f.moves2 = p[1].Moves;
      rest = &p[2];
    } else {
      rest = &p[1];
    }
  }
  // A period of another mode leaves the rest fields at zero.
  if (rest->ControlType == 0) Split(rest->Time, f.restHours, f.restMinutes);
  return f;
}

ClockPeriods TournamentFieldsTo(const TournamentClockFields& f) {
  ClockPeriods p{kUnused, kUnused, kUnused};
  size_t next = 0;
  const bool first = (f.hours1 != 0 || f.minutes1 != 0) && f.moves1 >= 1;
  if (first) p[next++] = TimePeriod{Time(f.hours1, f.minutes1), 0, Moves(f.moves1), kModeMoves};
  if ((f.hours2 != 0 || f.minutes2 != 0) && f.moves2 >= 1)
    p[next] = TimePeriod{Time(f.hours2, f.minutes2), 0, Moves(f.moves2), kModeMoves};
  // Moves on even when the second stage is empty. 2 hours for 40 moves and 1 hour for the rest
  // give period 1, an unused period 2 and the rest in period 3, which TournamentFieldsFrom reads
  // back unchanged.
  ++next;
  TimePeriod rest = kUnused;
  if (f.restHours != 0 || f.restMinutes != 0)
    rest = TimePeriod{Time(f.restHours, f.restMinutes), 0, TimeControl::kRestOfGame, 0};
  p[next] = rest;
  // Without a first stage the rest lands in period 2, so it is repeated here to fill period 3.
  if (!first) p[2] = rest;
  return p;
}

BlitzClockFields BlitzFieldsFrom(const ClockPeriods& p) {
  if (p[0].ControlType == kModeMoves) return BlitzClockFields{4, 2, 0, 0};
  return BlitzClockFields{p[0].Time / kMinute, (p[0].TimePerMove / 100) % 60, p[1].Time / kMinute,
                          (p[1].TimePerMove / 100) % 60};
}

void BlitzFieldsTo(const BlitzClockFields& f, ClockPeriods& p) {
  auto time = [](int32_t minutes) { return Time(0, minutes); };
  auto seconds = [](int32_t s) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{s} * 100, 0, INT32_MAX)); };
  p[0] = TimePeriod{time(f.minutes), seconds(f.incrementSeconds), TimeControl::kRestOfGame,
                    f.incrementSeconds != 0 ? TimeControl::kModeAddIncrement : 0};
  p[1] = TimePeriod{time(f.extraMinutes), seconds(f.extraIncrementSeconds), TimeControl::kRestOfGame,
                    TimeControl::kModeExtraTime};
}

BlitzClockFields BlitzPreset(int button, BlitzClockFields f) {
  static constexpr int32_t kPresets[6][2] = {{5, 0}, {10, 0}, {25, 0}, {60, 0}, {4, 2}, {2, 12}};
  // An unknown button returns the fields untouched, before anything is cleared.
  if (button < 1 || button > 6) return f;
  f.incrementSeconds = f.extraMinutes = f.extraIncrementSeconds = 0;
  f.minutes = kPresets[button - 1][0];
  f.incrementSeconds = kPresets[button - 1][1];
  return f;
}

bool ClockHasTime(const ClockPeriods& periods) {
  // The first period with a move count decides: time in a later one does not help, and if none
  // counts moves the answer is false.
  for (const TimePeriod& p : periods)
    if (p.Moves > 0) return p.Time > 0;
  return false;
}

}  // namespace zh
