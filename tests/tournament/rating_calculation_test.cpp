// The iterative calculation against its definition: a seeded population whose results
// follow the logistic expectation of hidden ratings, small fields with known answers,
// the removal of players with too few games or no points, and the job's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/int_array.h"
#include "database/memory_database.h"
#include "support/recording_services.h"
#include "tournament/crosstable_events.h"
#include "tournament/elo_rating_list.h"
#include "tournament/round_robin_pairing.h"

namespace zh {
namespace {

// A game as the test keeps it for its own arithmetic: 2 is a white win, 1 a draw, 0 a loss, so
// Black's share is 2 - result.
struct Played {
  int white, black, result;  // result: half-points of white
};

// Holds the games twice, as headers in db for the calculation and as plain triples in played, so
// that a test can work out the expected figures independently. Add keeps both in the same order.
class Field {
 public:
  static std::string Name(int i) { return "P" + std::to_string(i); }

  // An Elo of 0 stands for a player without a rating on the header.
  void Add(int white, int black, int result, int whiteElo = 0, int blackElo = 0) {
    test::MemoryDatabase::Item item;
    item.header.record = HeaderRecord::Game();
    item.header.Clear();
    item.header.white = TQPlayer(Name(white), "");
    item.header.black = TQPlayer(Name(black), "");
    item.header.SetResult(result);
    item.header.SetWhiteElo(whiteElo);
    item.header.SetBlackElo(blackElo);
    db.items.push_back(item);
    played.push_back({white, black, result});
  }
  // Selects games 1 to count, or the whole field for a negative count. Game numbers start at 1, so
  // All(499) leaves out the 500th game and later ones. The returned reference lasts only until the
  // next call, which replaces the array.
  const SortedLONGArr& All(int count = -1) {
    games_ = std::make_unique<SortedLONGArr>();
    const int n = count < 0 ? static_cast<int>(db.items.size()) : count;
    for (int i = 1; i <= n; ++i) games_->Append(i);
    return *games_;
  }

  test::MemoryDatabase db{"field"};
  std::vector<Played> played;

