// The memory figures of the engine dialogs: usable and free memory, the hash maxima
// of the hash fields, the rounding of a hash size given in MB and the hash presets.
// Every figure is computed in 64 bits and only then brought into a field's range.
#pragma once

#include <array>
#include <cstdint>

namespace zh {

// Memory the engines may use: the larger of nine tenths of the physical memory and
// the physical memory less 16 MB (KB).
int64_t UsableMemoryKb(uint64_t physicalKb);
// Usable memory less the hash of the loaded engines, not below 0.
int64_t FreeMemoryKb(int64_t usableKb, int64_t loadedHashKb);

// The load dialog's hash field (MB) holds five digits.
inline constexpr int32_t kLoadHashFieldMaxMb = 99999;
int32_t LoadHashFieldMaxMb(int64_t usableKb);

// The hash fields of the participant and selection dialogs (KB) hold six digits and
// reach 80 % of the physical memory.
inline constexpr int32_t kParticipantHashMinKb = 1024;
inline constexpr int32_t kParticipantHashFieldMaxKb = 999999;
int32_t ParticipantHashMaxKb(uint64_t physicalKb);

// A hash size in MB as engines are loaded with it: near 16, 32 and 64 MB the power of
// two, any other size exactly.
int32_t RoundedHashKb(int64_t mb);

// The six hash presets of the load dialog: the size and the free memory it needs.
struct HashPreset {
  int32_t kb;
  int32_t needsFreeKb;
};
inline constexpr std::array<HashPreset, 6> kHashPresets = {{
    {8192, 1000}, {16384, 18000}, {32768, 34000}, {45056, 46000}, {65536, 66000}, {131072, 132000}}};

}  // namespace zh
