/*
 * Turns a list of participants into empty games in a database, and gathers the players of existing
 * games. Both schedule writers work out colours and round numbers, then hand each game to Append,
 * whose non-zero code ends the schedule at once. Games appended before a failure stay in the
 * database.
 */
#include "tournament/tournament_scheduler.h"

#include <chrono>
#include <new>

#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "tournament/round_robin_pairing.h"

namespace zh {

// Unpacks the date, moves it through a day count and packs it again, so months and leap years
// carry over: 28 February 2024 is 1036380, and two days later is 1 March, 1036385.
uint32_t AdvancePackedDate(uint32_t packed, int days) {
  namespace ch = std::chrono;
  const unsigned day = packed & 31;
  const unsigned month = (packed >> 5) & 15;
  const int year = static_cast<int>(packed >> 9);
  if (day == 0 || days == 0) return packed;
  const ch::year_month_day start{ch::year{year}, ch::month{month}, ch::day{day}};
  if (!start.ok()) return packed;
  const ch::year_month_day moved{ch::sys_days{start} + ch::days{days}};
  // A negative year would not survive the unsigned shift below, so the date stays as it was.
  if (static_cast<int>(moved.year()) < 0) return packed;
  return static_cast<uint32_t>(static_cast<int>(moved.year())) << 9 |
         static_cast<unsigned>(moved.month()) << 5 | static_cast<unsigned>(moved.day());
}

TournamentScheduler::TournamentScheduler(Database& database) : database_(database), players_(database) {}

int TournamentScheduler::Append(const ScheduleData& data, int white, int black, int round, int subRound,
                                uint32_t date) {
  // Games can be appended only to a file database; another kind ends the schedule with this code.
  TQFileDatabase* target = database_.AsFileDatabase();
  if (!target) return kDbNotSupported;
  TQGame game;
  GameHeader& header = game.header;
  header.record = HeaderRecord::Game();
  header.Clear();
  header.white = data.players[static_cast<size_t>(white)];
  header.black = data.players[static_cast<size_t>(black)];
  // The rating list may be shorter than the player list; a missing rating is written as 0.
  const auto elo = [&](int k) { return static_cast<size_t>(k) < data.elos.size() ? data.elos[static_cast<size_t>(k)] : 0; };
  header.SetWhiteElo(elo(white));
  header.SetBlackElo(elo(black));
  header.tournament = data.tournament;
  header.source = data.source;
  header.SetResult(kNoResult);
  header.SetRound(round);
  header.SetSubRound(subRound);
  header.SetDate(date);
  return target->AppendGame(game);
}

int TournamentScheduler::WriteRoundRobin(const ScheduleData& data) {
  const int n = static_cast<int>(data.players.size());
  if (n == 0) return kNoParticipants;
  const RoundRobinPairing table(n);
  // An odd number of participants needs one round more, as one of them sits out each time: 4 play
  // 3 rounds, 5 play 5.
  const int roundsPerCycle = n % 2 == 0 ? n - 1 : n;
  std::vector<PairingPair> pairs;
  try {
    pairs.resize(static_cast<size_t>(table.Size() / 2));
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  const bool hasDay = (data.tournament.date & 31) != 0;
  const int rounds = roundsPerCycle * data.cycles;
  for (int i = 0; i < rounds; ++i) {
    table.Pairings(i, pairs);
    // With several cycles the round is the cycle and the sub-round the round within it. For 4
    // players and 2 cycles, i = 4 gives round 2, sub-round 2; in a single cycle, i = 2 gives round
    // 3, sub-round 0.
    const int round = data.cycles < 2 ? i + 1 : i / roundsPerCycle + 1;
    const int subRound = data.cycles < 2 ? 0 : i % roundsPerCycle + 1;
    // One calendar day per round, running on through later cycles.
    const uint32_t date = hasDay ? AdvancePackedDate(data.tournament.date, i) : data.tournament.date;
    for (const PairingPair& pair : pairs) {
      // An index of n or more is no participant; the partner has the free round.
      if (pair.white >= n || pair.black >= n) continue;
      if (const int code = Append(data, pair.white, pair.black, round, subRound, date)) return code;
    }
  }
  return kDone;
}

int TournamentScheduler::WriteGauntlet(const ScheduleData& data) {
  const int n = static_cast<int>(data.players.size());
  if (n == 0) return kNoParticipants;
  for (int c = 0; c < data.cycles && n > 1; ++c)
    for (int j = 1; j < n; ++j) {
      // Colours change with the cycle: for 3 players and 2 cycles the games are 1-0, 2-0, 0-1 and
      // 0-2, White first, as rounds 1.1, 1.2, 2.1 and 2.2.
      const bool firstWhite = c % 2 != 0;
      const int round = data.cycles < 2 ? j : c + 1;
      const int subRound = data.cycles < 2 ? 0 : j;
      if (const int code = Append(data, firstWhite ? 0 : j, firstWhite ? j : 0, round, subRound, 0)) return code;
    }
  return kDone;
}

std::unique_ptr<SortedLONGArr> TournamentScheduler::PlayersOfGames(const SortedLONGArr& games) {
  // Room for two players per game; the extra one keeps the size above zero for an empty list.
  auto players = std::make_unique<SortedLONGArr>(games.Count() * 2 + 1);
  if (players->GetStatus() != 0) return nullptr;
  GameHeader header;
  for (uint32_t i = 0; i < games.Count(); ++i) {
    int32_t white = -1, black = -1;
    // Records that cannot be read or are not games are passed over, not treated as a failure.
    if (players_.Read(games.Get(i), header, white, black, false) != 0 || !header.IsGame()) continue;
    for (const int32_t number : {white, black})
      if (number >= 0 && !players->Contains(number) && !players->Append(number)) return nullptr;
  }
  players->Sort();
  return players;
}

}  // namespace zh
