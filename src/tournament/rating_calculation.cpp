// The two long jobs of the rating list: the iterative calculation from scratch and
// the update tournament by tournament.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "shell/message_ids.h"
#include "core/rules/rating_performance.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/game/game_header.h"
#include "tournament/elo_rating_list.h"
#include "tournament/tournament_scheduler.h"

namespace zh {

namespace {

constexpr int32_t kDefaultStart = 2350;
constexpr int kRemovalRounds = 10;
constexpr int kMaxIterations = 20;
constexpr double kStopCriterion = 20;

bool HasResult(int result) { return result >= kBlackWon && result <= kWhiteWon; }

// One opponent of a player: games and half-points against him.
struct Opponent {
  int32_t player;
  int32_t games;
  int32_t points;
};

struct CalcPlayer {
  int32_t number = 0;
  int32_t games = 0;
  double rating = 0;
  int32_t performance = 0;
  bool valid = false;
  uint32_t first = 0;  // the player's opponents are opponents[first, first + count)
  uint32_t count = 0;
};

struct PlayedGame {
  int32_t white;  // player slots
  int32_t black;
  int32_t whitePoints;
};

// Ends the long job however the calculation leaves.
struct JobScope {
  ~JobScope() {
    ShowStatusMessage("");
    EndProcess();
  }
};

// Players, their games and the per-opponent tallies of one calculation.
class Calculation {
 public:
  // Reads the games; false when stopped.
  bool ReadGames(GamePlayers& players, const SortedLONGArr& games, int32_t& start) {
    GameHeader header;
    int64_t sum = 0, count = 0;
    bool stopped = false;
    played_.reserve(games.Count());
    for (uint32_t i = 0; i < games.Count(); ++i) {
      if (i % EloRatingList::kPollInterval == EloRatingList::kPollInterval - 1 && ProcessShouldStop()) {
        stopped = true;
        break;
      }
      int32_t white = -1, black = -1;
      if (players.Read(games.Get(i), header, white, black, false) != 0 || !header.IsGame()) continue;
      const int result = header.GetResult();
      if (!HasResult(result) || white < 0 || black < 0 || white == black) continue;
      for (const int elo : {header.GetWhiteElo(), header.GetBlackElo()})
        if (elo != 0) sum += elo, ++count;
      played_.push_back({Slot(white), Slot(black), result});
    }
    start = count * 4 > static_cast<int64_t>(games.Count()) ? static_cast<int32_t>(sum / count) : kDefaultStart;
    for (CalcPlayer& p : players_) p.rating = p.performance = start;
    return !stopped;
  }

  // The per-opponent tallies from the games read; the games are then dropped. Each
  // game gives both players an entry, placed by a counting sort into the player's
  // range; the entries of one opponent are then merged in place.
  void Tally() {
    std::vector<uint32_t> start(players_.size() + 1, 0);
    for (const PlayedGame& g : played_) ++start[static_cast<size_t>(g.white) + 1], ++start[static_cast<size_t>(g.black) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    opponents_.resize(start.back());
    {
      std::vector<uint32_t> fill(start.begin(), start.end() - 1);
      for (const PlayedGame& g : played_) {
        opponents_[fill[static_cast<size_t>(g.white)]++] = {g.black, 1, g.whitePoints};
        opponents_[fill[static_cast<size_t>(g.black)]++] = {g.white, 1, 2 - g.whitePoints};
      }
    }
    std::vector<PlayedGame>().swap(played_);
    // `seen` marks the opponents met by the current player, `entry` their merged
    // entry; the merged list never runs ahead of the entries still to be read.
    std::vector<int32_t> seen(players_.size(), -1);
    std::vector<uint32_t> entry(players_.size(), 0);
    uint32_t write = 0;
    for (size_t p = 0; p < players_.size(); ++p) {
      CalcPlayer& player = players_[p];
      player.first = write;
      player.games = static_cast<int32_t>(start[p + 1] - start[p]);
      for (uint32_t k = start[p]; k < start[p + 1]; ++k) {
        const Opponent o = opponents_[k];
        const auto at = static_cast<size_t>(o.player);
        if (seen[at] != static_cast<int32_t>(p)) {
          seen[at] = static_cast<int32_t>(p);
          entry[at] = write;
          opponents_[write++] = o;
        } else {
          ++opponents_[entry[at]].games;
          opponents_[entry[at]].points += o.points;
        }
      }
      player.count = write - player.first;
    }
    opponents_.resize(write);
  }

  size_t PlayerCount() const { return players_.size(); }

  // The starting set of valid players: the busiest quarter and whoever scored
  // against a valid player.
  void MarkValid() {
    std::vector<size_t> order(players_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return players_[a].games > players_[b].games; });
    // A field of fewer than four still has its busiest player as the first valid one.
    const size_t quarter = std::max<size_t>(1, players_.size() / 4);
    for (size_t i = 0; i < quarter; ++i) players_[order[i]].valid = true;
    for (int pass = 0; pass < 4; ++pass)
      for (size_t i = quarter; i < order.size(); ++i) {
        CalcPlayer& p = players_[order[i]];
        if (p.valid) continue;
        for (const Opponent& o : Of(p))
          if (o.points > 0 && players_[static_cast<size_t>(o.player)].valid) {
            p.valid = true;
            break;
          }
      }
  }

