// Waiting for engines to start and to end, and unloading every engine that no engine
// object holds. Every wait keeps the user interface and the engine reports going.
#pragma once

#include <cstdint>

namespace zh {

namespace eng {
struct EngineSlotRecord;
}

class EngineInstance;
class EnginePool;
class EngineTable;

// Returns after `ms` milliseconds of events.
void WaitWithMessages(uint32_t ms);

// After a load: asks the engines for their info, waits up to 20 s for the instance's
// start result and then, once it has started, up to 20 s more for its answers (status,
// name and author). Each wait ends as soon as its reports are in, or the engine's host
// has gone; an engine that started but does not answer is reported as such.
inline constexpr uint32_t kEngineStartWaitMs = 20000;
inline constexpr uint32_t kEngineInfoWaitMs = 20000;
void WaitForEnginesReady(EngineTable& table, int32_t engineId);

// After an unload: lets the engine's host thread finish, at most 3 s; ends as soon as
// the host has given its slot record up (its end report has come). Without a record
// it waits the whole time.
inline constexpr uint32_t kUnloadWaitMs = 3000;
void WaitAfterUnload(const eng::EngineSlotRecord* slot);

// Releases every engine but the endgame-table engines from the engine objects and
// unloads it, one after another.
void UnloadAllEngines(EngineTable& table, EnginePool* pool);

}  // namespace zh
