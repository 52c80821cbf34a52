// The loaded engines that search for mates, and loading the mate search module when
// none of them is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zh {

class EngineInstance;
class EngineTable;

// Loaded engines, in table order, whose options are known and name a kind of mate
// search; no endgame-table engine.
std::vector<EngineInstance*> MateSearchEngines(EngineTable& table);
// The loaded engine of that name, or null.
EngineInstance* FindLoadedByName(EngineTable& table, const std::string& name);

// When no loaded engine's name shows a mate searcher: loads the mate module of
// `folder` with the largest number (a load error is reported), lets events run and
// asks every engine for its info, twice at most. The index loaded, else -1.
int EnsureMateEngine(EngineTable& table, int32_t window, const std::string& folder);

}  // namespace zh