  // The removal rounds; false when stopped.
  bool RemoveInvalid(int minimum) {
    for (int round = 0; round < kRemovalRounds; ++round) {
      if (ProcessShouldStop()) return false;
      std::vector<bool> keep(players_.size());
      for (size_t i = 0; i < players_.size(); ++i) {
        int32_t games = 0, points = 0;
        for (const Opponent& o : Of(players_[i]))
          if (players_[static_cast<size_t>(o.player)].valid) games += o.games, points += o.points;
        keep[i] = players_[i].valid && !(games < minimum && games < 20) && points > 0;
      }
      bool removed = false;
      for (size_t i = 0; i < players_.size(); ++i) {
        removed = removed || !keep[i];
        players_[i].valid = keep[i];
      }
      ShowStatusMessage(GetMessageText(msg::M_ELO_REMOVE_INVALIDS));
      // A round that removes nobody leaves the next rounds nothing to do.
      if (!removed) break;
      Compact();
    }
    return true;
  }

  // Ratings brought to agree with the performances. The scores do not change between
  // iterations; each iteration only sums the opponents' current ratings, read from a
  // list of the opponents alone.
  void Iterate() {
    const double n = static_cast<double>(players_.size());
    std::vector<int32_t> current(players_.size());  // the ratings an iteration reads
    std::vector<double> score(players_.size(), -1);  // the share of the points, -1 without games
    std::vector<int32_t> met(opponents_.size());
    for (size_t i = 0; i < players_.size(); ++i) {
      int32_t games = 0, points = 0;
      for (const Opponent& o : Of(players_[i])) games += o.games, points += o.points;
      if (games != 0) score[i] = points / static_cast<double>(games) * 0.5;
    }
    for (size_t k = 0; k < opponents_.size(); ++k) met[k] = opponents_[k].player;
    for (int iteration = 0; iteration < kMaxIterations && !players_.empty(); ++iteration) {
      for (size_t i = 0; i < players_.size(); ++i) current[i] = static_cast<int32_t>(players_[i].rating);
      for (size_t i = 0; i < players_.size(); ++i) {
        CalcPlayer& p = players_[i];
        if (score[i] < 0) continue;
        int64_t sum = 0;
        for (uint32_t k = p.first; k < p.first + p.count; ++k) sum += current[static_cast<size_t>(met[k])];
        RatingPerformance performance;
        performance.Set(static_cast<int32_t>(p.count), static_cast<int32_t>(sum));
        p.performance = performance.GetFormulaPerformance(score[i]);
      }
      double squares = 0;
      for (CalcPlayer& p : players_) {
        p.rating = std::trunc((p.rating + p.performance + 1) * 0.5);
        squares += (p.rating - p.performance) * (p.rating - p.performance);
      }
      if (squares / n < kStopCriterion) return;
    }
  }

  void ShiftTo(int32_t start) {
    if (players_.empty()) return;
    double mean = 0;
    for (const CalcPlayer& p : players_) mean += p.rating;
    mean /= static_cast<double>(players_.size());
    const double shift = std::trunc(start - mean);
    for (CalcPlayer& p : players_) p.rating += shift;
  }

  // Kept players found in the library, as rankings, the most games first (on equal
  // games the higher rating first, else in the order of the players): the players are
  // put in that order before their rows are made.
  std::vector<RankingItem> RankingsByGames(GamePlayers& library) {
    std::vector<int32_t> games(players_.size(), 0);
    std::vector<uint32_t> order(players_.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
      order[i] = i;
      for (const Opponent& o : Of(players_[i])) games[i] += o.games;
    }
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const auto ratingA = static_cast<int32_t>(players_[a].rating), ratingB = static_cast<int32_t>(players_[b].rating);
      return games[a] != games[b] ? games[a] > games[b] : ratingA > ratingB;
    });
    std::vector<RankingItem> rankings;
    rankings.reserve(order.size());
    TQPlayer player;
    for (const uint32_t i : order) {
      const CalcPlayer& p = players_[i];
      if (!library.Find(p.number, player) || player.IsEmpty()) continue;
      RankingItem ranking;
      ranking.lastName = player.LastName();
      ranking.firstName = player.FirstName();
      ranking.rating = ranking.baseRating = static_cast<int32_t>(p.rating);
      ranking.playerNumber = p.number;
      ranking.games = ranking.baseGames = games[i];
      rankings.push_back(std::move(ranking));
    }
    return rankings;
  }

