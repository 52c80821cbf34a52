/*
 * Checks the texts and grey flags that the statistic columns and the bottom pane derive from a
 * StatisticItem. Results builds an item from win, draw and loss counts, and Rated adds rating
 * counts and sums to a copy. The cell cases pass such items to DrawStatColumns, with the expected
 * performance coming from the Performance helper, while the last test covers the probability text
 * and the bottom pane.
 */
#include "books/treewindow/tree_stat_cells.h"

#include <gtest/gtest.h>

#include "core/rules/rating_performance.h"

namespace zh {
namespace {

StatisticItem Results(uint32_t white, uint32_t draws, uint32_t black) {
  StatisticItem s;
  s.games = white + draws + black;
  s.whiteWins = white, s.draws = draws, s.blackWins = black;
  s.whitePoints = 10 * white + 5 * draws;
  return s;
}

StatisticItem Rated(StatisticItem s, uint32_t whiteRated, uint32_t whiteSum, uint32_t blackRated, uint32_t blackSum) {
  s.whiteRated = whiteRated, s.whiteRatingSum = whiteSum, s.blackRated = blackRated, s.blackRatingSum = blackSum;
  return s;
}

// Takes the opponents' rating count and sum with the mover's score in percent. White to move is
// thus paired with Black's ratings and 58, Black to move with White's ratings and 42.
int Performance(uint32_t count, uint32_t sum, int score) {
  RatingPerformance p;
  p.Set(static_cast<int32_t>(count), static_cast<int32_t>(sum));
  return p.GetTablePerformance(score);
}

struct CellCase {
  const char* name;
  StatisticItem statistics;
  uint32_t reference;
  bool black;
  bool elos;
  TreeStatCells expected;
};

TEST(TreeStatCells, CellsAndGreyFlags) {
  // Eleven rated games of sixty: below a fifth, not below ten.
  const StatisticItem rated60 = Rated(Results(30, 10, 20), 11, 11 * 2400, 11, 11 * 2300);
  // Nine rated White games are below ten, so the average turns grey. Thirty rated Black games of
  // sixty are enough to keep the performance normal.
  const StatisticItem fewWhite = Rated(Results(30, 10, 20), 9, 9 * 2400, 30, 30 * 2300);
  // A score is grey only below 40 games and below a fiftieth of the reference: 10 of 400 is a
  // fortieth and stays normal. With ratings off, the rating cells are empty; with ratings on but
  // no games, they show a dash.
  const CellCase cases[] = {
      {"39 of 2000 is grey", Results(20, 9, 10), 2000, false, false, {"39", "63", "", "", true}},
      {"40 is never grey", Results(20, 10, 10), 100000, false, false, {"40", "63", "", "", false}},
      {"above a fiftieth", Results(5, 0, 5), 400, false, false, {"10", "50", "", "", false}},
      {"2.5 of 5 is 50", Results(2, 1, 2), 0, false, false, {"5", "50", "", "", false}},
      {"black's score", Results(3, 0, 1), 0, true, false, {"4", "25", "", "", false}},
      {"no games", StatisticItem{}, 0, false, true, {"0", "", "-", "-", false}},
      {"white to move", rated60, 0, false, true,
       {"60", "58", "2400", std::to_string(Performance(11, 11 * 2300, 58)), false, false, true}},
      {"black to move", rated60, 0, true, true,
       {"60", "42", "2300", std::to_string(Performance(11, 11 * 2400, 42)), false, false, false}},
      {"few rated", fewWhite, 0, false, true,
       {"60", "58", "2400", std::to_string(Performance(30, 30 * 2300, 58)), false, true, false}},
  };
  for (const CellCase& c : cases) {
    const TreeStatCells cells = DrawStatColumns(c.statistics, c.reference, c.black, c.elos);
    EXPECT_EQ(cells.games, c.expected.games) << c.name;
    EXPECT_EQ(cells.score, c.expected.score) << c.name;
    EXPECT_EQ(cells.average, c.expected.average) << c.name;
    EXPECT_EQ(cells.performance, c.expected.performance) << c.name;
    EXPECT_EQ(cells.scoreGrey, c.expected.scoreGrey) << c.name;
    EXPECT_EQ(cells.averageGrey, c.expected.averageGrey) << c.name;
    EXPECT_EQ(cells.performanceGrey, c.expected.performanceGrey) << c.name;
  }
}

TEST(TreeStatCells, ProbabilitiesAndTheBottomPaneTruncate) {
  EXPECT_EQ(ProbabilityText(0), "0");
  EXPECT_EQ(ProbabilityText(125), "12.5");
  EXPECT_EQ(ProbabilityText(1000), "100.0");

  StatisticItem s = Rated(Results(1, 2, 0), 3, 3 * 2401, 1, 2000);
  TreeBottomText text = BottomPaneText(s, 12, 200);
  ASSERT_TRUE(text.shown);
  EXPECT_EQ(text.counts[0], "1 = 33%");
  EXPECT_EQ(text.counts[1], "2 = 66%");
  EXPECT_EQ(text.counts[2], "0 = 0%");
  // Bars use the truncated percentage: 66 percent of 200 is 132, where two thirds would give 133.
  EXPECT_EQ(text.bars, (std::array<int, 3>{66, 132, 0}));
  EXPECT_EQ(text.total, "N = 3 (25%)");
  EXPECT_EQ(text.whiteRatings, "2401-3");
  EXPECT_EQ(text.blackRatings, "2000-1");
  // When games and results differ, the total shows the number of games in brackets instead of the
  // share 3 of 12 = 25%.
  s.games = 5;  // two games without a result
  EXPECT_EQ(BottomPaneText(s, 12, 200).total, "N = 3 (5)");
  EXPECT_FALSE(BottomPaneText(StatisticItem{}, 12, 200).shown);
}

}  // namespace
}  // namespace zh
