/*
 * Moves settings between a profile group and the members that hold them, driven by a table of
 * fields. The variant in each field picks the matching read or write, and a value read is checked
 * in a temporary before it replaces the member, so a refused one leaves the earlier setting
 * intact. Loading works on the group that the caller has selected; saving normally follows
 * StartGroup, which empties the group first. A type added to FieldRef needs a lambda in both
 * visits, or the code does not compile.
 */
#include "shell/settings_fields.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/toolbox/number_text.h"

namespace zh {
namespace {

Rgb16 ToRgb(const ColorRecord& c) { return Rgb16{c.red, c.green, c.blue}; }
ColorRecord FromRgb(const Rgb16& c) { return ColorRecord::Rgb(c.red, c.green, c.blue); }

// The number of a key when it is there and both its type and its range hold it.
template <class T>
std::optional<T> ReadNumber(const ProfileFile& file, std::string_view key, const ValueRange& range) {
  const std::optional<std::string> text = file.ReadText(key);
  // A missing key and an empty value count alike as nothing read, so the caller's default
  // survives.
  if (!text || text->empty()) return std::nullopt;
  const int64_t value = ParseDecimal(*text);
  // The check is made in 64 bits before the cast: 40000 for an int16_t is refused here, where
  // narrowing it would give -25536.
  if (value < int64_t{std::numeric_limits<T>::min()} || value > int64_t{std::numeric_limits<T>::max()} ||
      !range.Holds(value))
    return std::nullopt;
  return static_cast<T>(value);
}

template <class T>
bool ReadInto(const ProfileFile& file, std::string_view key, const ValueRange& range, T& target) {
  const std::optional<T> value = ReadNumber<T>(file, key, range);
  if (value) target = *value;
  return value.has_value();
}

}  // namespace

bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, int16_t& target) {
  return ReadInto(file, key, range, target);
}
bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, int32_t& target) {
  return ReadInto(file, key, range, target);
}
bool ReadInRange(const ProfileFile& file, std::string_view key, const ValueRange& range, uint32_t& target) {
  return ReadInto(file, key, range, target);
}

bool ValueRange::Holds(int64_t value) const {
  // A list replaces the bounds altogether. OneOf sets them to 0 and -1, which no number satisfies,
  // so an empty list refuses every value.
  if (!only.empty()) return std::find(only.begin(), only.end(), value) != only.end();
  return value >= lo && value <= hi;
}

void LoadFields(const ProfileFile& file, std::span<const SettingField> fields) {
  for (const SettingField& f : fields) {
    const std::string_view key = f.key;
    // Single-valued fields use the first range; the constructor that takes one range copies it to
    // all three places.
    const ValueRange& range = f.ranges[0];
    std::visit(Overload{
                   [&](int16_t* v) { ReadInRange(file, key, range, *v); },
                   [&](int32_t* v) { ReadInRange(file, key, range, *v); },
                   [&](uint32_t* v) { ReadInRange(file, key, range, *v); },
                   [&](bool* v) { file.ReadFlag(key, *v); },
                   [&](char32_t* v) { file.ReadChar(key, *v); },
                   [&](std::string* v) { file.ReadString(key, *v); },
                   [&](PathRef p) {
                     std::filesystem::path path;
                     if (file.ReadPath(key, path)) *p.text = path.string();
                   },
                   [&](FlagRef r) {
                     // Any non-zero number counts as set, but a flag that is read normalises the
                     // member to 1 or 0.
                     bool flag = *r.value != 0;
                     if (file.ReadFlag(key, flag)) *r.value = flag ? 1 : 0;
                   },
                   [&](FontSpec* v) {
                     FontSpec font = *v;
                     // The height is tested on a copy, so a font with a refused height changes
                     // neither its size nor its other attributes.
                     if (file.ReadFont(key, font) && range.Holds(font.height)) *v = font;
                   },
                   [&](ColorRecord* v) {
                     IntTriple rgb{};
                     if (!file.ReadIntTriple(key, rgb)) return;
                     // Components are tested while still 32 bits wide; 65536 cast to uint16_t
                     // would turn into 0 and pass as a valid colour.
                     if (std::all_of(rgb.begin(), rgb.end(), [](int32_t c) { return c >= 0 && c <= 0xFFFF; }))
                       *v = FromRgb(Rgb16{static_cast<uint16_t>(rgb[0]), static_cast<uint16_t>(rgb[1]),
                                          static_cast<uint16_t>(rgb[2])});
                   },
                   [&](IntTriple* v) {
                     IntTriple read{};
                     if (!file.ReadIntTriple(key, read)) return;
                     // The triple is taken whole or not at all: one number outside its own range
                     // discards the other two as well.
                     for (size_t i = 0; i < read.size(); ++i)
                       if (!f.ranges[i].Holds(read[i])) return;
                     *v = read;
                   },
               },
               f.target);
  }
}

void SaveFields(ProfileFile& file, std::span<const SettingField> fields) {
  for (const SettingField& f : fields) {
    // After StartGroup has emptied the group, a skipped key is gone from the file, which is how a
    // field that is read but not written disappears.
    if (!f.written) continue;
    const std::string_view key = f.key;
    std::visit(Overload{
                   [&](int16_t* v) { file.WriteShort(key, *v); },
                   [&](int32_t* v) { file.WriteLong(key, *v); },
                   [&](uint32_t* v) { file.WriteULong(key, *v); },
                   [&](bool* v) { file.WriteFlag(key, *v); },
                   [&](char32_t* v) { file.WriteChar(key, *v); },
                   [&](std::string* v) { file.WriteString(key, *v); },
                   [&](PathRef p) {
                     if (p.text->empty())
                       file.WriteString(key, "");
                     else
                       file.WritePath(key, *p.text);
                   },
                   [&](FlagRef r) { file.WriteFlag(key, *r.value != 0); },
                   [&](FontSpec* v) { file.WriteFont(key, *v); },
                   [&](ColorRecord* v) { file.WriteColor(key, ToRgb(*v)); },
                   [&](IntTriple* v) { file.WriteIntTriple(key, *v); },
               },
               f.target);
  }
}

// Keys left from earlier saves go with the deletion, so the caller must write again everything the
// group is to keep.
void StartGroup(ProfileFile& file, const char* group) {
  file.DeleteGroup(group);
  file.SelectGroup(group);
}

}  // namespace zh
