// A clock level chosen in the middle of a game: the time record it gives, and the
// user's word before one that would find a side's time used up.
#pragma once

#include "engines/time_control.h"

namespace zh {

class ChessEngine;
class EngineManager;

// The periods of a blitz or tournament control (`kind`) into `clock`; the extra time
// stays with the side that held it.
void SetClockPeriods(TimeControl& clock, const TimePeriod* periods, int kind);

// The time record that engine.SetTimeControl(periods, kind) would give, the engine left
// as it is; `periods` null takes the stored control of that kind, and a kind other than
// the two clocks gives the record as it stands.
TimeControl ClockUnder(const ChessEngine& engine, const TimePeriod* periods, int kind);

// Whether that clock level may apply: one that finds a side's time used up ends the
// game on time as it applies, so the user is told so first (the clocks held while the
// question waits) and may keep the old level.
bool MayApplyClock(EngineManager& manager, const ChessEngine& engine, const TimePeriod* periods,
                   int kind);

}  // namespace zh
