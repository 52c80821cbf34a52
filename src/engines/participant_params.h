// Editing the parameter values of a participant: its engine is loaded for the moment
// (unless it is loaded already) and its parameter list shown with the values the
// participant holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engines/engine_entry.h"

namespace zh {

namespace eng {
struct ParameterList;
}

class EngineTable;

// Shows the list for the engine of that name; true on OK with the list changed in place.
using ParameterListEditor = std::function<bool(eng::ParameterList& list, const std::string& engineName)>;

// True when new values were stored in `participant`. `modulePath` is taken against the engines
// folder unless it is absolute; `window` is the report inbox's token. An engine loaded
// here gets 1 MB of hash and is unloaded again; the default hash size is restored.
bool EditParticipantParameters(EngineTable& table, int32_t window, const std::string& modulePath, EngineSpec& participant,
                        const ParameterListEditor& edit);

}  // namespace zh
