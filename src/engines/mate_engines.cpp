#include "engines/mate_engines.h"

#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/mate_modules.h"

namespace zh {

namespace {
constexpr uint32_t kMateInfoWaitMs = 5000;
}  // namespace

std::vector<EngineInstance*> MateSearchEngines(EngineTable& table) {
  std::vector<EngineInstance*> engines;
  for (int i = 0; i < table.Count(); ++i) {
    EngineInstance* instance = table.GetInstance(i);
    if (instance == nullptr || !instance->HasOptions() || instance->IsEndgameEngine()) continue;
    if ((instance->GetOptions() & kAnyMateOption) != 0) engines.push_back(instance);
  }
  return engines;
}

EngineInstance* FindLoadedByName(EngineTable& table, const std::string& name) {
  for (int i = 0; i < table.Count(); ++i)
    if (EngineInstance* instance = table.GetInstance(i); instance != nullptr && instance->GetName() == name)
      return instance;
  return nullptr;
}

int EnsureMateEngine(EngineTable& table, int32_t window, const std::string& folder) {
  for (int i = 0; i < table.Count(); ++i)
    if (EngineInstance* instance = table.GetInstance(i); instance != nullptr && IsMateEngineName(instance->GetName()))
      return -1;
  const std::string path = FindMateModule(folder);
  if (path.empty()) return -1;
  int32_t error = 0;
  const int index = table.LoadEngine(window, path, error);
  if (error != 0) EngineTable::ReportLoadStatus(error);
  RunPendingEvents();
  // The module answers from its host thread: on a busy machine its options and name may
  // come after the two rounds below, and the dialog would list no engine or a nameless
  // one. Waited for, bounded.
  if (const EngineInstance* loaded = index >= 0 ? table.GetInstance(index) : nullptr) {
    const int32_t id = loaded->Id();
    WaitUntil(
        [&] {
          EngineInstance* instance = table.FindById(id);
          return instance == nullptr || (instance->HasOptions() && !instance->GetName().empty());
        },
        DeadlineIn(kMateInfoWaitMs), id);
  }
  if (!table.QueryEngineInfo()) table.QueryEngineInfo();
  return index;
}

}  // namespace zh
