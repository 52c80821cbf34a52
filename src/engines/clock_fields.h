// The fields of the two clock dialogs and how they map to the three periods of a
// time control: a classical control (moves in a time, then the rest of the game) and
// a game time with an increment.
#pragma once

#include <array>
#include <cstdint>

#include "engines/time_control.h"

namespace zh {

using ClockPeriods = std::array<TimePeriod, TimeControl::kPeriods>;

struct TournamentClockFields {
  int32_t hours1 = 0, minutes1 = 0, moves1 = 0;
  int32_t hours2 = 0, minutes2 = 0, moves2 = 0;
  int32_t restHours = 0, restMinutes = 0;
  bool operator==(const TournamentClockFields&) const = default;
};

TournamentClockFields TournamentFieldsFrom(const ClockPeriods& periods);
// All three periods: the periods that count first, unused ones {0, 0, 0, mode 1}.
ClockPeriods TournamentFieldsTo(const TournamentClockFields& fields);

struct BlitzClockFields {
  int32_t minutes = 0;
  int32_t incrementSeconds = 0;
  int32_t extraMinutes = 0;
  int32_t extraIncrementSeconds = 0;
  bool operator==(const BlitzClockFields&) const = default;
};

// A tournament control (period 1 of mode 1) proposes 4 min + 2 s.
BlitzClockFields BlitzFieldsFrom(const ClockPeriods& periods);
// Periods 1 and 2; period 3 is left as it is in `periods`.
void BlitzFieldsTo(const BlitzClockFields& fields, ClockPeriods& periods);
// Preset buttons 1 to 6; they clear the increment and the extra fields first.
BlitzClockFields BlitzPreset(int button, BlitzClockFields fields);

// True when the clock gives the first moves time: the first period that counts moves
// has a time. Without it the game is lost on time at its first move.
bool ClockHasTime(const ClockPeriods& periods);

}  // namespace zh
