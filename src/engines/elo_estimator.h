// The strength side of an engine object: the time control it plays to, its
// user-defined mode, the engine's base rating, the estimate of its playing strength
// at that control, and the playing level that a requested opponent rating needs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engines/time_control.h"

namespace zh {

namespace eng {
struct PositionBlock;
}

// What level type 2 plays with: full strength (kind 1, a clock search) or a playing
// level 1 to 11 (kind 2, a search to the level's depth); `on` once it has been set.
struct EngineStrength {
  static constexpr int32_t kFull = 1;
  static constexpr int32_t kLevel = 2;
  int32_t level = 0;
  int32_t kind = kFull;
  bool on = false;
  bool operator==(const EngineStrength&) const = default;
};

class EloEstimator {
 public:
  static constexpr int32_t kUserMode = 5;
  static constexpr int32_t kFullStrength = 32767;
  static constexpr int32_t kWholeGame = 1000;
  static constexpr int32_t kDefaultSecondsPerMove = 5;
  static constexpr int32_t kLevels = 11;
  // Lower bounds of the rating bands; band i gives level i + 1.
  static constexpr std::array<int32_t, kLevels + 1> kBandBounds = {1000, 1500, 1750, 1820, 1920, 2020,
                                                                   2120, 2220, 2320, 2420, 2520, 2620};

  // Takes up to three periods; the mode and the seconds per move follow the first.
  void SetTimeControl(std::span<const TimePeriod> periods);
  // Base and increment in hundredths of a second; `moves` 1000 (or none) is the whole
  // game.
  void SetTimeControl(int32_t base, int32_t increment, int32_t moves);
  void ResetSecondsPerMove() { seconds_ = kDefaultSecondsPerMove; }
  void SetUserMode() { mode_ = kUserMode; }
  void SetBaseRating(int32_t rating) { rating_ = rating; }
  void SetEngineRating(int32_t rating) { rating_ = rating; }
  void SetTargetRating(int32_t rating) { target_ = rating; }

  int32_t Mode() const { return mode_; }
  int32_t EngineRating() const { return rating_; }
  int32_t BaseRating() const { return rating_; }
  int32_t TargetRating() const { return target_; }
  int32_t SecondsPerMove() const { return seconds_; }
  const std::array<TimePeriod, TimeControl::kPeriods>& Control() const { return control_; }

  // The base rating plus the bonus of the seconds per move.
  int32_t Estimate() const;
  static int32_t Bonus(int32_t seconds);
  int32_t MinRating() const { return Estimate() - 910; }
  // The smallest of 1500, 1550, ... whose level is at least 5.
  int32_t MaxRating() const;
  // 1 to 11; `randomise` may raise a rating inside a band by one level, the more
  // likely the nearer it lies to the band's lower bound.
  int32_t LevelFor(int32_t rating, bool randomise) const;
  int32_t OpponentRating() const;
  void ApplyTo(EngineStrength& strength) const;

  // The depth a playing level searches to.
  static int16_t DepthOfLevel(int32_t level);
  // One line: a clock search, or at a playing level a search to its depth.
  void FillBlock(eng::PositionBlock& block, const EngineStrength& strength) const;

 private:
  std::array<TimePeriod, TimeControl::kPeriods> control_{};
  int32_t mode_ = kUserMode;
  int32_t rating_ = 2400;
  int32_t seconds_ = kDefaultSecondsPerMove;
  int32_t target_ = kFullStrength;
};

}  // namespace zh
