// The rows of an engine's parameter list as the parameter dialog shows them, and the
// engine parameter file "Engines.ini" that keeps them per engine.
//
// A row's value is one number: 1 or 0 for a check box, the number of a number entry,
// the selected index of a list entry. Every value that enters a row (from the file,
// from a participant, from the module) is brought into the entry's limits first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/toolbox/profile_file.h"
#include "enginemodule/interface/records.h"

namespace zh {

inline constexpr int32_t kParamCheck = 1;
inline constexpr int32_t kParamNumber = 2;
inline constexpr int32_t kParamChoice = 5;

// The hash row of the parameter dialog.
inline constexpr int32_t kParamHashMinKb = 1024;
inline constexpr int32_t kParamHashMaxKb = 4194304;
inline constexpr int32_t kParamHashStepKb = 4096;
inline constexpr const char* kHashSizeKey = "HashSize";

// Entries of types 1, 2 and 5 get a row; every other type is skipped.
bool HasRow(const eng::ParameterEntry& entry);
// The entry's name, bounded by its stored length.
std::string ParamName(const eng::ParameterEntry& entry);

// The choice texts of a list entry's default block (its choices), bounded by the
// entry's value size; none when the block is missing or damaged.
std::vector<std::string> ChoiceTexts(const eng::ParameterEntry& entry);
int ChoiceCount(const eng::ParameterEntry& entry);

// The value a row starts from: the entry's default or current value.
int32_t DefaultRowValue(const eng::ParameterEntry& entry);
int32_t CurrentRowValue(const eng::ParameterEntry& entry);
// `value` within the entry's limits: a check box 1 or 0, a number clamped to its
// minimum and maximum, a list index outside the choices the default index.
int32_t ClampRowValue(const eng::ParameterEntry& entry, int32_t value);
// Writes a row's value into the entry's current value (clamped; a list entry without
// a current block is left alone).
void StoreRowValue(eng::ParameterEntry& entry, int32_t value);

// The row values of every entry of the list (0 for an entry without a row).
std::vector<int32_t> CurrentRowValues(const eng::ParameterList* list);
std::vector<int32_t> DefaultRowValues(const eng::ParameterList* list);

// A name that can stand as a key or group of the file and read back as itself.
bool IsStorableName(std::string_view name);

// "Engines.ini" in the user's folder.
std::filesystem::path EnginesIniPath();

// Writes the group anew: every row by its entry's name (a check box "2" ticked, "1"
// not; numbers and list indexes in decimal) and "HashSize" when `hashKb` is above 0.
// Names that cannot be stored are skipped. False when the group name is empty or
// cannot be stored (nothing is written then).
bool SaveEngineParams(ProfileFile& file, std::string_view group, const eng::ParameterList* list,
                      const std::vector<int32_t>& values, int32_t hashKb);
// Sets `values` from the group: each row from its entry's default, or the file's
// value when the key is there and not empty (clamped). "HashSize" replaces `hashKb`
// when `hashKb` is above 0 and the key is there (clamped to the hash row's limits).
// False when the group name is empty or cannot be stored (nothing is read then).
bool LoadEngineParams(ProfileFile& file, std::string_view group, const eng::ParameterList* list,
                      std::vector<int32_t>& values, int32_t& hashKb);

}  // namespace zh
