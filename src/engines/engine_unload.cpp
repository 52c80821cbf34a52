#include "engines/engine_unload.h"

#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_instance.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/slot_records.h"

namespace zh {

void WaitWithMessages(uint32_t ms) { WaitUntil(nullptr, DeadlineIn(ms)); }

void WaitForEnginesReady(EngineTable& table, int32_t engineId) {
  RunPendingEvents();
  // The engines already running are asked what they have not told yet; their answers
  // come in while this one starts.
  table.QueryEngineInfo();
  const auto settled = [&](bool (*answered)(const EngineInstance&)) {
    const EngineInstance* instance = table.FindById(engineId);
    return instance == nullptr || instance->HostGone() || instance->Status() != kEngineReady || answered(*instance);
  };
  WaitUntil([&] { return settled([](const EngineInstance& e) { return e.StartResultReceived(); }); },
            DeadlineIn(kEngineStartWaitMs));
  // The start result is the module's last start report, so its host thread is known
  // by now and the questions reach it: asked before, while the host was not yet named,
  // they went nowhere. The wait ends with the answers, not after a time.
  EngineInstance* instance = table.FindById(engineId);
  if (instance != nullptr && !instance->HostGone() && instance->Status() == kEngineReady &&
      instance->StartResultReceived() && !instance->InfoAnswered()) {
    instance->HasRating();
    instance->GetName();
    instance->GetAuthor();
    WaitUntil([&] { return settled([](const EngineInstance& e) { return e.InfoAnswered(); }); },
              DeadlineIn(kEngineInfoWaitMs), engineId);
  }
  RunPendingEvents();
}

void WaitAfterUnload(const eng::EngineSlotRecord* slot) {
  WaitUntil([slot] { return slot != nullptr && SlotRecords::UseCount(slot) == 0; }, DeadlineIn(kUnloadWaitMs));
  RunPendingEvents();
}

void UnloadAllEngines(EngineTable& table, EnginePool* pool) {
  Status().ShowStatus(GetMessageText(msg::M_UNLOAD_ALL_ENGINES));
  std::vector<EngineInstance*> engines;
  table.ListPlayingEngines(engines);
  std::vector<int32_t> ids;
  for (EngineInstance* instance : engines) ids.push_back(instance->Id());
  // Each wait runs events, which may end engines: every step finds its engine anew.
  for (int32_t id : ids) {
    EngineInstance* instance = table.FindById(id);
    if (instance == nullptr) continue;
    if (pool != nullptr) pool->ReleaseInstance(instance);
    instance = table.FindById(id);
    if (instance == nullptr) continue;
    const std::string name = instance->GetName();
    instance->Reset();
    instance->SetInUse(false);
    Status().ShowStatus(GetMessageText(msg::M_UNLOADING_ENGINE) + name);
    const eng::EngineSlotRecord* slot = instance->SlotRecord();
    table.Unload(instance);
    WaitAfterUnload(slot);
  }
}

}  // namespace zh
