// A tournament's schedule as empty game records appended to its database, one per
// game to be played, and the players of a set of games.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/game/header_items.h"
#include "tournament/game_players.h"

namespace zh {

class Database;
class SortedLONGArr;

struct ScheduleData {
  std::vector<TQPlayer> players;  // the participants; their count is n
  std::vector<int32_t> elos;      // their ratings, in the same order
  TQTournament tournament;        // written into every game
  TQSource source;
  int32_t cycles = 1;             // repetitions of the schedule
};

// The packed date (day bits 0-4, month 5-8, year from 9) advanced by `days` calendar
// days; a date without a day or that names no calendar day comes back unchanged.
uint32_t AdvancePackedDate(uint32_t packed, int days);

class TournamentScheduler {
 public:
  enum Result : int { kDone = 0, kNoParticipants = 1, kNoMemory = 5 };

  explicit TournamentScheduler(Database& database);

  // Every pairing of the round robin table, cycle after cycle; a free round is not
  // written. 0, 1 without participants, 5 out of memory, or the database's code of a
  // failed append.
  int WriteRoundRobin(const ScheduleData& data);
  // Participant 0 against every other participant once per cycle, black in the first.
  int WriteGauntlet(const ScheduleData& data);
  // Every player number of the games, once each and ascending; null without memory.
  std::unique_ptr<SortedLONGArr> PlayersOfGames(const SortedLONGArr& games);

  GamePlayers& Players() { return players_; }

 private:
  int Append(const ScheduleData& data, int white, int black, int round, int subRound, uint32_t date);

  Database& database_;
  GamePlayers players_;
};

}  // namespace zh