 private:
  std::unique_ptr<SortedLONGArr> games_;
};

// Rating by player index, -1 when the list has no row for him.
std::map<int, int> Ratings(const EloRatingList& list) {
  std::map<int, int> out;
  // Undoes Field::Name: "P17" becomes 17.
  for (const RankingItem& r : list.rankings) out[std::stoi(r.lastName.substr(1))] = r.rating;
  return out;
}

TEST(RatingCalculation, MinimumGamesByFieldSize) {
  // The minimum doesn't simply grow with the field: it falls from 17 to 15 at 300 players and
  // jumps to 30 at 2000, so both sides of each step are checked.
  const std::pair<int, int> cases[] = {{3, 1}, {100, 9}, {250, 15}, {299, 17}, {300, 15}, {1999, 15}, {2000, 30}};
  for (const auto& [players, games] : cases) EXPECT_EQ(MinimumGames(players), games) << players;
}

TEST(RatingCalculation, SeededPopulationAgreesWithItsPerformancesAndHiddenOrder) {
  test::RecordingServices services;
  constexpr int kPlayers = 300;
  // The seed fixes the generator, but the standard leaves the algorithms of the distributions and
  // of shuffle to the library, so the checks below use tolerances instead of exact ratings.
  std::mt19937 rng(7813);
  std::normal_distribution<double> spread(2350, 160);
  std::vector<double> hidden(kPlayers);
  for (double& h : hidden) h = spread(rng);
  // 40 rounds of random pairings: 6,000 games, 40 a player.
  Field field;
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<int> order(kPlayers);
  for (int i = 0; i < kPlayers; ++i) order[static_cast<size_t>(i)] = i;
  for (int round = 0; round < 40; ++round) {
    std::shuffle(order.begin(), order.end(), rng);
    // Neighbours in the shuffled order meet, so everyone plays once a round. kPlayers must be
    // even, or order[k + 1] would run past the end.
    for (size_t k = 0; k < order.size(); k += 2) {
      const int w = order[k], b = order[k + 1];
      const double expected = 1 / (1 + std::pow(10.0, (hidden[static_cast<size_t>(b)] - hidden[static_cast<size_t>(w)]) / 418));
      // Draws take equal parts from wins and losses, which keeps the mean score at expected. At
      // 0.5 the draw share is 0.3: a win below 0.35, a draw up to 0.65, else a loss. The second
      // bound keeps both shares from going negative for lopsided pairs: at 0.9 draws get 0.2, wins
      // 0.8 and losses nothing.
      const double draw = std::min(0.3, 2 * std::min(expected, 1 - expected));
      const double u = unit(rng);
      field.Add(w, b, u < expected - draw / 2 ? 2 : u < expected + draw / 2 ? 1 : 0);
    }
  }
  ASSERT_EQ(field.db.GetCount(), 6000);
  EloRatingList list;
  ASSERT_EQ(list.Calculate(field.db, field.All()), EloRatingList::kDone);
  const auto ratings = Ratings(list);
  ASSERT_GT(ratings.size(), 280u);

  // Each kept player's formula performance over his games against kept players, from
  // the final ratings: the average of his distinct opponents less 418 lg(1/x - 1).
  std::vector<std::map<int, std::pair<int, int>>> against(kPlayers);  // opponent: games, half-points
  for (const Played& p : field.played) {
    // Games against removed players don't count, so both must have a row in the list.
    if (!ratings.count(p.white) || !ratings.count(p.black)) continue;
    auto& w = against[static_cast<size_t>(p.white)][p.black];
    auto& b = against[static_cast<size_t>(p.black)][p.white];
    ++w.first, w.second += p.result, ++b.first, b.second += 2 - p.result;
  }
  double squares = 0, mean = 0;
  for (const auto& [player, rating] : ratings) {
    int games = 0, points = 0;
    int64_t sum = 0;
    // Games and points add up over all meetings, but an opponent's rating enters the sum once,
    // however often the two met.
    for (const auto& [opponent, tally] : against[static_cast<size_t>(player)])
      games += tally.first, points += tally.second, sum += ratings.at(opponent);
    const auto distinct = static_cast<int64_t>(against[static_cast<size_t>(player)].size());
    // Points are half-points, hence twice the games: 3 half-points from 2 games give 0.75.
    const double x = points / (2.0 * games);
    // Adding half the divisor before the floor rounds to the nearest whole number: 7052 over 3
    // opponents becomes 7053 / 3 = 2351.
    const double average = std::floor((static_cast<double>(sum) + distinct / 2) / static_cast<double>(distinct));
    // A full or zero score has no finite logarithm and is set 800 points from the average. A score
    // of 0.75 gives about 199 points above it.
    const double performance = x >= 1 ? average + 800 : x <= 0 ? average - 800 : average - 418 * std::log10(1 / x - 1);
    squares += (rating - performance) * (rating - performance);
    mean += rating;
  }
  mean /= static_cast<double>(ratings.size());
  // A mean square below 20 means a typical gap of under 4.5 points between a rating and its
  // performance.
  EXPECT_LT(squares / static_cast<double>(ratings.size()), 20);
  // Results show only rating differences, so the level comes from the start rating of 2350, not
  // from the mean of the hidden ratings.
  EXPECT_NEAR(mean, 2350, 1);

  // Spearman's rank correlation of hidden and calculated ratings, in Python.
  test::TempDir dir;
  {
    std::ofstream out(dir / "ratings.txt");
    for (const auto& [player, rating] : ratings) out << hidden[static_cast<size_t>(player)] << " " << rating << "\n";
  }
  // Calculated ratings are whole numbers and may tie, so equal values share their average rank:
  // sorted places 0 to 2 all get rank 2.
  const std::string script =
      "import sys\n"
      "rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]\n"
      "def ranks(v):\n"
      "    order = sorted(range(len(v)), key=lambda i: v[i])\n"
      "    r = [0.0] * len(v)\n"
      "    i = 0\n"
      "    while i < len(order):\n"
      "        j = i\n"
      "        while j + 1 < len(order) and v[order[j + 1]] == v[order[i]]:\n"
      "            j += 1\n"
      "        for k in range(i, j + 1):\n"
      "            r[order[k]] = (i + j) / 2 + 1\n"
      "        i = j + 1\n"
      "    return r\n"
      "a = ranks([r[0] for r in rows]); b = ranks([r[1] for r in rows])\n"
      "n = len(rows); ma = sum(a) / n; mb = sum(b) / n\n"
      "cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))\n"
      "va = sum((x - ma) ** 2 for x in a); vb = sum((y - mb) ** 2 for y in b)\n"
      "print(cov / (va * vb) ** 0.5)\n";
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(dir / "spearman.py") << script;
  FILE* pipe = popen((std::string(ZH_PYTHON3) + " " + (dir / "spearman.py").string() + " " +
                      (dir / "ratings.txt").string()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  double rho = 0;
  // A script that fails prints no number, and the scan then doesn't return 1.
  ASSERT_EQ(std::fscanf(pipe, "%lf", &rho), 1);
  pclose(pipe);
  EXPECT_GT(rho, 0.9);
  EXPECT_FALSE(list.saved);
  EXPECT_EQ(services.CallsStartingWith("BeginProcess: ").size(), 1u);
  EXPECT_FALSE(services.processRunning);
}

TEST(RatingCalculation, ACycleOfWinsGivesEveryoneTheStartRating) {
  test::RecordingServices services;
  for (const bool rated : {false, true}) {
    Field field;
    // With ratings on the headers the start is their mean, else 2350.
    field.Add(0, 1, 2, rated ? 2000 : 0, rated ? 2100 : 0);
    field.Add(1, 2, 2, rated ? 2100 : 0, rated ? 2200 : 0);
    field.Add(2, 0, 2, rated ? 2200 : 0, rated ? 2000 : 0);
    EloRatingList list;
    ASSERT_EQ(list.Calculate(field.db, field.All()), EloRatingList::kDone);
    const auto ratings = Ratings(list);
    ASSERT_EQ(ratings.size(), 3u) << rated;
    for (const auto& [player, rating] : ratings) EXPECT_EQ(rating, rated ? 2100 : 2350) << player;
    for (const RankingItem& r : list.rankings) EXPECT_EQ(r.games, 2);
  }
}

// A core of 98 players with 20 drawn games each, and around it: X with 15 draws, Y with
// 14, L who lost 20 games, and 150 players who lost their only game. 251 players: m = 15.
TEST(RatingCalculation, PlayersWithTooFewGamesOrNoPointsAreRemoved) {
  test::RecordingServices services;
  Field field;
  constexpr int kCore = 98, kX = 98, kY = 99, kL = 100, kJunk = 101;
  const RoundRobinPairing table(kCore);
  std::vector<PairingPair> pairs(kCore / 2);
  for (int round = 0; round < 20; ++round) {
    table.Pairings(round, pairs);
    for (const PairingPair& p : pairs) field.Add(p.white, p.black, 1);
  }
  // X has exactly the minimum of 15 and stays, which shows that the limit is inclusive; Y below
  // misses it by one game.
  for (int k = 0; k < 15; ++k) field.Add(kX, k, 1);
  for (int k = 0; k < 14; ++k) field.Add(k + 20, kY, 1);
  // L has enough games, so only his lack of points can remove him.
  for (int k = 0; k < 20; ++k) field.Add(kL, k + 40, 0);
  for (int k = 0; k < 150; ++k) field.Add(k % kCore, kJunk + k, 2);
  EloRatingList list;
  ASSERT_EQ(list.Calculate(field.db, field.All()), EloRatingList::kDone);
  const auto ratings = Ratings(list);
  // The 98 core players and X.
  EXPECT_EQ(ratings.size(), static_cast<size_t>(kCore + 1));
  EXPECT_TRUE(ratings.count(kX));
  EXPECT_FALSE(ratings.count(kY));
  EXPECT_FALSE(ratings.count(kL));
  EXPECT_FALSE(ratings.count(kJunk));
  for (const RankingItem& r : list.rankings) EXPECT_EQ(r.games, r.baseGames);
  // Core players have at least 20 games among themselves, so the 15 marks X as the last row.
  EXPECT_EQ(list.rankings.back().games, 15);  // games against kept players only
}

TEST(RatingCalculation, BeyondAHundredRowsOnlyBusyPlayersStay) {
  std::vector<RankingItem> rows(150);
  // Row 100 has 40 games, row 101 has 39, and the count falls by one per row after that.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].games = i < 100 ? 60 : 140 - static_cast<int32_t>(i);
  KeepBusiestRows(rows);
  EXPECT_EQ(rows.size(), 101u);  // 40 games stays, 39 goes
  std::vector<RankingItem> few(80);
  KeepBusiestRows(few);
  EXPECT_EQ(few.size(), 80u);
}

TEST(RatingCalculation, RefusedJobsAndEmptySelections) {
  test::RecordingServices services;
  test::LoadEnglishMessages(services);
  Field field;
  field.Add(0, 1, 2);
  field.Add(1, 0, 1);
  EloRatingList list;
  // A single game is too few, and the refusal comes before any process begins.
  EXPECT_EQ(list.Calculate(field.db, field.All(1)), EloRatingList::kRefused);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Not enough games selected").size(), 1u);
  EXPECT_TRUE(services.CallsStartingWith("BeginProcess").empty());

  // Plays the part of another job in progress. A refused call must leave this flag set, since it
  // belongs to that job.
  services.processRunning = true;
  EXPECT_EQ(list.Calculate(field.db, field.All()), EloRatingList::kRefused);
  EXPECT_EQ(list.Update(field.db, field.All()), EloRatingList::kRefused);
  EXPECT_TRUE(services.processRunning);  // the other job still runs
  services.processRunning = false;

  // Games without a result give no players.
  Field open;
  open.Add(0, 1, 3);
  open.Add(1, 2, 3);
  EXPECT_EQ(list.Calculate(open.db, open.All()), EloRatingList::kNoPlayers);
  EXPECT_FALSE(services.processRunning);
}

TEST(RatingCalculation, AStopKeepsTheListOfTheGamesReadSoFar) {
  test::RecordingServices services;
  Field field;
  std::mt19937 rng(5);
  for (int i = 0; i < 1200; ++i) {
    // The offset runs from 1 to 39 modulo 40, so nobody is paired with himself.
    const int w = static_cast<int>(rng() % 40), b = (w + 1 + static_cast<int>(rng() % 39)) % 40;
    field.Add(w, b, static_cast<int>(rng() % 3));
  }
  EloRatingList stopped;
  // The first question whether to stop is answered no, the second yes.
  services.stopAnswers = {false, true};
  ASSERT_EQ(stopped.Calculate(field.db, field.All()), EloRatingList::kDone);
  EXPECT_FALSE(services.processRunning);
  // The stop came before the 500th game: the list is that of the first 499.
  EloRatingList partial;
  ASSERT_EQ(partial.Calculate(field.db, field.All(499)), EloRatingList::kDone);
  // Two empty lists would also compare equal, so the next check needs this one.
  ASSERT_FALSE(stopped.rankings.empty());
  EXPECT_EQ(stopped.rankings, partial.rankings);
  EloRatingList whole;
  ASSERT_EQ(whole.Calculate(field.db, field.All()), EloRatingList::kDone);
  // Shows that the later games do change the list, so the match with the first 499 means
  // something.
  EXPECT_NE(whole.rankings, partial.rankings);
}

}  // namespace
}  // namespace zh
