/*
 * Maps a key to a bucket of four entries and finds there either the matching entry or one that may
 * be overwritten; a sampled scan estimates how full the table is.
 */
#include "enginemodule/zelkohome2/core/tt.h"

#include <cstring>

namespace zh::zelko2 {

TtEntry* TranspositionTable::Bucket(uint64_t key) const {
  const uint32_t low = static_cast<uint32_t>(key) & 0xFFFF;
  // Only key bits 0 to 12 survive the masks: low = 0x4001 gives entry 5, and byte offset 40 rounds
  // down to 32.
  const uint32_t entry = ((low << 2) | (low >> 14)) & 0x7FFF;
  uint8_t* segment = memory_.segment(SegmentSlot(key));
  return reinterpret_cast<TtEntry*>(segment + (entry * 8 & ~31u));
}

TranspositionTable::Probe TranspositionTable::Find(uint64_t key, int side, int depth) const {
  TtEntry* bucket = Bucket(key);
  const uint32_t check = CheckBits(key, side);
  TtEntry* smallest = nullptr;
  int smallest_depth = 0x100;
  for (int i = 0; i < 4; ++i) {
    TtEntry& e = bucket[i];
    if (e.word == TtMemory::kEmpty) {
      if (smallest_depth > -1) smallest = &e, smallest_depth = -1;
      // Keeps looking, since a match may sit behind an empty slot.
      continue;
    }
    if ((e.word & ~0xFFu) == check) return {&e, true};
    if (e.depth() < smallest_depth) smallest = &e, smallest_depth = e.depth();
  }
  // Depths 7, 3, 3, 9 offer the second entry at depth 4, but nothing at depth 3.
  if (smallest_depth < depth) return {smallest, false};
  return {};
}

int TranspositionTable::UsagePercent() const {
  const size_t bytes = memory_.bytes();
  if (bytes == 0 || memory_.fresh()) return 0;
  size_t used = 0;
  const uint8_t* base = memory_.segment(0);
  // Samples every 41st entry, moving through the bucket slots in turn.
  for (size_t offset = 0; offset + 4 <= bytes; offset += 82 * 4) {
    uint32_t word;
    std::memcpy(&word, base + offset, 4);
    if (word != TtMemory::kEmpty) used += 41;
  }
  return static_cast<int>((bytes / 16 + 100 * used + 4000) / (bytes / 8));
}

}  // namespace zh::zelko2
