// The table behind the load dialog's two lists: every loaded engine and every
// installed module that can still be loaded, kept in bytewise order of the shown text,
// with the marks that the user's moves between the lists leave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

struct ModuleEntry {
  int16_t engineIndex = -1;  // index in the engine table, -1 when not loaded
  int32_t engineId = 0;      // the loaded engine's id: indexes move as engines are unloaded
  bool loadMark = false;     // moved into the loaded list
  bool unloadMark = false;   // moved into the available list
  std::string path;
  std::string text;
  std::string author;
};

class ModuleTable {
 public:
  static constexpr size_t kMaxEntries = 64;

  // Inserts after the entries whose text does not compare greater; false when full.
  bool Insert(ModuleEntry entry);
  // A name moved into the loaded list (`intoLoaded`) or out of it: every entry with that
  // text gets that move's mark and loses the other.
  void MarkMove(std::string_view text, bool intoLoaded);

  const std::vector<ModuleEntry>& Entries() const { return entries_; }
  std::vector<ModuleEntry>& Entries() { return entries_; }
  size_t Size() const { return entries_.size(); }
  bool Full() const { return entries_.size() >= kMaxEntries; }

 private:
  std::vector<ModuleEntry> entries_;
};

}  // namespace zh
