// The update tournament by tournament (performances and title norms against FIDE's
// category tables), the recalculation as of a year, and the list's own operations:
// removals, purge, look-up, clipboard and row texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/toolbox/int_array.h"
#include "database/memory_database.h"
#include "support/recording_services.h"
#include "tournament/elo_rating_list.h"

namespace zh {
namespace {

constexpr int64_t kYear2026 = 1780000000;  // seconds since the epoch, in 2026

uint32_t Pack(int year, int month, int day) {
  return static_cast<uint32_t>(year) << 9 | static_cast<uint32_t>(month) << 5 | static_cast<uint32_t>(day);
}

class Events {
 public:
  // A game of the event; result: half-points of white.
  void Add(const std::string& event, int year, const std::string& white, const std::string& black, int result) {
    test::MemoryDatabase::Item item;
    item.header.record = HeaderRecord::Game();
    item.header.Clear();
    item.header.white = TQPlayer(white, "");
    item.header.black = TQPlayer(black, "");
    item.header.SetResult(result);
    item.header.tournament.SetTitle(event);
    item.header.tournament.SetPlace("Bled");
    item.header.SetDate(Pack(year, 5, 1));
    db.items.push_back(item);
  }
  // The player meets each of the opponents once with white and scores halfPoints.
  void Play(const std::string& event, int year, const std::string& player, int opponents, int halfPoints) {
    for (int k = 0; k < opponents; ++k) {
      const int score = std::min(2, halfPoints);
      halfPoints -= score;
      Add(event, year, player, "O" + std::to_string(k), score);
    }
  }
  const SortedLONGArr& All() {
    games_ = std::make_unique<SortedLONGArr>();
    for (int i = 1; i <= db.GetCount(); ++i) games_->Append(i);
    return *games_;
  }

  test::MemoryDatabase db{"events"};

