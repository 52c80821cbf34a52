// The texts that the rated-game dialogs show of a player's statistics and games.
#pragma once

#include <cstdint>
#include <string>

#include "tournament/rating_file.h"

namespace zh {

// The statistics block of the dialog before a rated game.
struct RatingStatisticsTexts {
  std::string title;        // of the statistics' level
  std::string performance;  // "2149    (Ø=2000)"
  std::string won, drawn, lost;
  std::string score;        // "3.5/5   +2     =70%"
  std::string balance;      // "104$"
};

// Points "/" games, the difference of wins and losses (with "+" when not negative)
// and the percentage rounded to the nearest whole number, halves up.
std::string ScoreLine(int32_t won, int32_t drawn, int32_t lost);
RatingStatisticsTexts StatisticsTexts(const RatingStatistics& statistics);
// One rated game of the list: "12. w      1   2000".
std::string RatedGameLine(int32_t number, const RatedGameEntry& entry);

}  // namespace zh
