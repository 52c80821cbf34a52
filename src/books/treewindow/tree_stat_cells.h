// The texts of the tree window's statistics: the games, score, rating-average and
// performance cells of a row or of the totals line with their grey flags, the
// probability cells, and the bottom pane's lines and bars for one entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "books/tree/tree_page_records.h"

namespace zh {

struct TreeStatCells {
  std::string games;
  std::string score;  // empty without decided or drawn games
  std::string average;
  std::string performance;
  bool scoreGrey = false;
  bool averageGrey = false;
  bool performanceGrey = false;
};

// `reference` is the position's total of games for a continuation row, 0 for the
// totals line and the retro rows (nothing is grey then by the score rule). The
// rating cells stay empty unless `elos`.
TreeStatCells DrawStatColumns(const StatisticItem& statistics, uint32_t reference, bool blackToMove,
                              bool elos);

// A per-mille value as a percentage with one decimal; "0" for zero.
std::string ProbabilityText(int perMille);

struct TreeBottomText {
  bool shown = false;
  std::array<std::string, 3> labels{"1-0:", "1/2:", "0-1:"};
  std::array<std::string, 3> counts;  // "5 = 33%", drawn 40 right of the label
  std::string total;                  // "N = 12 (40%)" or "N = 12 (15)"
  std::string whiteRatings;           // "2410-7"; empty without rated games
  std::string blackRatings;
  std::array<int, 3> bars{};  // white wins, draws, black wins
};

// The bottom pane for an entry of a position with `positionTotal` games.
TreeBottomText BottomPaneText(const StatisticItem& statistics, uint32_t positionTotal, int barLength);

}  // namespace zh
