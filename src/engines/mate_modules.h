// The mate search engines: which module file to load when none is loaded, which
// kinds of mate search an engine offers, and the level the mate dialog hands back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zh {

// The number after "mate" in a module's file name (up to its first '.', any case);
// -1 when the name does not begin with "mate", 0 when no digits follow.
int MateModuleNumber(std::string_view fileName);
// The "*.eng" file of `folder` with the largest mate number (the first found of equal
// numbers); empty when there is none.
std::string FindMateModule(const std::string& folder);
// True when a loaded engine's name shows it searches for mates.
bool IsMateEngineName(std::string_view name);

// The option bits of the three kinds of mate search (radio 2, 3, 4) and their levels.
inline constexpr uint32_t kMateOptionBits[3] = {0x100, 0x200, 0x400};
inline constexpr int16_t kMateLevelTypes[3] = {9, 10, 11};
inline constexpr uint32_t kAnyMateOption = 0x700;
// The depth in plies of a mate in `moves`.
inline int32_t MateDepthPlies(int32_t moves) { return moves * 2 - 1; }
// The kind (0-2) that a level type checks: 10 or 13 the second, 11 or 14 the third.
int MateKindOfLevel(int levelType);

}  // namespace zh
