/*
 * Turns memory sizes into the limits and hash sizes of the engine dialogs, clamping values before
 * they are narrowed to 32 bits.
 */
#include "engines/hash_memory.h"

#include <algorithm>

namespace zh {

int64_t UsableMemoryKb(uint64_t physicalKb) {
  // Capped at 2^50 KB so that the multiplication by 9 below stays within 64 bits.
  const int64_t physical = static_cast<int64_t>(std::min<uint64_t>(physicalKb, uint64_t{1} << 50));
  // The two figures meet at 163840 KB: below that nine tenths is the larger, above it the physical
  // memory less 16384.
  return std::max<int64_t>(std::max(physical * 9 / 10, physical - 16384), 0);
}

int64_t FreeMemoryKb(int64_t usableKb, int64_t loadedHashKb) { return std::max<int64_t>(usableKb - loadedHashKb, 0); }

int32_t LoadHashFieldMaxMb(int64_t usableKb) {
  return static_cast<int32_t>(std::clamp<int64_t>(usableKb / 1024, 1, kLoadHashFieldMaxMb));
}

int32_t ParticipantHashMaxKb(uint64_t physicalKb) {
  const int64_t physical = static_cast<int64_t>(std::min<uint64_t>(physicalKb, uint64_t{1} << 50));
  return static_cast<int32_t>(std::clamp<int64_t>(physical * 8 / 10, kParticipantHashMinKb, kParticipantHashFieldMaxKb));
}

int32_t RoundedHashKb(int64_t mb) {
  // Clamped before multiplying so the product fits 32 bits. 17 MB is 17408 KB and becomes 16384;
  // 18 MB stays 18432.
  const int64_t kb = std::clamp<int64_t>(mb, 0, INT32_MAX / 1024) * 1024;
  if (kb > 14000 && kb < 18000) return 16384;
  if (kb > 29000 && kb < 36000) return 32768;
  if (kb > 60000 && kb < 72000) return 65536;
  return static_cast<int32_t>(kb);
}

}  // namespace zh
