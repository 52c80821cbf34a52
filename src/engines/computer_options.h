// What the computer options dialog offers and writes: the loaded engines that may
// fill the three playing slots of an engine object, and the choice written back into
// the engine object so that no engine serves two engine objects.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zh {

class BookManager;
class ChessEngine;
class EnginePool;
class EngineInstance;
class EngineTable;

// Table indexes of the engines to offer, in table order: no endgame-table engine and
// none of `excluded`.
std::vector<int> OfferedEngines(const EngineTable& table, const std::vector<EngineInstance*>& excluded);

struct ComputerOptionsChoice {
  bool permBrain = true;
  int32_t defaultSlot = 1;  // 0 automatic choice, 1 to 3
  std::array<EngineInstance*, 3> engines{};  // slots 1 to 3, null for none
  BookManager* book = nullptr;
};

// The choice as the engine object holds it now.
ComputerOptionsChoice CurrentChoice(const ChessEngine& engine);
// Every chosen engine leaves every engine object of `pool` (or `engine` alone without
// a pool) first; then slots 1 to 3 take the choice, the level its switch and default
// slot, and the engine object the book.
void ApplyComputerOptions(ChessEngine& engine, EnginePool* pool, const ComputerOptionsChoice& choice);

}  // namespace zh
