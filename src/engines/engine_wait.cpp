/*
 * Runs events in slices of at most 20 ms until a condition, a deadline, a quit or a lost host ends
 * the wait. WaitUntil does this for a watched engine or none, and RunPendingEvents is a single
 * pass of it. PauseWithEvents is limited by a slice count as well as by time. Both loops hold a
 * WaitScope, whose count EngineWaitDepth reports.
 */
#include "engines/engine_wait.h"

#include <algorithm>

#include "core/services.h"
#include "engines/engine_table.h"

namespace zh {
namespace {

int gWaitDepth = 0;

// Counts the waits under way while one runs.
class WaitScope {
 public:
  WaitScope() { ++gWaitDepth; }
  ~WaitScope() { --gWaitDepth; }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};

}  // namespace

int EngineWaitDepth() { return gWaitDepth; }

uint64_t DeadlineIn(uint32_t ms) { return Clock().TicksMs() + ms; }

WaitEnd PauseWithEvents(uint32_t ms, const std::function<bool()>& condition) {
  const WaitScope scope;
  const uint64_t deadline = DeadlineIn(ms);
  // 100 ms gives 5 slices; anything below 20 ms still gives one.
  const uint32_t slices = std::max<uint32_t>(ms / kWaitSliceMs, 1);
  for (uint32_t i = 0; i < slices; ++i) {
    if (condition && condition()) return WaitEnd::kMet;
    if (ApplicationFlags().quitRequested) return WaitEnd::kQuit;
    if (Clock().TicksMs() >= deadline) break;
    App().WaitForEvents(kWaitSliceMs);
  }
  return WaitEnd::kDeadline;
}

void RunPendingEvents() { WaitUntil([] { return true; }, 0); }

WaitEnd WaitUntil(const std::function<bool()>& condition, uint64_t deadline, int32_t watchedEngine) {
  const WaitScope scope;
  // Events run before the first test, which is what lets RunPendingEvents work with a condition
  // that already holds.
  App().WaitForEvents(0);
  for (;;) {
    if (condition && condition()) return WaitEnd::kMet;
    // A closing program ends its engines itself: their end is no news then.
    if (ApplicationFlags().quitRequested) return WaitEnd::kQuit;
    EngineTable* table = EngineTable::Current();
    if (watchedEngine != 0 && table != nullptr && table->HasHostGone(watchedEngine)) return WaitEnd::kHostGone;
    const uint64_t now = Clock().TicksMs();
    if (now >= deadline) {
      if (watchedEngine != 0 && table != nullptr) {
        if (EngineInstance* instance = table->FindById(watchedEngine)) instance->ReportNoAnswer();
      }
      return WaitEnd::kDeadline;
    }
    // The last slice is cut to the time left; now is below the deadline here, so the subtraction
    // cannot wrap.
    App().WaitForEvents(static_cast<int32_t>(std::min<uint64_t>(deadline - now, kWaitSliceMs)));
  }
}

}  // namespace zh
