// What the engine load dialog decides: which engines stay loaded, which modules are
// loaded and with how much hash, and which engine an engine object plays with. The
// dialog only shows the two lists and the hash controls; everything else is here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/module_table.h"

namespace zh {

class ChessEngine;
class EngineInstance;
class EnginePool;
class EngineTable;

class EngineLoadChoice {
 public:
  // The memory figures come from `physicalKb` (0: ask the system) and the hash of the
  // engines loaded now.
  explicit EngineLoadChoice(EngineTable& table, uint64_t physicalKb = 0);

  int64_t UsableKb() const { return usableKb_; }
  int64_t FreeKb() const { return freeKb_; }
  // Whether the hash preset `index` (0 to 5) fits into the free memory.
  bool PresetFits(size_t index) const;
  // The hash field's range and first value (MB).
  int32_t HashFieldMaxMb() const;
  int32_t InitialHashMb() const;

  // The loaded engines but the endgame-table engines, and the modules of `folder` that
  // are free to load but the mate searcher. Beyond the table's size a module gets
  // "Too many engines!" and is not listed.
  void Fill(const std::string& folder);

  const std::vector<std::string>& Loaded() const { return loaded_; }
  const std::vector<std::string>& Available() const { return available_; }
  const ModuleTable& Table() const { return table_; }

  // Moves the name at `index` of one list to the end of the other; false when there
  // is no such name.
  bool MoveToAvailable(size_t index) { return Move(loaded_, available_, index, false); }
  bool MoveToLoaded(size_t index) { return Move(available_, loaded_, index, true); }

  struct Request {
    int32_t hashMb = 0;
    bool hashEdited = false;
    bool sendHashToAll = false;  // the hash goes to every loaded engine
    bool automaticSlot = false;  // the engine object chooses its engine by position
  };
  struct Outcome {
    bool loadAttempted = false;
    bool hashSent = false;
    EngineInstance* attached = nullptr;  // the engine given to the engine object
  };
  // Carries the choice out: unloads, loads, sends the hash, hands an engine to
  // `engine` when `attach` is set. `window` is the report inbox's token.
  Outcome Apply(const Request& request, int32_t window, EnginePool* pool, ChessEngine* engine, bool attach);

 private:
  bool Move(std::vector<std::string>& from, std::vector<std::string>& to, size_t index, bool intoLoaded);
  void UnloadMarked(EnginePool* pool);
  EngineInstance* LoadMarked(int32_t window, ChessEngine* engine, bool attach, bool& attempted);
  static void HandSlotOne(ChessEngine& engine, EngineInstance* instance);

  EngineTable& engines_;
  int64_t usableKb_;
  int64_t freeKb_;
  ModuleTable table_;
  std::vector<std::string> loaded_;
  std::vector<std::string> available_;
};

}  // namespace zh
