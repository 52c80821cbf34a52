// The engine list of the comparative analysis as its dialog edits it: at most 50
// engines, each shown as its name and hash size; the run can start only while the
// list holds one.
#pragma once

#include <string>
#include <vector>

#include "engines/engine_entry.h"

namespace zh {

class BlunderCheckParams;

class ComparativeEngineList {
 public:
  static constexpr size_t kMaxEngines = 50;
  // New entries are engine participants with this hash size.
  static constexpr int32_t kNewHashKb = 4096;

  // The params' list (and the fixed choices of a comparative run on WriteTo).
  void LoadFrom(const BlunderCheckParams& params);
  void WriteTo(BlunderCheckParams& params) const;

  // False (list unchanged) without a name or a module, or when the list is full.
  bool Add(const EngineSpec& participant);
  // The entry goes, later ones move up; the first remaining entry is selected.
  bool Remove(int index);
  bool Change(int index, const EngineSpec& participant);

  int Count() const { return static_cast<int>(participants_.size()); }
  const EngineSpec& At(int index) const { return participants_.at(static_cast<size_t>(index)); }
  // The list box line: "<name> (<hash>kB)".
  std::string Line(int index) const;
  int Selected() const { return selected_; }
  bool CanStart() const { return !participants_.empty(); }

 private:
  std::vector<EngineSpec> participants_;
  int selected_ = -1;
};

}  // namespace zh
