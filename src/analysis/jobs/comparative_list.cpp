/*
 * Keeps its own copy of the participants between LoadFrom and WriteTo, so edits leave the settings
 * alone until they are written back. The selection follows each change: the first entry after a
 * load or removal, the new one after an addition, -1 when nothing is left.
 */
#include "analysis/jobs/comparative_list.h"

#include <algorithm>

#include "analysis/analysis_params.h"

namespace zh {

void ComparativeEngineList::LoadFrom(const BlunderCheckParams& params) {
  participants_.clear();
  // The stored count can differ from the vector's length; taking the smallest bound keeps the
  // index inside it.
  const size_t count = std::min<size_t>({params.nEngines, params.engines.size(), kMaxEngines});
  for (size_t i = 0; i < count; ++i) {
    EngineSpec participant(kNewHashKb);
    participant.Assign(params.engines[i]);
    participants_.push_back(participant);
  }
  selected_ = participants_.empty() ? -1 : 0;
}

void ComparativeEngineList::WriteTo(BlunderCheckParams& params) const {
  // The vector grows but never shrinks, so slots past the written count may hold old entries;
  // nEngines tells which are used.
  params.engines.resize(std::max(params.engines.size(), BlunderCheckParams::kMaxEngines), EngineSpec(kNewHashKb));
  for (size_t i = 0; i < participants_.size(); ++i) params.engines[i].Assign(participants_[i]);
  params.nEngines = static_cast<uint32_t>(participants_.size());
  // A comparative run checks every move of the main line and writes whole lines as
  // variations.
  params.thresh = 0;
  params.text = false;
  params.mainline = true;
  params.variations = false;
  params.writeFullVar = true;
  params.training = false;
}

bool ComparativeEngineList::Add(const EngineSpec& participant) {
  // Duplicates are not looked for.
  if (participant.name.empty() || participant.path.empty() || participants_.size() >= kMaxEngines) return false;
  EngineSpec copy(kNewHashKb);
  copy.Assign(participant);
  participants_.push_back(copy);
  selected_ = static_cast<int>(participants_.size()) - 1;
  return true;
}

bool ComparativeEngineList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  participants_.erase(participants_.begin() + index);
  selected_ = participants_.empty() ? -1 : 0;
  return true;
}

bool ComparativeEngineList::Change(int index, const EngineSpec& participant) {
  if (index < 0 || index >= Count() || participant.name.empty() || participant.path.empty()) return false;
  participants_[static_cast<size_t>(index)].Assign(participant);
  return true;
}

std::string ComparativeEngineList::Line(int index) const {
  // An index out of range throws here, through vector::at, whereas Remove and Change return false.
  const EngineSpec& participant = At(index);
  return participant.name + " (" + std::to_string(participant.hash) + "kB)";
}

}  // namespace zh
