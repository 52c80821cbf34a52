/*
 * Turns the choices of the load dialog into unloads, loads and hash settings. Fill builds the two
 * name lists and a table entry for each name, Move shifts a name and marks its entry, and Apply
 * acts on the marks, so they must run in that order. Pending events run between the steps of an
 * unload or load, and an engine can vanish meanwhile; instances are therefore looked up again by
 * id instead of being kept as pointers. The memory figures are taken once, at construction, and do
 * not follow later loads.
 */
#include "engines/engine_load_choice.h"

#include <algorithm>
#include <filesystem>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_unload.h"
#include "engines/engine_wait.h"
#include "engines/hash_memory.h"
#include "engines/installed_engines.h"

namespace zh {
namespace {

// A prefix compared with regard to case: Fill leaves out "Mate" and "Mate 2", but not "mate".
constexpr std::string_view kMateModule = "Mate";

bool AnyPlayingEngine(const EngineTable& table) {
  std::vector<EngineInstance*> engines;
  table.ListPlayingEngines(engines);
  return !engines.empty();
}

}  // namespace

// The free memory is worked out from usableKb_, which must stay declared before freeKb_: members
// are initialised in declaration order, whatever the order written here.
EngineLoadChoice::EngineLoadChoice(EngineTable& table, uint64_t physicalKb)
    : engines_(table),
      usableKb_(UsableMemoryKb(physicalKb != 0 ? physicalKb : PhysicalMemoryKb())),
      freeKb_(FreeMemoryKb(usableKb_, table.TotalHashKb())) {}

bool EngineLoadChoice::PresetFits(size_t index) const {
  return index < kHashPresets.size() && freeKb_ >= kHashPresets[index].needsFreeKb;
}

int32_t EngineLoadChoice::HashFieldMaxMb() const { return LoadHashFieldMaxMb(usableKb_); }

// Takes the smaller of the free memory and the default hash in whole MB, at least 1 and at most
// the field's maximum. With 50000 KB free and a default of 65536 KB it gives 48, if the maximum
// allows that.
int32_t EngineLoadChoice::InitialHashMb() const {
  const int64_t kb = std::min<int64_t>(freeKb_, engines_.DefaultHashKb());
  return static_cast<int32_t>(std::clamp<int64_t>(kb / 1024, 1, HashFieldMaxMb()));
}

void EngineLoadChoice::Fill(const std::string& folder) {
  table_ = ModuleTable();
  loaded_.clear();
  available_.clear();
  std::vector<EngineInstance*> playing;
  engines_.ListPlayingEngines(playing);
  for (EngineInstance* instance : playing) {
    ModuleEntry entry;
    // The index tells a loaded engine from a module on disk: UnloadMarked skips entries below 0,
    // LoadMarked those from 0 up.
    entry.engineIndex = static_cast<int16_t>(engines_.IndexOf(instance));
    entry.engineId = instance->Id();
    entry.path = instance->GetPath();
    entry.text = instance->GetName() + " (" + std::to_string(instance->HashKb() / 1024) + " MB)";
    entry.author = instance->GetAuthor();
    // Move finds the entry by this text alone, so list and table must hold the same string. It is
    // copied here because the entry is moved away next.
    loaded_.push_back(entry.text);
    table_.Insert(std::move(entry));
  }
  const InstalledEngineList modules(folder);
  for (const InstalledEngineList::Entry& module : modules.Entries()) {
    if (module.inUse != 0 || module.name.starts_with(kMateModule)) continue;
    // A name without an entry could be moved but never loaded: it is not offered.
    if (table_.Full()) {
      ErrorBox(GetMessageText(msg::M_TOO_MANY_ENGINES));
      continue;
    }
    ModuleEntry entry;
    entry.path = (std::filesystem::path(folder) / module.fileName).string();
    entry.text = module.name;
    entry.author = module.author;
    available_.push_back(entry.text);
    table_.Insert(std::move(entry));
  }
}

bool EngineLoadChoice::Move(std::vector<std::string>& from, std::vector<std::string>& to, size_t index,
                            bool intoLoaded) {
  if (index >= from.size()) return false;
  std::string text = std::move(from[index]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(index));
  // The mark is set while text still holds the name; the next line moves it out.
  table_.MarkMove(text, intoLoaded);
  to.push_back(std::move(text));
  return true;
}

void EngineLoadChoice::UnloadMarked(EnginePool* pool) {
  auto& entries = table_.Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->unloadMark || it->engineIndex < 0) continue;
    // Found by id: each unload moves the indexes of the engines after it.
    EngineInstance* instance = engines_.FindById(it->engineId);
    if (instance == nullptr) continue;
    // The pool lets go first, since an engine that is still in use below is refused.
    if (pool != nullptr) pool->ReleaseInstance(instance);
    if ((instance = engines_.FindById(it->engineId)) == nullptr) continue;
    // An engine still held elsewhere keeps its reports: it is neither reset nor unloaded.
    if (instance->InUse()) {
      ErrorBox(GetMessageText(msg::M_COULD_NOT_UNLOAD) + it->text);
      continue;
    }
    instance->Reset();
    RunPendingEvents();
    instance = engines_.FindById(it->engineId);
    if (instance == nullptr) continue;
    // The wait ends with the host's end, not after a time: a module loaded next (the
    // same one again, say) finds it given up.
    const eng::EngineSlotRecord* slot = instance->SlotRecord();
    // The slot record was fetched before this call because the wait needs it once the instance is
    // gone.
    if (!engines_.Unload(instance)) {
      ErrorBox(GetMessageText(msg::M_COULD_NOT_UNLOAD) + it->text);
      continue;
    }
    WaitAfterUnload(slot);
  }
}

