/*
 * Turns a time control and a base rating into a playing strength. The first period is reduced to
 * seconds per move, whose bonus is added to the rating, and a requested rating is placed in a band
 * relative to that estimate. ApplyTo picks a level from it, or full strength above MaxRating, and
 * FillBlock makes that a depth or clock search. Ratings and time control must be set before
 * ApplyTo, which reads them.
 */
#include "engines/elo_estimator.h"

#include <algorithm>

#include "core/services.h"
#include "enginemodule/interface/records.h"

namespace zh {
namespace {

constexpr int16_t kClockSearch = 1, kDepthSearch = 2;
// The depth of playing levels 1 to 11.
constexpr std::array<int16_t, EloEstimator::kLevels> kLevelDepth = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int32_t kMaxRatingStep = 50;
constexpr int32_t kMaxRatingLevel = 5;

}  // namespace

void EloEstimator::SetTimeControl(std::span<const TimePeriod> periods) {
  control_ = {};
  std::copy_n(periods.begin(), std::min(periods.size(), control_.size()), control_.begin());
  mode_ = control_[0].ControlType;
  SetTimeControl(control_[0].Time, control_[0].TimePerMove, control_[0].Moves);
}

// A whole game with base 30000 and increment 200 gives 30000 / 6000 + 2 = 7 seconds per move.
void EloEstimator::SetTimeControl(int32_t base, int32_t increment, int32_t moves) {
  // A period without a number of moves is played to the end of the game.
  const int64_t perMove = moves == kWholeGame || moves <= 0 ? int64_t{base} / 6000 : int64_t{base} / 100 / moves;
  seconds_ = static_cast<int32_t>(std::clamp<int64_t>(perMove + increment / 100, INT32_MIN, INT32_MAX));
}

int32_t EloEstimator::Bonus(int32_t s) {
  if (s < 0) return -2;
  if (s < 4) return 200;
  if (s < 8) return 140;
  if (s < 20) return 100;
  if (s < 50) return 80;
  if (s < 100) return 50;
  if (s < 200) return 0;
  return -1;
}

int32_t EloEstimator::Estimate() const { return rating_ + Bonus(seconds_); }

int32_t EloEstimator::MaxRating() const {
  // With an estimate of 2540, 2050 maps to 1910 and level 4, while 2100 maps to 1960 and level 5,
  // so 2100 is the answer.
  int32_t rating = 1500;
  // The level grows with the rating; the bound keeps an absurd base rating finite.
  while (LevelFor(rating, false) < kMaxRatingLevel && rating < 1500 + 200 * kMaxRatingStep) rating += kMaxRatingStep;
  return rating;
}

int32_t EloEstimator::LevelFor(int32_t rating, bool randomise) const {
  const int64_t r = int64_t{rating} + 2400 - Estimate();
  if (r < kBandBounds.front() || r >= kBandBounds.back()) return 1;
  size_t c = 0;
  while (r >= kBandBounds[c + 1]) ++c;
  // For r = 1850 in the band 1820-1920 the offset is 30 of 100, so remainders 31 to 99 raise the
  // level from 4 to 5. Stopping at c = 9 keeps the result within 11.
  if (randomise && c <= 9 && r != kBandBounds[c]) {
    const uint32_t width = static_cast<uint32_t>(kBandBounds[c + 1] - kBandBounds[c]);
    const int64_t offset = r - kBandBounds[c];
    if (Random().Next() % width > offset) ++c;
  }
  return static_cast<int32_t>(c) + 1;
}

int32_t EloEstimator::OpponentRating() const { return target_ <= MaxRating() ? target_ : Estimate(); }

void EloEstimator::ApplyTo(EngineStrength& strength) const {
  if (target_ > MaxRating()) {
    strength.level = 0;
    strength.kind = EngineStrength::kFull;
  } else {
    strength.level = LevelFor(target_, true);
    strength.kind = EngineStrength::kLevel;
  }
  strength.on = true;
}

int16_t EloEstimator::DepthOfLevel(int32_t level) {
  return kLevelDepth[static_cast<size_t>(std::clamp(level, 1, kLevels) - 1)];
}

void EloEstimator::FillBlock(eng::PositionBlock& block, const EngineStrength& strength) const {
  block.lines_wanted = 1;
  if (strength.on && strength.kind == EngineStrength::kLevel) {
    block.mode = kDepthSearch;
    block.depth = DepthOfLevel(strength.level);
  } else {
    block.mode = kClockSearch;
    block.depth = 0;
  }
}

}  // namespace zh
