/*
 * Keeps one entry per slot, whose yes and no bounds only tighten until another position or
 * question takes the slot.
 */
#include "enginemodule/mate/mate_table.h"

#include <algorithm>
#include <new>

namespace zh::mate {

bool MateTable::Allocate(size_t bytes) {
  // Freeing first means a failed allocation leaves the table empty, with count_ at zero.
  Free();
  const size_t count = std::max<size_t>(bytes / sizeof(Entry), 1);
  entries_.reset(new (std::nothrow) Entry[count]);
  if (!entries_) return false;
  count_ = count;
  return true;
}

void MateTable::Free() {
  entries_.reset();
  count_ = 0;
}

void MateTable::Clear() { std::fill_n(entries_.get(), count_, Entry{}); }

int MateTable::Probe(uint64_t key, Question question, int k) const {
  if (!entries_) return -1;
  const Entry& e = *Slot(key);
  if (e.key != key || e.question != static_cast<uint8_t>(question)) return -1;
  // With no_upto 2 and yes_within 5, k = 2 gives 0, k = 5 gives 1, and 3 or 4 stays unknown.
  if (e.yes_within != 0 && e.yes_within <= k) return 1;
  if (e.no_upto >= k) return 0;
  return -1;
}

void MateTable::Store(uint64_t key, Question question, int k, bool yes) {
  // The bounds are single bytes, so a larger k would wrap to a false small one.
  if (!entries_ || k <= 0 || k > 255) return;
  Entry& e = *Slot(key);
  if (e.key != key || e.question != static_cast<uint8_t>(question)) {
    e = Entry{};
    e.key = key;
    e.question = static_cast<uint8_t>(question);
  }
  const auto moves = static_cast<uint8_t>(k);
  if (yes)
    e.yes_within = e.yes_within == 0 ? moves : std::min(e.yes_within, moves);
  else
    e.no_upto = std::max(e.no_upto, moves);
}

}  // namespace zh::mate
