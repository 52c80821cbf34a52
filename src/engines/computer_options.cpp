/*
 * Lists the engines a player may choose and moves a finished choice into an engine object.
 * CurrentChoice reads the state that ApplyComputerOptions later writes, so an unchanged choice
 * names the same engines, book and switches. Applying first frees the chosen engines from their
 * present places, then fills the slots, and sets the search parameters and the book last.
 */
#include "engines/computer_options.h"

#include <algorithm>

#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"

namespace zh {

std::vector<int> OfferedEngines(const EngineTable& table, const std::vector<EngineInstance*>& excluded) {
  std::vector<int> offered;
  for (int i = 0; i < table.Count(); ++i) {
    EngineInstance* instance = table.GetInstance(i);
    if (instance == nullptr || instance->IsEndgameEngine()) continue;
    if (std::find(excluded.begin(), excluded.end(), instance) != excluded.end()) continue;
    offered.push_back(i);
  }
  return offered;
}

ComputerOptionsChoice CurrentChoice(const ChessEngine& engine) {
  ComputerOptionsChoice choice;
  choice.permBrain = engine.Params.PermBrain != 0;
  choice.defaultSlot = engine.Params.GetEngineSlot(false);
  // Entry 0 stands for slot 1; slot 0 is not part of the choice.
  for (size_t s = 0; s < choice.engines.size(); ++s) choice.engines[s] = engine.Slots[s + 1];
  choice.book = engine.Book;
  return choice;
}

void ApplyComputerOptions(ChessEngine& engine, EnginePool* pool, const ComputerOptionsChoice& choice) {
  // Works on a copy that is handed over once the slots are filled.
  SearchParams params = engine.Params;
  params.PermBrain = choice.permBrain ? 1 : 0;
  params.EngineType = std::clamp<int32_t>(choice.defaultSlot, 0, 3);

  for (EngineInstance* chosen : choice.engines) {
    if (chosen == nullptr) continue;
    if (pool != nullptr)
      pool->ReleaseInstance(chosen);
    else
      engine.DropInstance(chosen);
  }
  auto chosenAnywhere = [&](const EngineInstance* instance) {
    return std::find(choice.engines.begin(), choice.engines.end(), instance) != choice.engines.end();
  };
  for (size_t s = 0; s < choice.engines.size(); ++s) {
    EngineInstance* chosen = choice.engines[s];
    EngineInstance* former = engine.Slots[s + 1];
    // An engine that moves from slot 1 to slot 2 must stay bound, so only one that is chosen
    // nowhere is let go.
    if (former != nullptr && former != chosen && !chosenAnywhere(former)) engine.UnbindInstance(former);
    engine.SetSlot(static_cast<int>(s + 1), chosen);
    engine.BindInstance(chosen);
    engine.RefreshRating();
  }
  engine.SetSearchParams(params);
  engine.Book = choice.book;
}

}  // namespace zh