// With several modules marked and attach set, each one that starts is installed in turn and the
// last one's id is kept. That engine is looked up once more at the end, so the result is null if
// it has gone by then.
EngineInstance* EngineLoadChoice::LoadMarked(int32_t window, ChessEngine* engine, bool attach, bool& attempted) {
  int32_t attachedId = 0;
  for (ModuleEntry& entry : table_.Entries()) {
    // An engine that was loaded at Fill keeps its index, so moving it away and back loads nothing.
    if (!entry.loadMark || entry.engineIndex >= 0) continue;
    RunPendingEvents();
    int32_t error = 0;
    const int index = engines_.LoadEngine(window, entry.path, error);
    entry.engineIndex = static_cast<int16_t>(index);
    if (error != 0) ErrorBox(GetMessageText(msg::M_ENGINE_LOAD_ERROR_NUMBER) + std::to_string(error));
    if (index < 0) ErrorBox(GetMessageText(msg::M_COULD_NOT_LOAD_ENGINE) + entry.text);
    if (EngineInstance* instance = engines_.GetInstance(index)) {
      entry.engineId = instance->Id();
      {
        WaitCursor busy;
        WaitForEnginesReady(engines_, entry.engineId);
      }
      instance = engines_.FindById(entry.engineId);
      if (engines_.DropIfStartFailed(instance)) {
        // Without its index and id the entry no longer counts as a loaded engine.
        entry.engineIndex = -1;
        entry.engineId = 0;
        instance = nullptr;
      }
      if (instance != nullptr && attach && engine != nullptr) {
        engine->InstallEngine(instance);
        attachedId = entry.engineId;
      }
    }
    engines_.QueryEngineInfo();
    // Set after a failed load too. Apply then neither sends the hash just because the field was
    // edited nor puts the former default back.
    attempted = true;
  }
  return attachedId != 0 ? engines_.FindById(attachedId) : nullptr;
}

// The former engine is unbound before its slot is overwritten; when the same instance is handed
// over again, the unbinding is skipped.
void EngineLoadChoice::HandSlotOne(ChessEngine& engine, EngineInstance* instance) {
  EngineInstance* former = engine.Slots[1];
  if (former != nullptr && former != instance) engine.UnbindInstance(former);
  engine.SetSlot(1, instance);
  engine.BindInstance(instance);
}

EngineLoadChoice::Outcome EngineLoadChoice::Apply(const Request& request, int32_t window, EnginePool* pool,
                                                  ChessEngine* engine, bool attach) {
  Outcome outcome;
  const int32_t formerDefault = engines_.DefaultHashKb();
  engines_.SetDefaultHashKb(RoundedHashKb(request.hashMb));

  // Unloading comes first so that the loads can use what it gives up.
  UnloadMarked(pool);
  outcome.attached = LoadMarked(window, engine, attach, outcome.loadAttempted);

  if (request.sendHashToAll || (request.hashEdited && !outcome.loadAttempted)) {
    engines_.SendHashSizeToAll();
    engines_.QueryEngineInfo();
    outcome.hashSent = true;
  }

  if (attach && engine != nullptr) {
    SearchParams params = engine->Params;
    params.EngineType = request.automaticSlot ? 0 : 1;
    engine->SetSearchParams(params);
    if (outcome.attached != nullptr) {
      HandSlotOne(*engine, outcome.attached);
    } else if (engine->Slots[1] == nullptr) {
      std::vector<EngineInstance*> playing;
      engines_.ListPlayingEngines(playing);
      // Nothing new was attached and slot 1 is empty, as it may be after an unload, so the first
      // playing engine takes it. A filled slot is left alone.
      if (!playing.empty()) HandSlotOne(*engine, playing.front());
    }
  }

  // No load was tried and no hash was sent, so the new size is dropped again.
  if (!outcome.loadAttempted && !outcome.hashSent) engines_.SetDefaultHashKb(formerDefault);
  if (!AnyPlayingEngine(engines_)) ErrorBox(GetMessageText(msg::M_NO_ENGINE_LOADED));
  return outcome;
}

}  // namespace zh
