/*
 * Works out what a clock level picked during a game would do before it is applied. MayApplyClock
 * has ClockUnder lay the new periods over a copy of the engine's clock, asks the manager whether a
 * side would be out of time under it, and leaves that case to the user.
 */
#include "engines/clock_change.h"

#include <cstdint>

#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "shell/message_ids.h"

namespace zh {

void SetClockPeriods(TimeControl& clock, const TimePeriod* periods, int kind) {
  if (kind == kBlitzControl) {
    // Noted before the periods change and given back after them; a negative side means that nobody
    // held extra time.
    const int16_t extraSide = clock.ExtraTimeSide();
    clock.SetPeriod(periods[0], 0);
    clock.SetPeriod(periods[1], 1);
    // A blitz control supplies two periods, so the extra time fills the third as well.
    clock.SetPeriod(periods[1], 2);
    if (extraSide >= 0) clock.AddExtraTime(extraSide);
  } else {
    for (int i = 0; i < TimeControl::kPeriods; ++i) clock.SetPeriod(periods[i], i);
  }
}

TimeControl ClockUnder(const ChessEngine& engine, const TimePeriod* periods, int kind) {
  TimeControl clock = engine.Clock;
  if (kind == kBlitzControl || kind == kTournamentControl)
    SetClockPeriods(clock, periods != nullptr ? periods : engine.GetTimeControl(kind), kind);
  return clock;
}

bool MayApplyClock(EngineManager& manager, const ChessEngine& engine, const TimePeriod* periods,
                   int kind) {
  if (kind != kBlitzControl && kind != kTournamentControl) return true;
  const int side = manager.SideOutOfTimeUnder(ClockUnder(engine, periods, kind));
  if (side < 0) return true;
  manager.HoldClock();
  const bool ok = AskOkCancel(
      GetMessageText(side == 0 ? msg::M_LEVEL_USES_UP_WHITE : msg::M_LEVEL_USES_UP_BLACK));
  // Must follow the question on both answers, or the clocks would stay held.
  manager.ReleaseClock();
  return ok;
}

}  // namespace zh
