/*
 * Turns an engine's parameter entries into plain 32-bit row values and moves those values to and
 * from the engine's group in an ini file. A check box becomes 0 or 1, a number is held in its
 * range, and a choice becomes the index of its selected text. Value lists run parallel to the
 * entry list, so position i in one belongs to entry i in the other. Saving and loading both pass
 * values through the same clamping, and loading starts from the defaults, so a missing key leaves
 * a usable value.
 */
#include "engines/engine_params.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/toolbox/user_folder.h"
#include "enginemodule/host/engine_host.h"

namespace zh {
namespace {

const uint8_t* Block(const eng::ParameterSlot& slot) { return static_cast<const uint8_t*>(slot.pointer); }

// A block needs its two leading bytes, the text count and the selected index, so a smaller size
// counts as no block. The upper bound limits how far a size given by the engine can carry a read.
size_t BlockSize(const eng::ParameterEntry& entry) {
  if (entry.value_size < 2) return 0;
  return static_cast<size_t>(std::min(entry.value_size, enginehost::kMaxParameterValue));
}

// The selected index of a choice block, -1 without one.
int SelectedIndex(const eng::ParameterEntry& entry, const eng::ParameterSlot& slot) {
  const uint8_t* block = Block(slot);
  if (block == nullptr || BlockSize(entry) < 2) return -1;
  return block[1];
}

// A decimal from the file, saturated to 32 bits so that clamping sees its sign and size.
bool ReadSaturated(const ProfileFile& file, std::string_view key, int32_t& out) {
  const std::optional<std::string> text = file.ReadText(key);
  if (!text || text->find_first_not_of(" \t") == std::string::npos) return false;
  // Narrowing directly would wrap: 5000000000 would become 705032704, while saturated it is
  // INT32_MAX and later clamps to the entry's maximum. Text without leading digits reads as 0 and
  // still counts as found.
  const int64_t value = std::strtoll(text->c_str(), nullptr, 10);
  out = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

bool HasRow(const eng::ParameterEntry& entry) {
  return entry.type == kParamCheck || entry.type == kParamNumber || entry.type == kParamChoice;
}

// The name need not end in a zero byte: it stops at the first zero within the bounded length, else
// at the bound.
std::string ParamName(const eng::ParameterEntry& entry) {
  if (entry.name == nullptr || entry.name_length <= 0) return {};
  const size_t bound = static_cast<size_t>(std::min(entry.name_length, enginehost::kMaxParameterName));
  const void* end = std::memchr(entry.name, 0, bound);
  return std::string(entry.name, end ? static_cast<size_t>(static_cast<const char*>(end) - entry.name) : bound);
}

// After the two leading bytes each text is a length byte followed by its characters. With the
// bytes 2, 1, 2, 'O', 'n', 3, 'O', 'f', 'f' (size 9) the texts start at 2 and 5 and end exactly at
// 9, giving "On" and "Off" with index 1 selected.
std::vector<std::string> ChoiceTexts(const eng::ParameterEntry& entry) {
  std::vector<std::string> texts;
  const uint8_t* block = Block(entry.default_value);
  const size_t size = BlockSize(entry);
  if (entry.type != kParamChoice || block == nullptr || size < 2) return texts;
  size_t at = 2;
  for (int i = 0; i < block[0]; ++i) {
    if (at >= size || at + 1 + block[at] > size) break;  // a text beyond the block ends the list
    texts.emplace_back(reinterpret_cast<const char*>(block + at + 1), block[at]);
    at += 1 + block[at];
  }
  return texts;
}

int ChoiceCount(const eng::ParameterEntry& entry) { return static_cast<int>(ChoiceTexts(entry).size()); }

int32_t DefaultRowValue(const eng::ParameterEntry& entry) {
  switch (entry.type) {
    case kParamCheck:
      return (entry.default_value.value & 0xFF) != 0 ? 1 : 0;
    case kParamNumber: {
      // The limits are put in order first because std::clamp is undefined when the low bound
      // exceeds the high one.
      const int32_t lo = std::min(entry.minimum, entry.maximum), hi = std::max(entry.minimum, entry.maximum);
      return std::clamp(entry.default_value.value, lo, hi);
    }
    case kParamChoice: {
      const int index = SelectedIndex(entry, entry.default_value);
      return index >= 0 && index < ChoiceCount(entry) ? index : 0;
    }
    default:
      return 0;
  }
}

int32_t ClampRowValue(const eng::ParameterEntry& entry, int32_t value) {
  switch (entry.type) {
    case kParamCheck:
      return value != 0 ? 1 : 0;
    case kParamNumber: {
      const int32_t lo = std::min(entry.minimum, entry.maximum), hi = std::max(entry.minimum, entry.maximum);
      return std::clamp(value, lo, hi);
    }
    case kParamChoice:
      // An index outside the list falls back to the default choice, not to the nearest one, since
      // neighbouring texts have no order of size.
      return value >= 0 && value < ChoiceCount(entry) ? value : DefaultRowValue(entry);
    default:
      return 0;
  }
}

int32_t CurrentRowValue(const eng::ParameterEntry& entry) {
  switch (entry.type) {
    case kParamCheck:
      return (entry.current_value.value & 0xFF) != 0 ? 1 : 0;
    case kParamNumber:
      return ClampRowValue(entry, entry.current_value.value);
    case kParamChoice:
      return ClampRowValue(entry, SelectedIndex(entry, entry.current_value));
    default:
      return 0;
  }
}

void StoreRowValue(eng::ParameterEntry& entry, int32_t value) {
  value = ClampRowValue(entry, value);
  switch (entry.type) {
    case kParamCheck:
    case kParamNumber:
      entry.current_value.value = value;
      break;
    case kParamChoice:
      // Only the index byte changes; the count and texts stay in place. The count is itself one
      // byte, so a valid index is at most 254 and fits.
      if (entry.current_value.pointer != nullptr && BlockSize(entry) >= 2)
        static_cast<uint8_t*>(entry.current_value.pointer)[1] = static_cast<uint8_t>(value);
      break;
    default:
      break;
  }
}

std::vector<int32_t> CurrentRowValues(const eng::ParameterList* list) {
  std::vector<int32_t> values;
  if (list == nullptr || list->entries == nullptr) return values;
  // Entries without a row still add a 0, which keeps positions equal to those in the list.
  for (uint32_t i = 0; i < list->count; ++i) values.push_back(CurrentRowValue(list->entries[i]));
  return values;
}

std::vector<int32_t> DefaultRowValues(const eng::ParameterList* list) {
  std::vector<int32_t> values;
  if (list == nullptr || list->entries == nullptr) return values;
  for (uint32_t i = 0; i < list->count; ++i) values.push_back(DefaultRowValue(list->entries[i]));
  return values;
}

bool IsStorableName(std::string_view name) {
  if (name.empty() || name.front() == ';' || name.front() == '#') return false;
  if (name.find_first_of("=[]:\r\n") != std::string_view::npos) return false;
  // Blanks around a name do not survive the file.
  return name.front() != ' ' && name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
}

std::filesystem::path EnginesIniPath() { return UserConfigFolder() / "Engines.ini"; }

bool SaveEngineParams(ProfileFile& file, std::string_view group, const eng::ParameterList* list,
                      const std::vector<int32_t>& values, int32_t hashKb) {
  if (!IsStorableName(group)) return false;
  // Dropping the old group first removes keys of parameters that the engine no longer has. An
  // unstorable group name has already returned, with the file untouched.
  file.DeleteGroup(group);
  file.SelectGroup(group);
  file.AddGroup(group);
  if (list != nullptr && list->entries != nullptr) {
    for (uint32_t i = 0; i < list->count && i < values.size(); ++i) {
      const eng::ParameterEntry& entry = list->entries[i];
      const std::string name = ParamName(entry);
      if (!HasRow(entry) || !IsStorableName(name)) continue;
      const int32_t value = ClampRowValue(entry, values[i]);
      // A check box is written as 1 for off and 2 for on; loading reverses this.
      file.WriteLong(name, entry.type == kParamCheck ? (value != 0 ? 2 : 1) : value);
    }
  }
  if (hashKb > 0) file.WriteLong(kHashSizeKey, hashKb);
  return true;
}

// On success `values` is replaced, with one value per entry. `hashKb` is both input and output:
// zero or less means no hash size is looked up, and without a stored size the caller's value
// stays. When the group name is refused, neither is changed.
bool LoadEngineParams(ProfileFile& file, std::string_view group, const eng::ParameterList* list,
                      std::vector<int32_t>& values, int32_t& hashKb) {
  if (!IsStorableName(group)) return false;
  file.SelectGroup(group);
  values = DefaultRowValues(list);
  for (size_t i = 0; i < values.size(); ++i) {
    // With a null list `values` is empty, so the loop never reaches this dereference.
    const eng::ParameterEntry& entry = list->entries[i];
    const std::string name = ParamName(entry);
    if (!HasRow(entry) || !IsStorableName(name)) continue;
    int32_t stored = 0;
    if (!ReadSaturated(file, name, stored)) continue;
    // A stored number other than 2 switches the check box off, even where its default is on; only
    // an absent or blank key keeps the default.
    values[i] = entry.type == kParamCheck ? (stored == 2 ? 1 : 0) : ClampRowValue(entry, stored);
  }
  int32_t stored = 0;
  if (hashKb > 0 && ReadSaturated(file, kHashSizeKey, stored))
    hashKb = std::clamp(stored, kParamHashMinKb, kParamHashMaxKb);
  return true;
}

}  // namespace zh
