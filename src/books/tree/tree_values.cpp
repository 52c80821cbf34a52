/*
 * Gives each candidate move a value from -125 to 125, where a lower value means a better or more
 * played move. ValuesFromGrades answers 1 when it has nothing usable, while ValuesFromStatistics
 * always answers 0 and falls back on plain game counts when no candidate has a finished game.
 */
#include "books/tree/tree_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zh {

// After a 1 the array may be partly filled and must not be used.
int ValuesFromGrades(const uint8_t* flags, const uint8_t* grades, int n, int* values) {
  bool graded = false;
  for (int i = 0; i < n; ++i) {
    if (flags[i] & (ZelkoItem::kPlainMove | ZelkoItem::kMarkedMove)) return 1;
    const int v = grades[i];
    // Grades up to 3 come to 0 and do not count as graded; 5 gives 15, so value 110, and 7 gives
    // 250, so -125.
    const int a = v <= 1 ? 0 : std::min(250, static_cast<int>(std::pow(4.0, v) * 0.0153));
    if (a != 0) graded = true;
    values[i] = 125 - a;
  }
  return graded ? 0 : 1;
}

namespace {

// Without any finished game the positions' game counts still tell main lines from side
// lines: the most played move gets -125 and the others rise with their rarity, the way
// grades shape values, so that the book's shares follow the counts.
void ValuesFromGameCounts(const StatisticItem* items, int n, int* values) {
  uint32_t most = 0;
  for (int i = 0; i < n; ++i) most = std::max(most, items[i].games);
  // Avoids a division by zero and keeps the zeros the caller has filled in.
  if (most == 0) return;
  for (int i = 0; i < n; ++i)
    values[i] = 125 - static_cast<int>(uint64_t{250} * items[i].games / most);
}

}  // namespace

int ValuesFromStatistics(const TreeSettings& settings, const StatisticItem* items, int n,
                         int* values, int mode) {
  const double x = settings.statWidth * 0.007;
  std::fill(values, values + n, 0);
  if (n <= 0) return 0;
  std::vector<double> weight(static_cast<size_t>(n));
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const StatisticItem& s = items[i];
    const auto g = static_cast<double>(uint64_t{s.whiteWins} + s.blackWins + s.draws);
    // Tested because pow(0, 0) is 1, which would give weight to a move without finished games.
    weight[static_cast<size_t>(i)] = g > 0 ? std::pow(g, x) : 0;
    sum += weight[static_cast<size_t>(i)];
  }
  if (!(sum > 0)) {
    ValuesFromGameCounts(items, n, values);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const StatisticItem& s = items[i];
    const uint64_t g = uint64_t{s.whiteWins} + s.blackWins + s.draws;
    const int f = mode == 1 ? s.WhiteScore() : s.BlackScore();
    const double w = weight[static_cast<size_t>(i)] * 250 / sum;
    // Kept for scores below 30 and for too few games; negated at the end, it becomes 125.
    int value = -125;
    if (f >= 30) {
      const uint32_t opponents = mode == 1 ? s.AverageBlackRating() : s.AverageWhiteRating();
      if (g >= settings.minGames || (f >= 100 && opponents > 2599)) {
        int v = static_cast<int>(w);
        // A score of 60 with w = 50 gives 12 + 20 = 32, then 32 - 125 = -93, stored as 93.
        if (w > 10 || f < 40 || (g > 30 && w > 1))
          v = static_cast<int>((f - 50) * 1.2 + v * 0.4);
        value = std::clamp(v - 125, -125, 125);
      }
    }
    values[i] = -value;
  }
  return 0;
}

}  // namespace zh
