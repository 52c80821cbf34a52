/*
 * Carries a participant's settings between the settings file, the object and a running engine.
 * Write and Read use the same numbered keys, and Read sizes the parameter arrays before filling
 * them. SendParams copies the engine's own list, lets ApplyToList overwrite the values whose names
 * match, and posts the copy.
 */
#include "engines/engine_entry.h"

#include <algorithm>

#include "enginemodule/host/engine_host.h"
#include "engines/engine_instance.h"
#include "engines/engine_params.h"

namespace zh {
namespace {

std::string Key(const char* stem, int n) { return stem + std::to_string(n); }
std::string ParamKey(const char* stem, int n, size_t k) {
  return Key(stem, n) + "_" + std::to_string(k);
}

// 8-bit components scale to the settings file's 16-bit ones and back by the high byte.
Rgb16 ToRgb16(uint32_t packed) {
  // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 0x80 becomes
  // 0x8080; the shift by 8 in FromRgb16 then gives the same byte back.
  auto c = [&](int shift) { return static_cast<uint16_t>(((packed >> shift) & 0xFF) * 257); };
  return Rgb16{c(0), c(8), c(16)};
}
uint32_t FromRgb16(const Rgb16& c) {
  auto high = [](uint16_t v) { return static_cast<uint32_t>(v >> 8); };
  return high(c.red) | high(c.green) << 8 | high(c.blue) << 16;
}

}  // namespace

void EngineSpec::Assign(const EngineSpec& other) {
  if (&other != this) *this = other;
}

void EngineSpec::LookUpRating(const RatingList* ratings) {
  if (ratings != nullptr) elo = ratings->RatingOf(name, "");
}

void EngineSpec::ApplyToList(eng::ParameterList* list) const {
  if (list == nullptr || list->entries == nullptr) return;
  for (size_t k = 0; k < paramNames.size(); ++k) {
    // The scan goes on after a match, so entries that share a name all take the value; of two
    // stored parameters with one name, the later wins.
    for (uint32_t i = 0; i < list->count; ++i) {
      eng::ParameterEntry& entry = list->entries[i];
      if (HasRow(entry) && ParamName(entry) == paramNames[k]) StoreRowValue(entry, paramValues[k]);
    }
  }
}

void EngineSpec::SendParams(EngineInstance& instance) const {
  if (paramNames.empty() || instance.Parameters() == nullptr) return;
  // PostParameters frees the instance's list before it copies its argument, so that list itself
  // cannot be passed. The clone stays ours and is freed here.
  eng::ParameterList* clone = nullptr;
  Func12(&clone, instance.Parameters());
  if (clone == nullptr) return;
  ApplyToList(clone);
  instance.PostParameters(clone);
  Func11(&clone);
}

void EngineSpec::SetParamCount(uint32_t n) {
  paramNames.assign(n, std::string());
  paramValues.assign(n, 0);
}

void EngineSpec::Write(ProfileFile& file, int n) const {
  file.WriteString(Key("Title", n), title);
  file.WriteString(Key("Name", n), name);
  file.WriteString(Key("Path", n), path);
  file.WriteLong(Key("Hash", n), hash);
  file.WriteLong(Key("Elo", n), elo);
  if (book.empty())
    file.WriteString(Key("Book", n), "");
  else
    file.WritePath(Key("Book", n), book);
  file.WriteColor(Key("Color", n), ToRgb16(color));
  file.WriteLong(Key("NParams", n), static_cast<int32_t>(ParamCount()));
  for (size_t k = 0; k < paramNames.size(); ++k) {
    file.WriteString(ParamKey("Param", n, k), paramNames[k]);
    file.WriteLong(ParamKey("Val", n, k), paramValues[k]);
  }
}

void EngineSpec::Read(const ProfileFile& file, int n) {
  file.ReadString(Key("Title", n), title);
  file.ReadString(Key("Name", n), name);
  file.ReadString(Key("Path", n), path);
  file.ReadLong(Key("Hash", n), hash);
  file.ReadLong(Key("Elo", n), elo);
  file.ReadString(Key("Book", n), book);
  Rgb16 rgb;
  file.ReadColor(Key("Color", n), rgb);
  color = FromRgb16(rgb);
  int32_t count = 0;
  file.ReadLong(Key("NParams", n), count);
  // The clamp comes before the cast: a count of -1 in the file would otherwise turn into
  // 4294967295 entries.
  SetParamCount(static_cast<uint32_t>(std::clamp<int32_t>(count, 0, kMaxParams)));
  for (size_t k = 0; k < paramNames.size(); ++k) {
    file.ReadString(ParamKey("Param", n, k), paramNames[k]);
    file.ReadLong(ParamKey("Val", n, k), paramValues[k]);
  }
}

}  // namespace zh