 private:
  struct Range {
    const Opponent* b;
    const Opponent* e;
    const Opponent* begin() const { return b; }
    const Opponent* end() const { return e; }
  };
  Range Of(const CalcPlayer& p) const { return {opponents_.data() + p.first, opponents_.data() + p.first + p.count}; }

  // The slot of a player number: a table for small numbers, a map beyond.
  int32_t Slot(int32_t number) {
    int32_t* slot = nullptr;
    if (static_cast<uint32_t>(number) < kTableLimit) {
      if (static_cast<size_t>(number) >= table_.size())
        table_.resize(std::min<size_t>(kTableLimit, std::max<size_t>(2 * static_cast<size_t>(number) + 1, 1024)), -1);
      slot = &table_[static_cast<size_t>(number)];
    } else {
      slot = &slots_.try_emplace(number, -1).first->second;
    }
    if (*slot < 0) {
      *slot = static_cast<int32_t>(players_.size());
      CalcPlayer p;
      p.number = number;
      p.valid = true;
      players_.push_back(p);
    }
    return *slot;
  }

  // Drops the invalid players and every entry that names one; renumbers the rest.
  void Compact() {
    std::vector<int32_t> renumbered(players_.size(), -1);
    int32_t next = 0;
    for (size_t i = 0; i < players_.size(); ++i)
      if (players_[i].valid) renumbered[i] = next++;
    std::vector<CalcPlayer> kept;
    kept.reserve(static_cast<size_t>(next));
    uint32_t write = 0;
    for (size_t i = 0; i < players_.size(); ++i) {
      if (!players_[i].valid) continue;
      CalcPlayer p = players_[i];
      const uint32_t first = write;
      for (uint32_t k = p.first; k < p.first + p.count; ++k) {
        const int32_t to = renumbered[static_cast<size_t>(opponents_[k].player)];
        if (to < 0) continue;
        opponents_[write] = opponents_[k];
        opponents_[write++].player = to;
      }
      p.first = first;
      p.count = write - first;
      kept.push_back(p);
    }
    opponents_.resize(write);
    players_ = std::move(kept);
  }

  std::vector<CalcPlayer> players_;
  std::vector<Opponent> opponents_;
  std::vector<PlayedGame> played_;
  static constexpr uint32_t kTableLimit = 1u << 20;
  std::vector<int32_t> table_;                  // player number to slot, -1 for none
  std::unordered_map<int32_t, int32_t> slots_;  // the same for numbers beyond the table
};

}  // namespace

void KeepBusiestRows(std::vector<RankingItem>& rows) {
  if (rows.size() <= 100) return;
  size_t keep = 100;
  while (keep < rows.size() && rows[keep].games > 39) ++keep;
  rows.resize(keep);
}

int EloRatingList::Calculate(Database& database, const SortedLONGArr& games) {
  if (games.Count() < 2) {
    ErrorBox(GetMessageText(msg::M_ELO_NOT_ENOUGH_GAMES));
    return kRefused;
  }
  if (!BeginProcess(GetMessageText(msg::M_RATING_CALCULATION))) return kRefused;
  JobScope job;
  GamePlayers players(database);
  Calculation calc;
  int32_t start = kDefaultStart;
  // A stop ends the reading; the list is then calculated over the games read.
  calc.ReadGames(players, games, start);
  calc.Tally();
  if (calc.PlayerCount() == 0) return kNoPlayers;
  calc.MarkValid();
  calc.RemoveInvalid(MinimumGames(static_cast<int>(calc.PlayerCount())));
  calc.Iterate();
  calc.ShiftTo(start);
  rankings = calc.RankingsByGames(players);
  KeepBusiestRows(rankings);
  SortRankings();
  saved = false;
  return kDone;
}

int EloRatingList::Update(Database& database, const SortedLONGArr& games) {
  if (!BeginProcess(GetMessageText(msg::M_RATING_CALCULATION))) return kRefused;
  JobScope job;
  SortByGames();
  RebuildIndex();
  TournamentScheduler scheduler(database);
  GameHeader header;
  std::string groupKey;
  uint32_t begin = 0;
  for (uint32_t i = 0; i <= games.Count(); ++i) {
    std::string key;
    if (i < games.Count() && i % kPollInterval == kPollInterval - 1 && ProcessShouldStop()) {
      // A stop keeps the tournaments read so far, the one in hand included.
      if (i > begin) UpdateGroup(scheduler, games, begin, i);
      break;
    }
    if (i < games.Count()) {
      int32_t white = -1, black = -1;
      if (scheduler.Players().Read(games.Get(i), header, white, black, true) != 0) continue;
      const TQTournament& t = header.tournament;
      key = t.TitleBytes() + '\0' + t.PlaceBytes() + '\0' + std::to_string(header.GetDate() >> 9);
    }
    if (i > begin && (i == games.Count() || key != groupKey)) {
      UpdateGroup(scheduler, games, begin, i);
      begin = i;
    }
    if (i == begin) groupKey = key;
  }
  Recalculate(CurrentYear());
  SortRankings();
  saved = false;
  return kDone;
}

