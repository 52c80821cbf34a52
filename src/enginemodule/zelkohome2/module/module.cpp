// The exports of ZelkoHome2.
#include <atomic>
#include <cstddef>
#include <new>

#include "enginemodule/interface/exports.h"
#include "enginemodule/zelkohome2/core/engine.h"
#include "enginemodule/zelkohome2/module/module_state.h"

#define ZH_EXPORT extern "C" __attribute__((visibility("default")))

namespace zh::zelko2 {
namespace {

// The engine and its driver exist between Eng1 and Eng2 only: Eng2 ends them, and
// nothing of them is left to a destructor at the process's exit, which may come while
// a host thread still searches or is inside Eng2.
struct EngineObjects {
  Engine engine;
  Driver driver;
  explicit EngineObjects(SearchControl& control) : driver(engine, control) {}
};

std::atomic<EngineObjects*> engine_objects{nullptr};

}  // namespace

// Made in storage of its own and never destroyed, for the same reason; it holds no
// memory of its own.
ModuleState& State() {
  alignas(ModuleState) static std::byte storage[sizeof(ModuleState)];
  static ModuleState* state = new (storage) ModuleState;
  return *state;
}

void Post(int32_t code, void* block) {
  if (!block) return;
  const auto* header = static_cast<const eng::BlockHeader*>(block);
  Func3(code, header->gui_thread, header->engine_id, block);
}

namespace {

void Release() {
  ModuleState& state = State();
  delete engine_objects.exchange(nullptr);
  state.current_move = nullptr;
  state.depth = nullptr;
  state.nodes = nullptr;
  state.hash = nullptr;
  state.main_line.store(nullptr);
  state.in_use.store(0);
}

}  // namespace
}  // namespace zh::zelko2

using namespace zh;
using namespace zh::zelko2;

ZH_EXPORT int32_t Eng1(eng::MainLineBlock* main_line, eng::CurrentMoveBlock* current_move,
                       eng::DepthBlock* depth, eng::NodesBlock* nodes, eng::HashBlock* hash,
                       int32_t hash_kb) noexcept {
  ModuleState& state = State();
  if (state.in_use.load() != 0 || state.main_line.load() != nullptr) return eng::kStartInUse;
  if (state.in_use.exchange(1) != 0) return eng::kStartInUse;
  state.current_move = current_move;
  state.depth = depth;
  state.nodes = nodes;
  state.hash = hash;
  state.main_line.store(main_line);
  size_t bytes = TtMemory::SizeForKb(hash_kb);
  if (hash) hash->hash_kb = static_cast<int32_t>(bytes / 1024);
  auto* objects = new (std::nothrow) EngineObjects(state.control);
  engine_objects.store(objects);
  if (!objects || !objects->engine.tt().Allocate(bytes)) {
    Release();
    return eng::kStartNoMemory;
  }
  objects->engine.SetStartPosition();
  ResetParameters();
  state.control.state.store(kStateIdle);  // no stop left from an earlier use
  return eng::kStartOk;
}

ZH_EXPORT void Eng2() noexcept {
  ModuleState& state = State();
  if (state.searching.load() != 0 || state.in_use.load() == 0) return;
  Release();
}

ZH_EXPORT void Eng3() noexcept { State().control.RequestStop(); }

ZH_EXPORT int32_t Eng4() noexcept { return State().searching.load(); }

ZH_EXPORT int32_t Eng5() noexcept {
  ModuleState& state = State();
  return state.in_use.load() != 0 || state.main_line.load() != nullptr ? 1 : 0;
}

ZH_EXPORT const char* Eng6() noexcept { return "Mira Zelkova"; }

ZH_EXPORT const char* Eng7() noexcept { return "Zelko Home 2"; }

ZH_EXPORT int32_t Eng8() noexcept { return 2450; }

ZH_EXPORT int32_t Eng9(const eng::PositionBlock* block) noexcept {
  ModuleState& state = State();
  if (!block || state.in_use.load() == 0) return 0;
  state.control.state.fetch_and(static_cast<uint8_t>(~kStateIdle));
  state.searching.store(1);
  ReportBlocks reports;
  reports.main_line = state.main_line.load();
  reports.current_move = state.current_move;
  reports.depth = state.depth;
  reports.nodes = state.nodes;
  reports.hash = state.hash;
  reports.post = [](int32_t code, void* report) { Post(code, report); };
  engine_objects.load()->driver.Run(*block, CurrentParameters(), reports);
  // A stop that came after the search's own end dies with it.
  state.control.state.store(kStateIdle);
  state.searching.store(0);
  return 0;
}

ZH_EXPORT void Eng10() noexcept {
  if (EngineObjects* objects = engine_objects.load()) objects->driver.PonderHit();
}

ZH_EXPORT int32_t Eng11() noexcept {
  EngineObjects* objects = engine_objects.load();
  return objects && objects->driver.RequestNextBest() ? 1 : 0;
}

ZH_EXPORT int32_t Eng12() noexcept { return 0x20F0; }

ZH_EXPORT eng::ParameterList* Eng13() noexcept { return ParameterListOfModule(); }

ZH_EXPORT int32_t Eng14(eng::ParameterList* list) noexcept { return TakeParameters(list); }

ZH_EXPORT const eng::ImageHeader* Eng19(int32_t which) noexcept { return Logo(which); }
