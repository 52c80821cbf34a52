/*
 * Keeps the list of engine instances and finds the right one for callers and reports. LoadEngine
 * adds an instance only once it is ready, Dispatch passes a report on by engine id, and UnloadAt
 * and OnHostGone take instances out through RemoveAt. Calls that run events may change the list,
 * so the loops around them copy the ids first and look each one up again. Tables nest: a new one
 * becomes current and remembers the one before it.
 */
#include "engines/engine_table.h"

#include <filesystem>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/text_parse.h"
#include "enginemodule/interface/records.h"
#include "engines/engine_wait.h"

namespace zh {
namespace {

// Returned by reference so that the constructor and destructor can assign it; null while no table
// is current.
EngineTable*& CurrentTable() {
  static EngineTable* table = nullptr;
  return table;
}

}  // namespace

EngineTable::EngineTable(uint64_t physicalKb)
    : defaultHashKb_(DefaultHashKbFor(physicalKb != 0 ? physicalKb : PhysicalMemoryKb())),
      previous_(CurrentTable()) {
  CurrentTable() = this;
}

EngineTable::~EngineTable() {
  // Cleared before the pointer moves back, so a current table is still the one Current() answers
  // while its instances are destroyed.
  instances_.clear();
  if (CurrentTable() == this) CurrentTable() = previous_;
}

EngineTable* EngineTable::Current() { return CurrentTable(); }

// The limits are inclusive and tested from the largest down: 64000 KB fails 90000, passes 50000
// and gives 16384.
int32_t EngineTable::DefaultHashKbFor(uint64_t physicalKb) {
  if (physicalKb >= 90000) return 65536;
  if (physicalKb >= 50000) return 16384;
  if (physicalKb >= 27000) return 10240;
  return 2048;
}

// A path that is already loaded gives its existing index, unless that instance is in use or has a
// negative status. Otherwise a new instance is built, and it is dropped again if its status is not
// ready.
int EngineTable::LoadEngine(int32_t window, std::string_view path, int32_t& error) {
  error = 0;
  if (EngineInstance* loaded = FindByName(path)) {
    if (loaded->InUse()) {
      error = -1;
      return -1;
    }
    if (loaded->Status() < 0) {
      error = loaded->Status();
      return -1;
    }
    return IndexOf(loaded);
  }
  std::shared_ptr<EngineInstance> instance;
  try {
    instance = std::make_shared<EngineInstance>(window, path, defaultHashKb_, 1);
  } catch (const std::bad_alloc&) {
    error = kEngineNoMemory;
    return -1;
  }
  if (instance->Status() != kEngineReady) {
    error = instance->Status();
    return -1;
  }
  // In the table before Start, so that reports sent from then on find their instance by id.
  instances_.push_back(std::move(instance));
  instances_.back()->Start();
  RunPendingEvents();
  return Count() - 1;
}

EngineInstance* EngineTable::GetInstance(int index) const {
  return index >= 0 && index < Count() ? instances_[static_cast<size_t>(index)].get() : nullptr;
}

// An instance whose host thread is 0 does not match, so a path whose host has gone can be loaded
// anew while the old instance is still held.
EngineInstance* EngineTable::FindByName(std::string_view path) const {
  for (const auto& instance : instances_)
    if (instance->HostThread() != 0 && instance->GetPath() == path) return instance.get();
  return nullptr;
}

EngineInstance* EngineTable::FindById(int32_t id) const {
  for (const auto& instance : instances_)
    if (instance->Id() == id) return instance.get();
  return nullptr;
}

int EngineTable::IndexOf(const EngineInstance* instance) const {
  for (int i = 0; i < Count(); ++i)
    if (instances_[static_cast<size_t>(i)].get() == instance) return i;
  return -1;
}

// The index must be valid; both callers check it. Later instances move down by one, so indexes
// kept from before no longer fit.
void EngineTable::RemoveAt(int index) {
  // Out of the table first: the destructor's requests must not find it again.
  std::shared_ptr<EngineInstance> gone = std::move(instances_[static_cast<size_t>(index)]);
  instances_.erase(instances_.begin() + index);
  gone.reset();
}

bool EngineTable::UnloadAt(int index) {
  EngineInstance* instance = GetInstance(index);
  if (instance == nullptr || instance->InUse()) return false;
  instance->PostExit();
  RemoveAt(index);
  return true;
}

// An instance that is not in the table gives index -1, which UnloadAt answers with false. IndexOf
// compares addresses only and does not read the instance.
bool EngineTable::Unload(EngineInstance* instance) { return UnloadAt(IndexOf(instance)); }

bool EngineTable::ReleaseAll() {
  bool none = true;
  for (const auto& instance : instances_) {
    if (instance->HostThread() == 0) continue;
    none = false;
    instance->PostExit();
    // The instances stay in the table until their hosts report their end; OnHostGone removes only
    // those whose in-use flag is clear.
    instance->SetInUse(false);
  }
  return none;
}

void EngineTable::OnHostGone(int32_t id) {
  std::shared_ptr<EngineInstance> instance;
  for (const auto& candidate : instances_)
    if (candidate->Id() == id) {
      instance = candidate;
      break;
    }
  if (!instance) return;
  // Held here: the instance's own handling may show a box, whose events may unload it
  // from the table meanwhile.
  instance->OnHostGone();
  instance->ClearHostThread();  // nothing more is posted to a host that has gone
  // Looked up only now, since events during the handling may have moved or removed the instance.
  // One still in use stays in the table without a host thread.
  const int index = IndexOf(instance.get());
  if (index >= 0 && !instance->InUse()) RemoveAt(index);
}

bool EngineTable::IsReady(int32_t id) const {
  const EngineInstance* instance = FindById(id);
  return instance != nullptr && instance->Status() == kEngineReady;
}

// An unknown id counts as gone, so a wait that watches an unloaded engine ends instead of running
// to its deadline.
bool EngineTable::HasHostGone(int32_t id) const {
  const EngineInstance* instance = FindById(id);
  return instance == nullptr || instance->HostGone();
}

bool EngineTable::AllGone() const {
  for (const auto& instance : instances_)
    if (instance->HostRunning()) return false;
  return true;
}

void EngineTable::Dispatch(int32_t code, int32_t id, const void* block) {
  // Handled before the checks below: the end of a host must be noted even without a block or when
  // the instance is not ready.
  if (code == eng::kReportHostGone) {
    OnHostGone(id);
    return;
  }
  EngineInstance* instance = FindById(id);
  if (instance == nullptr || instance->Status() != kEngineReady || block == nullptr) return;
  instance->HandleReport(code, block);
}

bool EngineTable::QueryEngineInfo() {
  bool complete = true;
  // An instance may go while events run: look it up by id each time.
  std::vector<int32_t> ids;
  for (const auto& instance : instances_) ids.push_back(instance->Id());
  for (int32_t id : ids) {
    RunPendingEvents();
    EngineInstance* instance = FindById(id);
    if (instance == nullptr) continue;
    using Question = bool (*)(EngineInstance&);
    static constexpr Question kQuestions[] = {
        [](EngineInstance& e) { return e.HasRating(); },
        [](EngineInstance& e) { return e.HasOptions(); },
        [](EngineInstance& e) { return e.HasKind(); },
        [](EngineInstance& e) { return !e.GetName().empty(); },
        [](EngineInstance& e) { return !e.GetAuthor().empty(); },
    };
    for (Question question : kQuestions) {
      if (!App().IsEventLoopRunning()) return true;
      // No early exit: the remaining questions are still put to the engine after one has no
      // answer.
      if (!question(*instance)) complete = false;
    }
  }
  return complete;
}

// Handles one engine at a time, each with its own wait of up to 5000 ms, so three silent engines
// can take about 15 s.
void EngineTable::SendHashSizeToAll() {
  std::vector<int32_t> ids;
  for (const auto& instance : instances_) ids.push_back(instance->Id());
  for (int32_t id : ids) {
    RunPendingEvents();
    EngineInstance* instance = FindById(id);
    if (instance == nullptr) continue;
    // Read anew for each engine, since the events just run may have changed the default.
    const int32_t kb = defaultHashKb_;
    instance->PostHashSize(kb);
    WaitUntil(
        [this, id] {
          // The null test must come first: the engine may be unloaded during the wait, which also
          // ends it.
          EngineInstance* e = FindById(id);
          return e == nullptr || e->IsEndgameEngine() || e->HashKb() == e->WantedHashKb() ||
                 e->HostThread() == 0;
        },
        DeadlineIn(kHashWaitMs), id);
    RunPendingEvents();
  }
}

int64_t EngineTable::TotalHashKb() const {
  int64_t total = 0;
  for (const auto& instance : instances_)
    if (!instance->IsEndgameEngine()) total += instance->HashKb();
  return total;
}

// Appends without clearing the list. The pointers stay owned by the table, so UnloadAllEngines
// turns them into ids before it runs events.
void EngineTable::ListPlayingEngines(std::vector<EngineInstance*>& list) const {
  for (const auto& instance : instances_)
    if (!instance->IsEndgameEngine()) list.push_back(instance.get());
}

std::string EngineTable::LoadStatusText(int32_t code) {
  int word = msg::M_ENGINE_LOAD_ERROR;
  if (code == 0) word = msg::M_ENGINE_LOAD_OK;
  if (code == kEngineMappingFailed || code == kEngineViewFailed) word = msg::M_ENGINE_MAPPING_ERROR;
  return GetMessageText(msg::M_ENGINE_LOAD_STATUS) + " " + GetMessageText(word);
}

void EngineTable::ReportLoadStatus(int32_t code) { ErrorBox(LoadStatusText(code)); }

std::string EngineTable::EngineErrorText(const EngineInstance& instance) {
  // Stays in place for codes without a case, such as 4.
  int text = msg::M_ENGINE_UNKNOWN_ERROR_2;
  switch (instance.ErrorCode()) {
    case 1: text = msg::M_ENGINE_ALREADY_IN_USE; break;
    case 2: text = msg::M_ENGINE_NOT_ENOUGH_MEMORY; break;
    case 3: text = msg::M_ENGINE_UNKNOWN_ERROR_1; break;
    case 5: text = msg::M_ENGINE_MMSYSTEM_PROBLEM; break;
    case 6: text = msg::M_ENGINE_COULD_NOT_INITIALIZE; break;
    case 7: text = msg::M_ENGINE_UNKNOWN_ERROR; break;
    case 8: text = msg::M_ENGINE_NOT_VALID; break;
    case 9: text = msg::M_ENGINE_COULD_NOT_LOAD; break;
    default: break;
  }
  const std::string name = instance.Name().empty() ? GetMessageText(msg::M_ENGINE_DEFAULT_NAME) : instance.Name();
  return name + ": " + GetMessageText(text);
}

bool EngineTable::DropIfStartFailed(EngineInstance* instance) {
  if (instance == nullptr || instance->Status() != kEngineStartFailed) return false;
  // Shown before unloading, because the text is read from the instance.
  ShowEngineError(*instance);
  Unload(instance);
  return true;
}

// A failed start is explained by the instance's own error code, any other status that is not ready
// by the load status text.
void EngineTable::ShowEngineError(const EngineInstance& instance) {
  if (instance.Status() == kEngineReady) return;
  if (instance.Status() != kEngineStartFailed) {
    ReportLoadStatus(instance.Status());
    return;
  }
  ErrorBox(EngineErrorText(instance));
}

std::string GetEnginesDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the link the folder is relative to the working directory.
  if (ec) return "Engines";
  return (exe.parent_path() / "Engines").string();
}

// Of the digits only 0 is dropped: "Abc 5.01" becomes "Abc51" before StripAfterLast sees it.
std::string EngineNameKey(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != ' ' && c != '.' && c != '0' && c != '\'' && c != ':') key += c;
  return StripAfterLast(key, '/');
}

}  // namespace zh
