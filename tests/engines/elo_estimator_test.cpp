// The engine's strength estimate: seconds per move of a time control, the bonus bands,
// the rating range, playing levels with and without chance, and the strength applied.
#include <gtest/gtest.h>

#include <cstdint>

#include "engines/chess_engine.h"
#include "engines/elo_estimator.h"
#include "enginemodule/interface/records.h"

namespace zh {
namespace {

// Random numbers from a seeded generator.
class SeededRandom final : public RandomService {
 public:
  explicit SeededRandom(uint32_t seed) : state_(seed) {}
  uint32_t Next() override {
    state_ ^= state_ << 13, state_ ^= state_ >> 17, state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

TEST(EloEstimator, BlitzControlGivesTheRatingRange) {
  EloEstimator e;
  e.SetTimeControl(24000, 200, 1000);
  EXPECT_EQ(e.SecondsPerMove(), 6);
  EXPECT_EQ(e.Estimate(), 2540);
  EXPECT_EQ(e.MinRating(), 1630);
  EXPECT_EQ(e.MaxRating(), 2100);
  EXPECT_EQ(e.OpponentRating(), 2540);  // full strength asked
  e.SetTargetRating(2100);
  EXPECT_EQ(e.OpponentRating(), 2100);
  e.SetTargetRating(2101);
  EXPECT_EQ(e.OpponentRating(), 2540);

  // The same through the periods of an engine object.
  ChessEngine engine;
  engine.SetTimeControl(nullptr, kBlitzControl);
  EXPECT_EQ(engine.Estimator.SecondsPerMove(), 6);
}

TEST(EloEstimator, SecondsPerMoveOfAControl) {
  struct Case {
    int32_t base, increment, moves, seconds;
  };
  const Case cases[] = {
      {720000, 0, 40, 180},   {360000, 0, 20, 180},  {18000, 0, 1000, 3}, {500, 0, 1, 5},
      {24000, 200, 0, 6},     {24000, 200, -3, 6},   {0, 0, 0, 0},        {599, 199, 1, 6},
  };
  for (const Case& c : cases) {
    EloEstimator e;
    e.SetTimeControl(c.base, c.increment, c.moves);  // no division by 0 moves
    EXPECT_EQ(e.SecondsPerMove(), c.seconds) << c.base << " " << c.moves;
  }
  EloEstimator e;
  e.SetTimeControl(24000, 0, 0);
  e.ResetSecondsPerMove();
  EXPECT_EQ(e.SecondsPerMove(), 5);
}

TEST(EloEstimator, BonusBands) {
  const int32_t cases[][2] = {{-1, -2}, {0, 200}, {3, 200}, {4, 140}, {7, 140},  {8, 100},  {19, 100},
                              {20, 80}, {49, 80}, {50, 50}, {99, 50}, {100, 0},  {199, 0},  {200, -1}};
  for (const auto& c : cases) EXPECT_EQ(EloEstimator::Bonus(c[0]), c[1]) << c[0];
}

TEST(EloEstimator, LevelsAtTheBandBounds) {
  EloEstimator e;
  e.SetTimeControl(19900, 0, 1);  // 199 s a move: the estimate is the base rating
  ASSERT_EQ(e.Estimate(), 2400);
  const auto& b = EloEstimator::kBandBounds;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    EXPECT_EQ(e.LevelFor(b[i], false), static_cast<int32_t>(i) + 1) << b[i];
    EXPECT_EQ(e.LevelFor(b[i + 1] - 1, false), static_cast<int32_t>(i) + 1) << b[i + 1] - 1;
    EXPECT_EQ(e.LevelFor(b[i], true), static_cast<int32_t>(i) + 1) << b[i];  // on the bound: never raised
  }
  EXPECT_EQ(e.LevelFor(999, false), 1);
  EXPECT_EQ(e.LevelFor(2620, false), 1);
  EXPECT_EQ(e.LevelFor(2619, true), 11);  // the last band is never raised
  // The rating is normalised by the estimate.
  e.SetTimeControl(300, 0, 1);  // 3 s: +200
  EXPECT_EQ(e.LevelFor(1920 + 200, false), 5);
}

TEST(EloEstimator, ChanceOfTheNextLevelFallsAcrossTheBand) {
  SeededRandom random(12345);
  ScopedServices installed(Services{.random = &random});
  EloEstimator e;
  e.SetTimeControl(19900, 0, 1);
  struct Case {
    int band;  // index of the band
    int32_t offset;
  };
  for (const Case& c : {Case{0, 1}, Case{0, 250}, Case{0, 499}, Case{1, 60}, Case{3, 33}, Case{9, 99}}) {
    const int32_t low = EloEstimator::kBandBounds[static_cast<size_t>(c.band)];
    const int32_t width = EloEstimator::kBandBounds[static_cast<size_t>(c.band) + 1] - low;
    int raised = 0;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i) {
      const int32_t level = e.LevelFor(low + c.offset, true);
      ASSERT_TRUE(level == c.band + 1 || level == c.band + 2);
      raised += level == c.band + 2;
    }
    const double expected = static_cast<double>(width - 1 - c.offset) / width;
    EXPECT_NEAR(static_cast<double>(raised) / kDraws, expected, 0.01) << c.band << " " << c.offset;
  }
}

TEST(EloEstimator, AppliedStrengthAndItsSearch) {
  SeededRandom random(7);
  ScopedServices installed(Services{.random = &random});
  EloEstimator e;
  e.SetTimeControl(24000, 200, 1000);
  EngineStrength strength;
  e.SetTargetRating(2101);
  e.ApplyTo(strength);
  EXPECT_EQ(strength, (EngineStrength{0, EngineStrength::kFull, true}));
  eng::PositionBlock block{};
  e.FillBlock(block, strength);
  EXPECT_EQ(block.lines_wanted, 1);
  EXPECT_EQ(block.mode, 1);
  EXPECT_EQ(block.depth, 0);

  e.SetTargetRating(1630 + 140);  // normalised 1630: band 1
  e.ApplyTo(strength);
  EXPECT_EQ(strength.kind, EngineStrength::kLevel);
  EXPECT_TRUE(strength.level == 2 || strength.level == 3);
  e.FillBlock(block, strength);
  EXPECT_EQ(block.mode, 2);
  EXPECT_EQ(block.depth, EloEstimator::DepthOfLevel(strength.level));
  EXPECT_LT(EloEstimator::DepthOfLevel(1), EloEstimator::DepthOfLevel(11));

  // A query keeps the strength aside and gives it back.
  ChessEngine engine;
  engine.Strength = strength;
  engine.SaveQueryParams();
  engine.Strength = {};
  engine.RestoreQueryParams();
  EXPECT_EQ(engine.Strength, strength);
}

}  // namespace
}  // namespace zh
