#include "analysis/jobs/comparative_list.h"

#include <algorithm>

#include "app/analysis_params.h"

namespace zh {

void ComparativeEngineList::LoadFrom(const BlunderCheckParams& params) {
  specs_.clear();
  const size_t count = std::min<size_t>({params.nEngines, params.engines.size(), kMaxEngines});
  for (size_t i = 0; i < count; ++i) {
    EngineSpec spec(kNewHashKb);
    spec.Assign(params.engines[i]);
    specs_.push_back(spec);
  }
  selected_ = specs_.empty() ? -1 : 0;
}

void ComparativeEngineList::WriteTo(BlunderCheckParams& params) const {
  params.engines.resize(std::max(params.engines.size(), BlunderCheckParams::kMaxEngines), EngineSpec(kNewHashKb));
  for (size_t i = 0; i < specs_.size(); ++i) params.engines[i].Assign(specs_[i]);
  params.nEngines = static_cast<uint32_t>(specs_.size());
  // A comparative run checks every move of the main line and writes whole lines as
  // variations.
  params.thresh = 0;
  params.text = false;
  params.mainline = true;
  params.variations = false;
  params.writeFullVar = true;
  params.training = false;
}

bool ComparativeEngineList::Add(const EngineSpec& spec) {
  if (spec.name.empty() || spec.path.empty() || specs_.size() >= kMaxEngines) return false;
  EngineSpec copy(kNewHashKb);
  copy.Assign(spec);
  specs_.push_back(copy);
  selected_ = static_cast<int>(specs_.size()) - 1;
  return true;
}

bool ComparativeEngineList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  specs_.erase(specs_.begin() + index);
  selected_ = specs_.empty() ? -1 : 0;
  return true;
}

bool ComparativeEngineList::Change(int index, const EngineSpec& spec) {
  if (index < 0 || index >= Count() || spec.name.empty() || spec.path.empty()) return false;
  specs_[static_cast<size_t>(index)].Assign(spec);
  return true;
}

std::string ComparativeEngineList::Line(int index) const {
  const EngineSpec& spec = At(index);
  return spec.name + " (" + std::to_string(spec.hash) + "kB)";
}

}  // namespace zh
