// The settings records as tables of fields: each field names its key, its type
// (by the member it points to), the values it can take and whether Save writes it.
// Load and Save walk the table, so the key order of the file is the table order.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "shell/board_colors.h"
#include "core/toolbox/profile_file.h"

namespace zh {

// A text stored as a full path.
struct PathRef {
  std::string* text;
};

// A 32-bit number stored as a flag (1 when set).
struct FlagRef {
  int32_t* value;
};

using IntTriple = std::array<int32_t, 3>;
using FieldRef = std::variant<int16_t*, int32_t*, uint32_t*, bool*, char32_t*, std::string*, PathRef, FlagRef,
                              FontSpec*, ColorRecord*, IntTriple*>;

// Visits a FieldRef with one lambda per type.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// The values a number can take: lo to hi, and when `only` is not empty, only those
// listed. For a font it is the height's range.
struct ValueRange {
  int64_t lo = std::numeric_limits<int64_t>::min();
  int64_t hi = std::numeric_limits<int64_t>::max();
  std::span<const int16_t> only = {};

  bool Holds(int64_t value) const;
};
constexpr ValueRange Between(int64_t lo, int64_t hi) { return {lo, hi}; }
constexpr ValueRange AtLeast(int64_t lo) { return {lo}; }
constexpr ValueRange OneOf(std::span<const int16_t> values) { return {0, -1, values}; }

struct SettingField {
  SettingField(const char* key, FieldRef target, bool written = true) : key(key), target(target), written(written) {}
  SettingField(const char* key, FieldRef target, ValueRange range, bool written = true)
      : key(key), target(target), written(written), ranges{range, range, range} {}
  // A triple with a range for each of its numbers.
  SettingField(const char* key, IntTriple* target, const std::array<ValueRange, 3>& ranges)
      : key(key), target(target), ranges(ranges) {}

  const char* key;
  FieldRef target;
  bool written = true;  // false: read by Load, dropped by the next Save
  std::array<ValueRange, 3> ranges{};
};

// Reads every field that has a non-empty value in the current group. A value that its
// field cannot take (outside its range or its type, a colour component above 65535)
// leaves the field as it was, so its default is used and the next Save writes it.
void LoadFields(const ProfileFile& file, std::span<const SettingField> fields);
// Reads a number into `target` when the key holds one that its type and `range` hold;
// otherwise the target keeps its value. True when it was read.
bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, int16_t& target);
bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, int32_t& target);
bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, uint32_t& target);

// Writes every field marked written into the current group, in table order.
void SaveFields(ProfileFile& file, std::span<const SettingField> fields);

// Empties `group` and selects it for writing.
void StartGroup(ProfileFile& file, const char* group);

}  // namespace zh
