// One participant of an engine match, tournament or multi-engine analysis: the
// engine module (or "human"), its titles, hash, book, rating, colour and the
// parameter values to send it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/toolbox/profile_file.h"

namespace zh {

namespace eng {
struct ParameterList;
}

class EngineInstance;

// The ratings of players by name, as a rating list gives them.
class RatingList {
 public:
  virtual ~RatingList() = default;
  // The rating of the player, 0 when the list does not know the player.
  virtual int32_t RatingOf(std::string_view lastName, std::string_view firstName) const = 0;
};

class EngineSpec {
 public:
  static constexpr uint32_t kMaxParams = 256;  // the host's own bound on parameter lists

  explicit EngineSpec(int32_t hashKb = 4096) : hash(hashKb) {}

  bool IsHuman() const { return path == "human"; }
  // Replaces the parameters by `n` empty names and zero values.
  void SetParamCount(uint32_t n);
  // Copies every field and the parameters of `other`.
  void Assign(const EngineSpec& other);
  // Elo from the rating that `ratings` gives for Name (none: left alone).
  void LookUpRating(const RatingList* ratings);
  // Every entry named like a stored parameter takes its value, clamped to the entry.
  void ApplyToList(eng::ParameterList* list) const;
  // The stored parameters go to the engine on a copy of its own list; nothing when
  // either side has none.
  void SendParams(EngineInstance& instance) const;
  uint32_t ParamCount() const { return static_cast<uint32_t>(paramNames.size()); }

  // The participant's keys with number `n` in the current group: Title<n>, Name<n>,
  // Path<n>, Hash<n>, Elo<n>, Book<n>, Color<n>, NParams<n>, Param<n>_<k>, Val<n>_<k>.
  void Write(ProfileFile& file, int n) const;
  void Read(const ProfileFile& file, int n);

  bool operator==(const EngineSpec&) const = default;

  std::string path;
  std::string title;
  std::string name;
  std::string book;
  int32_t hash;
  int32_t elo = 0;
  uint32_t color = 0;  // red in the low byte, then green, then blue
  std::vector<std::string> paramNames;
  std::vector<int32_t> paramValues;
};

}  // namespace zh
