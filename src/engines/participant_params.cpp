/*
 * Lets the user edit a copy of an engine's parameter list and stores the result in the
 * participant. The engine is found or loaded, waited for, its list cloned, filled with the
 * participant's values and edited; an engine loaded here is then unloaded. The default hash size
 * is changed for the duration, so every return path has to restore it.
 */
#include "engines/participant_params.h"

#include <filesystem>

#include "shell/message_ids.h"
#include "core/services.h"
#include "enginemodule/host/engine_host.h"
#include "engines/engine_params.h"
#include "engines/engine_table.h"
#include "engines/engine_unload.h"

namespace zh {

bool EditParticipantParameters(EngineTable& table, int32_t window, const std::string& modulePath, EngineSpec& participant,
                        const ParameterListEditor& edit) {
  const int32_t defaultHash = table.DefaultHashKb();
  table.SetDefaultHashKb(1024);
  const std::filesystem::path given(modulePath);
  const std::string path = given.is_absolute() ? modulePath : (std::filesystem::path(GetEnginesDirectory()) / given).string();

  EngineInstance* instance = table.FindByName(path);
  // Remembered so that an engine that was already loaded is left running at the end.
  const bool loadedHere = instance == nullptr;
  if (loadedHere) {
    int32_t error = 0;
    const int index = table.LoadEngine(window, path, error);
    instance = index >= 0 ? table.GetInstance(index) : nullptr;
    if (instance == nullptr) {
      table.SetDefaultHashKb(defaultHash);
      return false;
    }
  }
  // The id is kept across the wait and the editor, and the instance looked up again after each,
  // because the pointer may no longer be valid by then.
  const int32_t id = instance->Id();
  WaitForEnginesReady(table, id);
  instance = table.FindById(id);
  if (loadedHere && table.DropIfStartFailed(instance)) {
    table.SetDefaultHashKb(defaultHash);
    return false;
  }

  bool stored = false;
  eng::ParameterList* clone = nullptr;
  if (instance != nullptr && instance->Parameters() != nullptr) Func12(&clone, instance->Parameters());
  if (clone == nullptr) {
    ErrorBox(GetMessageText(msg::M_NO_ENGINE_PARAMETERS));
  } else {
    // Only the clone is edited, so cancelling leaves both the engine's own list and the
    // participant unchanged.
    participant.ApplyToList(clone);
    if (edit && edit(*clone, instance->GetName())) {
      // Rows beyond kMaxParams are not stored; the participant's arrays are filled only up to this
      // count.
      participant.SetParamCount(std::min<uint32_t>(clone->count, EngineSpec::kMaxParams));
      for (uint32_t i = 0; i < participant.ParamCount(); ++i) {
        participant.paramNames[i] = ParamName(clone->entries[i]);
        participant.paramValues[i] = CurrentRowValue(clone->entries[i]);
      }
      stored = true;
    }
  }
  if (loadedHere && (instance = table.FindById(id)) != nullptr) {
    // Fetched before Unload, while the instance can still be asked for it.
    const eng::EngineSlotRecord* slot = instance->SlotRecord();
    if (table.Unload(instance)) WaitAfterUnload(slot);
  }
  Func11(&clone);
  table.SetDefaultHashKb(defaultHash);
  return stored;
}

}  // namespace zh
