/*
 * Turns a tree entry's game statistics into the texts, grey flags and bar lengths the tree window
 * shows. The row cells and the bottom pane both take won, drawn and lost games together as n, and
 * no state is kept between calls. Divisions are whole-number ones, so shares are cut off, not
 * rounded.
 */
#include "books/treewindow/tree_stat_cells.h"

namespace zh {

namespace {

// Widened to 64 bits before adding, so that neither the sum nor a later multiplication by 100
// wraps at 32 bits.
uint64_t Decided(const StatisticItem& s) { return uint64_t{s.whiteWins} + s.draws + s.blackWins; }

std::string Average(uint32_t count, uint32_t sum) {
  return count == 0 ? std::string("-") : std::to_string(sum / count);
}

}  // namespace

TreeStatCells DrawStatColumns(const StatisticItem& s, uint32_t reference, bool blackToMove, bool elos) {
  TreeStatCells cells;
  const uint64_t n = Decided(s);
  cells.games = std::to_string(n);
  if (n > 0) {
    cells.score = std::to_string(blackToMove ? s.BlackScore() : s.WhiteScore());
    // Few games make a grey score: with a reference of 1000 the limit is 20, so 19 is grey. From
    // 2000 up the cap of 40 decides, and a reference below 50 gives limit 0 and greys nothing.
    cells.scoreGrey = n < reference / 50 && n < 40;
  }
  if (!elos) return cells;
  // The mover's own ratings give the average, the opponents' the performance.
  const uint32_t ownCount = blackToMove ? s.blackRated : s.whiteRated;
  const uint32_t ownSum = blackToMove ? s.blackRatingSum : s.whiteRatingSum;
  const uint32_t otherCount = blackToMove ? s.whiteRated : s.blackRated;
  cells.average = Average(ownCount, ownSum);
  cells.averageGrey = ownCount != 0 && ownCount < n / 4 && ownCount < 10;
  if (n > 0 && otherCount != 0) {
    cells.performance = std::to_string(blackToMove ? s.BlackPerformance() : s.WhitePerformance());
    cells.performanceGrey = blackToMove ? otherCount < n / 5 && otherCount < 10 : otherCount < n / 5;
  } else {
    cells.performance = "-";
  }
  return cells;
}

std::string ProbabilityText(int perMille) {
  if (perMille == 0) return "0";
  return std::to_string(perMille / 10) + "." + std::to_string(perMille % 10);
}

TreeBottomText BottomPaneText(const StatisticItem& s, uint32_t positionTotal, int barLength) {
  TreeBottomText text;
  const uint64_t n = Decided(s);
  if (n == 0) return text;
  text.shown = true;
  const std::array<uint64_t, 3> counts{s.whiteWins, s.draws, s.blackWins};
  for (size_t i = 0; i < counts.size(); ++i) {
    // The bar follows the cut-off percentage: 5 of 15 games give 33%, and at length 200 a bar of
    // 66.
    const uint64_t percent = counts[i] * 100 / n;
    text.counts[i] = std::to_string(counts[i]) + " = " + std::to_string(percent) + "%";
    text.bars[i] = static_cast<int>(percent * static_cast<uint64_t>(barLength) / 100);
  }
  text.total = "N = " + std::to_string(n);
  // The parentheses hold the entry's share of the position's games, but when n differs from the
  // entry's full game count they hold that count instead.
  if (n == s.games) {
    if (positionTotal > 0) text.total += " (" + std::to_string(n * 100 / positionTotal) + "%)";
  } else {
    text.total += " (" + std::to_string(s.games) + ")";
  }
  if (s.AverageWhiteRating() != 0)
    text.whiteRatings = std::to_string(s.AverageWhiteRating()) + "-" + std::to_string(s.whiteRated);
  if (s.AverageBlackRating() != 0)
    text.blackRatings = std::to_string(s.AverageBlackRating()) + "-" + std::to_string(s.blackRated);
  return text;
}

}  // namespace zh
