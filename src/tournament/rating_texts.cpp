/*
 * Turns rating statistics and stored games into display strings, keeping no state between calls.
 * StatisticsTexts fills one block from a RatingStatistics and leaves the score to ScoreLine, while
 * RatedGameLine works alone from a single stored entry.
 */
#include "tournament/rating_texts.h"

namespace zh {

std::string ScoreLine(int32_t won, int32_t drawn, int32_t lost) {
  const int32_t games = won + drawn + lost;
  // Counting in half points keeps the sum whole: 1 won, 1 drawn and 1 lost give 3 halves, shown as
  // "1.5".
  const int32_t halves = 2 * won + drawn;
  std::string points = std::to_string(halves / 2);
  if (halves % 2 != 0) points += ".5";
  const int32_t difference = won - lost;
  const std::string diff = (difference >= 0 ? "+" : "") + std::to_string(difference);
  // halves * 50 / games, rounded half up.
  const int64_t percent = games > 0 ? (int64_t{halves} * 100 + games) / (2 * int64_t{games}) : 0;
  return points + "/" + std::to_string(games) + "   " + diff + "     =" + std::to_string(percent) + "%";
}

RatingStatisticsTexts StatisticsTexts(const RatingStatistics& s) {
  RatingStatisticsTexts t;
  t.title = AwardTitle(s.level);
  t.performance = std::to_string(s.performance) + "    (\u00D8=" + std::to_string(s.average) + ")";
  t.won = std::to_string(s.won);
  t.drawn = std::to_string(s.drawn);
  t.lost = std::to_string(s.lost);
  t.score = ScoreLine(s.won, s.drawn, s.lost);
  t.balance = std::to_string(s.balance) + "$";
  return t;
}

std::string RatedGameLine(int32_t number, const RatedGameEntry& entry) {
  std::string line = std::to_string(number) + ". " + (entry.colour != 0 ? "b  " : "w  ");
  // Padding to ten characters lines up the results; a number up to 4999 needs at most nine.
  if (line.size() < 10) line.resize(10, ' ');
  switch (entry.result) {
    case kUserWon: line += "1   "; break;
    case kUserDrew: line += "1/2 "; break;
    default: line += "0   "; break;
  }
  return line + std::to_string(entry.opponentRating);
}

}  // namespace zh