 private:
  std::unique_ptr<SortedLONGArr> games_;
};

// Nine established opponents of the given rating.
EloRatingList Opponents(int rating) {
  EloRatingList list;
  for (int k = 0; k < 9; ++k) {
    RankingItem row;
    row.lastName = "O" + std::to_string(k);
    row.baseRating = row.rating = rating;
    row.baseGames = 20;
    list.rankings.push_back(row);
  }
  list.RebuildIndex();
  return list;
}

const RankingItem* Row(const EloRatingList& list, const std::string& name) {
  for (const RankingItem& r : list.rankings)
    if (r.lastName == name) return &r;
  return nullptr;
}

int NormOf(const EloRatingList& list, const std::string& name) {
  const RankingItem* row = Row(list, name);
  return row && row->results.size() == 1 ? row->results[0].result.flags : -1;
}

TEST(EloUpdate, NormsFollowTheCategoryTablesInPoints) {
  test::RecordingServices services;
  services.wallTime = kYear2026;
  // Category 6 (average 2390): an IM norm needs 60 % of 9 games, 5.4 points, so 5.5.
  // Category 10 (average 2490): a GM norm needs 67 %, 6.03 points, so 6.5.
  struct Case {
    int rating;
    int halfPoints;
    int norm;
  };
  const Case cases[] = {
      {2390, 11, EloTournamentItem::kImNorm}, {2390, 10, 0},
      {2390, 6, 0},  // 3 points: as half-points it would pass 5.4
      {2490, 13, EloTournamentItem::kGmNorm}, {2490, 12, EloTournamentItem::kImNorm},
      {2290, 18, 0},  // every game won, but the average is not above 2300
  };
  for (const Case& c : cases) {
    EloRatingList list = Opponents(c.rating);
    Events events;
    events.Play("Open", 2024, "T", 9, c.halfPoints);
    ASSERT_EQ(list.Update(events.db, events.All()), EloRatingList::kDone);
    EXPECT_EQ(NormOf(list, "T"), c.norm) << c.rating << " " << c.halfPoints;
    const RankingItem* t = Row(list, "T");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->results[0].result.games, 9);
    EXPECT_EQ(t->results[0].result.opponentSum, 9 * c.rating);
    EXPECT_EQ(t->results[0].result.points, c.halfPoints);
  }
  // Fewer than 7 games: no norm whatever the score.
  EloRatingList list = Opponents(2490);
  Events events;
  events.Play("Short", 2024, "T", 6, 12);
  ASSERT_EQ(list.Update(events.db, events.All()), EloRatingList::kDone);
  EXPECT_EQ(NormOf(list, "T"), 0);
}

TEST(EloUpdate, ResultsJoinRankingsAndTournamentsWithTheirLogLines) {
  test::RecordingServices services;
  services.wallTime = kYear2026;
  EloRatingList list = Opponents(2490);
  Events events;
  // Three events with a GM norm each, then one where a 3-game player is not counted
  // and one who scored too little for 2000 is not either.
  events.Play("Alpha", 2021, "Gm", 9, 14);
  events.Play("Beta", 2022, "Gm", 9, 14);
  events.Play("Gamma", 2023, "Gm", 9, 14);
  events.Play("Delta", 2024, "Few", 3, 6);
  events.Play("Delta", 2024, "Weak", 9, 0);
  ASSERT_EQ(list.Update(events.db, events.All()), EloRatingList::kDone);
  EXPECT_FALSE(list.saved);
  EXPECT_FALSE(services.processRunning);
  const RankingItem* gm = Row(list, "Gm");
  ASSERT_TRUE(gm);
  ASSERT_EQ(gm->results.size(), 3u);
  EXPECT_TRUE(gm->flags & RankingItem::kGmTitle);
  EXPECT_EQ(gm->baseGames, 0);
  EXPECT_FALSE(Row(list, "Few"));
  EXPECT_FALSE(Row(list, "Weak"));
  ASSERT_EQ(list.tournaments.size(), 3u);
  EXPECT_EQ(list.tournaments[0].title, "Alpha");
  EXPECT_EQ(list.tournaments[0].place, "Bled");
  EXPECT_EQ(list.tournaments[0].games, 9);
  EXPECT_EQ(list.tournaments[0].date, static_cast<int32_t>(Pack(2021, 5, 1)));
  const auto log = services.CallsStartingWith("Log: ");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Log: >> Alpha 2021 <<");
  // 7 wins and 2 losses against 2490: 2490 + 418 lg(3.5) = 2717.
  EXPECT_EQ(log[1], "Log: Gm (9)  GM norm,   perf=2717");
  EXPECT_EQ(list.FindRating("Gm", ""), 2717);
  bool notEstablished = false;
  EXPECT_EQ(list.FindRating("O3", "", &notEstablished), 2490);
  EXPECT_FALSE(notEstablished);
  EXPECT_EQ(list.FindRating("Nobody", ""), 0);
  // Engine participants read their ratings from the list.
  EngineSpec engine;
  engine.name = "Gm";
  engine.LookUpRating(&list);
  EXPECT_EQ(engine.elo, 2717);

  // A second update of the same games adds results to the same tournaments.
  ASSERT_EQ(list.Update(events.db, events.All()), EloRatingList::kDone);
  EXPECT_EQ(list.tournaments.size(), 3u);
  EXPECT_EQ(Row(list, "Gm")->results.size(), 6u);
}

// One player with three results whose performances are their averages (half the
// points): 2300 in 2018 over 9 games, 2400 in 2019 over 7, 2500 in 2021 over 10,
// stored out of date order.
EloRatingList ThreeTournaments() {
  EloRatingList list;
  list.tournaments = {{"T2021", "", 10, int32_t(Pack(2021, 3, 1)), 0, 0, 1},
                      {"T2018", "Bled", 9, int32_t(Pack(2018, 3, 1)), 0, 0, 1},
                      {"T2019", "", 7, int32_t(Pack(2019, 3, 1)), 0, 0, 1}};
  RankingItem row;
  row.lastName = "Müller";
  row.firstName = "Jürgen";
  row.baseRating = 2200;
  row.baseGames = 20;
  row.results = {{0, {25000, 0, 10, 10, 0, 2}}, {1, {20700, 0, 9, 9, 0, 2}}, {2, {16800, 0, 7, 7, 0, 1}}};
  list.rankings = {row};
  list.RebuildIndex();
  return list;
}

TEST(EloRecalculate, WeighsLaterResultsMoreAndCutsAtTheYear) {
  test::RecordingServices services;
  EloRatingList list = ThreeTournaments();
  // Weights 1 × 9, 2 × 7, 3 × 10: (129300 / 53 × 26 + 2200 × 5) / 31 = 2400.97.
  list.Recalculate(2021);
  const RankingItem& row = list.rankings[0];
  EXPECT_EQ(row.rating, 2401);
  EXPECT_EQ(row.games, 26);
  EXPECT_EQ(row.results[0].tournament, 1);  // sorted by date
  EXPECT_EQ(row.flags, 0);                  // two GM norms, one IM norm
  // As of 2019: (54300 / 23 × 16 + 11000) / 21 = 2322.57.
  list.Recalculate(2019);
  EXPECT_EQ(row.rating, 2323);
  EXPECT_EQ(row.games, 16);
  list.Recalculate(2021);
  EXPECT_EQ(row.change, 2401 - 2323);
  // Before the first: the base rating.
  list.Recalculate(2017);
  EXPECT_EQ(row.rating, 2200);
  EXPECT_EQ(row.change, 0);
  // An unselected tournament does not count: weights 1 × 9 and 2 × 10.
  list.tournaments[2].selected = 0;
  list.Recalculate(2021);
  EXPECT_EQ(row.rating, 2388);
  // A third GM norm gives the title.
  list.tournaments[2].selected = 1;
  list.rankings[0].results[1].result.flags = 2;
  list.Recalculate(2021);
  EXPECT_EQ(row.flags, RankingItem::kGmTitle);
  EXPECT_EQ(list.FirstYear(row), 2018);
  EXPECT_EQ(list.LastYear(row), 2021);
  EXPECT_EQ(list.LatestYear(), 2021);
}

TEST(EloRatingList, RemovingTournamentsRenumbersTheResults) {
  test::RecordingServices services;
  services.wallTime = kYear2026;
  EloRatingList list = ThreeTournaments();
  list.RemoveTournaments({1});  // T2018
  ASSERT_EQ(list.tournaments.size(), 2u);
  EXPECT_EQ(list.tournaments[1].title, "T2019");
  const RankingItem& row = list.rankings[0];
  ASSERT_EQ(row.results.size(), 2u);
  for (const EloTournamentItem& item : row.results)
    EXPECT_EQ(list.tournaments[static_cast<size_t>(item.tournament)].games, item.result.games);
  EXPECT_EQ(row.games, 17);
  EXPECT_FALSE(list.saved);
}

TEST(EloRatingList, RankingsAreRemovedPurgedAndShifted) {
  test::RecordingServices services;
  EloRatingList list = ThreeTournaments();
  RankingItem old;  // not established, last result in 2018
  old.lastName = "Old";
  old.results = {{1, {20700, 0, 9, 9, 0, 0}}};
  RankingItem none;  // no results: never purged
  none.lastName = "None";
  list.rankings.push_back(old);
  list.rankings.push_back(none);
  list.RebuildIndex();
  list.PurgeInactive(2019);
  ASSERT_EQ(list.rankings.size(), 2u);
  EXPECT_EQ(list.rankings[1].lastName, "None");
  list.ShiftRatings(-50);
  EXPECT_EQ(list.rankings[0].baseRating, 2150);
  list.RemoveRankings({0});
  ASSERT_EQ(list.rankings.size(), 1u);
  EXPECT_EQ(list.FindRating("Müller", "Jürgen"), 0);
  EXPECT_FALSE(list.saved);
}

TEST(EloRatingList, ClipboardAndRowTexts) {
  test::RecordingServices services;
  EloRatingList list = ThreeTournaments();
  list.Recalculate(2021);
  RankingItem newcomer;  // not established
  newcomer.lastName = "Novak";
  newcomer.baseRating = newcomer.rating = 2100;
  newcomer.results = {{2, {16800, 0, 7, 7, 0, 0}}};
  list.rankings.push_back(newcomer);
  list.rankings[0].flags = RankingItem::kImTitle;
  EXPECT_EQ(list.RankingsClipboardText(false), "(Paste it into Excel)\r\n1\tMüller\tJürgen\t2401\t26\r\n");
  EXPECT_EQ(list.RankingsClipboardText(true),
            "(Paste it into Excel)\r\n1\tMüller\tJürgen\t2401\t26\r\n2\tNovak\t\t2100\t0\r\n");
  EXPECT_EQ(list.TournamentsClipboardText(),
            "(Paste it into Excel)\r\n1\tT2021\t1.3.2021\r\n2\tT2018\t1.3.2018\r\n3\tT2019\t1.3.2019\r\n");
  // Columns count characters: "ü" is one.
  const std::string first = "1.Müller,Jürgen (i)";
  EXPECT_EQ(list.RankingRowText(0), first + std::string(46 - 19, ' ') + "2401 - 26" + std::string(62 - 55, ' ') +
                                        "  2018-2021");
  EXPECT_EQ(list.RankingRowText(1), "2.Novak" + std::string(39, ' ') + "2100 - 0" + std::string(8, ' ') + "  2019-2019");
  EXPECT_EQ(list.TournamentRowText(1), "T2018, Bled  1.3.2018");
  bool grey = true;
  EXPECT_TRUE(list.RankingRowShown(1, false, &grey));  // fewer than 10 tournaments
  EXPECT_FALSE(grey);
  // With more than 10 tournaments a player who is not established is marked, hidden
  // unless all rows are asked for, and greyed.
  for (int t = 0; t < 9; ++t) list.tournaments.push_back({"More", "", 1, int32_t(Pack(2020, 1, 1)), 0, 0, 1});
  EXPECT_TRUE(list.RankingRowText(1).find("2100 - 0(?)") != std::string::npos);
  EXPECT_FALSE(list.RankingRowShown(1, false));
  EXPECT_TRUE(list.RankingRowShown(1, true, &grey));
  EXPECT_TRUE(grey);
  EXPECT_TRUE(list.RankingRowShown(0, false, &grey));
  EXPECT_FALSE(grey);
}

}  // namespace
}  // namespace zh
