// The fields of the clock dialogs and the periods they stand for.
#include <gtest/gtest.h>

#include "engines/clock_fields.h"

namespace zh {
namespace {

bool Same(const TimePeriod& a, const TimePeriod& b) {
  return a.Time == b.Time && a.TimePerMove == b.TimePerMove && a.Moves == b.Moves && a.ControlType == b.ControlType;
}
#define EXPECT_PERIOD(a, ...) EXPECT_TRUE(Same(a, TimePeriod __VA_ARGS__))

TEST(TournamentClock, ClassicalControlReadsBackUnchanged) {
  const ClockPeriods periods{TimePeriod{720000, 0, 40, 1}, TimePeriod{360000, 0, 20, 1}, TimePeriod{180000, 0, 1000, 0}};
  const TournamentClockFields f = TournamentFieldsFrom(periods);
  EXPECT_EQ(f, (TournamentClockFields{2, 0, 40, 1, 0, 20, 0, 30}));
  const ClockPeriods back = TournamentFieldsTo(f);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(back[i], periods[i])) << i;
}

TEST(TournamentClock, FillingFromOtherControls) {
  // One period of moves, then the rest of the game in period 2.
  EXPECT_EQ(TournamentFieldsFrom({TimePeriod{540000, 0, 40, 1}, TimePeriod{90000, 0, 1000, 0}, TimePeriod{}}),
            (TournamentClockFields{1, 30, 40, 0, 0, 0, 0, 15}));
  // No period of moves: the first period is the rest of the game.
  EXPECT_EQ(TournamentFieldsFrom({TimePeriod{30000, 200, 1000, 3}, TimePeriod{}, TimePeriod{}}),
            (TournamentClockFields{}));
  EXPECT_EQ(TournamentFieldsFrom({TimePeriod{366000, 0, 1000, 0}, TimePeriod{}, TimePeriod{}}),
            (TournamentClockFields{0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST(TournamentClock, ReadingBack) {
  // An empty first period: the second becomes period 1, the rest periods 2 and 3.
  ClockPeriods p = TournamentFieldsTo(TournamentClockFields{0, 0, 40, 1, 0, 20, 0, 30});
  EXPECT_PERIOD(p[0], {360000, 0, 20, 1});
  EXPECT_PERIOD(p[1], {180000, 0, 1000, 0});
  EXPECT_PERIOD(p[2], {180000, 0, 1000, 0});
  // Every field 0: three unused periods.
  p = TournamentFieldsTo(TournamentClockFields{});
  for (const TimePeriod& period : p) EXPECT_PERIOD(period, {0, 0, 0, 1});
  // A time without moves does not count; no rest gives an unused period.
  p = TournamentFieldsTo(TournamentClockFields{2, 0, 40, 1, 0, 0, 0, 0});
  EXPECT_PERIOD(p[0], {720000, 0, 40, 1});
  EXPECT_PERIOD(p[1], {0, 0, 0, 1});
  EXPECT_PERIOD(p[2], {0, 0, 0, 1});
}

TEST(BlitzClock, FillingAndReadingBack) {
  ClockPeriods p{TimePeriod{720000, 0, 40, 1}, TimePeriod{}, TimePeriod{}};
  EXPECT_EQ(BlitzFieldsFrom(p), (BlitzClockFields{4, 2, 0, 0}));
  p = {TimePeriod{300000, 300, 1000, 3}, TimePeriod{60000, 6500, 1000, 5}, TimePeriod{}};
  EXPECT_EQ(BlitzFieldsFrom(p), (BlitzClockFields{50, 3, 10, 5}));

  BlitzFieldsTo(BlitzClockFields{5, 0, 2, 1}, p);
  EXPECT_PERIOD(p[0], {30000, 0, 1000, 0});
  EXPECT_PERIOD(p[1], {12000, 100, 1000, 5});
  BlitzFieldsTo(BlitzClockFields{3, 2, 0, 0}, p);
  EXPECT_PERIOD(p[0], {18000, 200, 1000, 3});
}

TEST(BlitzClock, PresetsOnlySetTheFields) {
  const std::pair<int, BlitzClockFields> cases[] = {{1, {5, 0, 0, 0}}, {2, {10, 0, 0, 0}}, {3, {25, 0, 0, 0}},
                                                    {4, {60, 0, 0, 0}}, {5, {4, 2, 0, 0}},  {6, {2, 12, 0, 0}}};
  for (const auto& [button, fields] : cases) EXPECT_EQ(BlitzPreset(button, BlitzClockFields{9, 9, 9, 9}), fields);
  EXPECT_EQ(BlitzPreset(7, BlitzClockFields{9, 9, 9, 9}), (BlitzClockFields{9, 9, 9, 9}));
}

}  // namespace
}  // namespace zh