void EloRatingList::UpdateGroup(TournamentScheduler& scheduler, const SortedLONGArr& games, uint32_t begin,
                                uint32_t end) {
  struct Game {
    int32_t white, black, result;
  };
  std::vector<Game> played;
  SortedLONGArr group(end - begin);
  GameHeader header, first;
  bool haveFirst = false;
  for (uint32_t i = begin; i < end; ++i) {
    int32_t white = -1, black = -1;
    if (scheduler.Players().Read(games.Get(i), header, white, black, true) != 0 || !header.IsGame()) continue;
    if (!haveFirst) first = header, haveFirst = true;
    group.Append(games.Get(i));
    if (HasResult(header.GetResult()) && white >= 0 && black >= 0) played.push_back({white, black, header.GetResult()});
  }
  if (!haveFirst) return;
  const TQTournament& tournament = first.tournament;
  const int year = static_cast<int>(first.GetDate() >> 9);
  LogLine(">> " + tournament.Title() + " " + std::to_string(year) + " <<");
  const std::unique_ptr<SortedLONGArr> players = scheduler.PlayersOfGames(group);
  if (!players) return;
  int32_t tournamentIndex = -1;
  TQPlayer player, opponent;
  for (uint32_t k = 0; k < players->Count(); ++k) {
    const int32_t number = players->Get(k);
    if (!scheduler.Players().Find(number, player) || player.IsEmpty()) continue;
    EloTournamentItem item;
    TournamentResult& r = item.result;
    for (const Game& g : played) {
      if (g.white != number && g.black != number) continue;
      if (!scheduler.Players().Find(g.white == number ? g.black : g.white, opponent)) continue;
      const auto at = index_.find({opponent.LastName(), opponent.FirstName()});
      if (at == index_.end()) continue;
      const RankingItem& other = rankings[at->second];
      if (!other.IsEstablished() || other.rating <= 0) continue;
      r.opponentSum += other.rating;
      ++r.games;
      r.points += g.white == number ? g.result : 2 - g.result;
    }
    if (r.games >= 7) {
      RatingPerformance opponents;
      opponents.Set(r.games, r.opponentSum);
      const double points = r.points / 2.0;
      if (points >= opponents.GetGMNormPoints() && opponents.GetAverage() > 2400)
        r.flags = EloTournamentItem::kGmNorm;
      else if (points >= opponents.GetIMNormPoints() && opponents.GetAverage() > 2300)
        r.flags = EloTournamentItem::kImNorm;
    }
    const int32_t performance = item.Performance();
    if (r.games < 4 || performance < 2000) continue;
    if (tournamentIndex < 0) {
      EloTournament entry;
      entry.title = tournament.Title();
      entry.place = tournament.Place();
      entry.games = static_cast<int32_t>(group.Count());
      entry.date = static_cast<int32_t>(first.GetDate());
      const auto known = std::find_if(tournaments.begin(), tournaments.end(), [&](const EloTournament& t) {
        return t.title == entry.title && t.place == entry.place && t.date == entry.date;
      });
      tournamentIndex = static_cast<int32_t>(known - tournaments.begin());
      if (known == tournaments.end()) tournaments.push_back(entry);
    }
    item.tournament = tournamentIndex;
    const auto [at, added] = index_.try_emplace({player.LastName(), player.FirstName()}, rankings.size());
    if (added) {
      RankingItem ranking;
      ranking.lastName = player.LastName();
      ranking.firstName = player.FirstName();
      ranking.baseRating = ranking.rating = (performance * r.games + 2170) / (r.games + 1);
      ranking.playerNumber = number;
      rankings.push_back(std::move(ranking));
    }
    RankingItem& ranking = rankings[at->second];
    ranking.results.push_back(item);
    std::string line = player.FullName() + " (" + std::to_string(r.games) + ")";
    if ((r.flags & EloTournamentItem::kGmNorm) && !(ranking.flags & RankingItem::kGmTitle))
      line += "  GM norm";
    else if ((r.flags & EloTournamentItem::kImNorm) && !(ranking.flags & (RankingItem::kGmTitle | RankingItem::kImTitle)))
      line += "  IM norm";
    LogLine(line + ",   perf=" + std::to_string(performance));
  }
}

}  // namespace zh
