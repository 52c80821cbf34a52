/*
 * Keeps the load dialog's entries sorted by text on insertion and records moves between its lists
 * as marks, without loading or unloading anything itself.
 */
#include "engines/module_table.h"

#include <algorithm>

namespace zh {

bool ModuleTable::Insert(ModuleEntry entry) {
  if (Full()) return false;
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.text,
                             [](const std::string& text, const ModuleEntry& e) { return text < e.text; });
  entries_.insert(at, std::move(entry));
  return true;
}

void ModuleTable::MarkMove(std::string_view text, bool intoLoaded) {
  for (ModuleEntry& e : entries_) {
    // The scan goes on after a match, because several entries may share one text.
    if (e.text != text) continue;
    e.loadMark = intoLoaded;
    e.unloadMark = !intoLoaded;
  }
}

}  // namespace zh
