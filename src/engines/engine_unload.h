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

// After a load: asks every engine for its info until all have answered (at most 10
// rounds), then waits up to 20 s for the instance's start result.
inline constexpr uint32_t kEngineStartWaitMs = 20000;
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
