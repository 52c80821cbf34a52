// Tournament schedules: the round robin table against the published Berger tables,
// schedules written into a header set and read back through its PGN export, dates
// against Python's calendar, and the players of a set of games.
#include "tournament/tournament_scheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/int_array.h"
#include "database/headerset/tqg_database.h"
#include "database/memory_database.h"
#include "database/pgn/pgn_database.h"
#include "support/recording_services.h"
#include "tournament/round_robin_pairing.h"

namespace zh {
namespace {

// The day takes the low five bits, the month the next four and the year the rest, so packed dates
// compare in calendar order. Pack(2023, 12, 30) is 2023 * 512 + 12 * 32 + 30 = 1036190. A zero day
// or month leaves its bits clear, which is how the tests write a partly known date.
uint32_t Pack(int year, int month, int day) {
  return static_cast<uint32_t>(year) << 9 | static_cast<uint32_t>(month) << 5 | static_cast<uint32_t>(day);
}

// Takes a zero-based round. The vector must have its full length before the call, because Pairings
// fills the slots it is given. Size() is even, so an odd field also gets a slot for the pair with
// the phantom.
std::vector<PairingPair> Round(const RoundRobinPairing& table, int round) {
  std::vector<PairingPair> pairs(static_cast<size_t>(table.Size() / 2));
  table.Pairings(round, pairs);
  return pairs;
}

// The table is usable at compile time.
constexpr PairingPair FirstPair(int n, int round) {
  // Eight slots are enough for fields of up to sixteen; a smaller field leaves the later slots at
  // their initial values.
  std::array<PairingPair, 8> pairs{};
  RoundRobinPairing(n).Pairings(round, pairs);
  return pairs[0];
}
// Round 1 is the second round and participants count from zero, so {3, 2} is the pair the printed
// table gives as 4-3.
static_assert(FirstPair(4, 1) == PairingPair{3, 2});
// An odd field is rounded up: the sixth place belongs to the phantom, and whoever is paired with
// it has a free round.
static_assert(RoundRobinPairing(5).Size() == 6);

// Each fixture line holds a field size, a round, one separator character and the pairs as
// white-black. The file counts rounds and participants from one, the table from zero, so both are
// lowered by one before comparing. The order of pairs within a round matters too, since whole
// vectors are compared.
TEST(RoundRobinPairing, EqualsTheBergerTables) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/tournament/data/berger_tables.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::map<int, int> rounds;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int size = 0, round = 0;
    char colon = 0;
    fields >> size >> round >> colon;
    std::vector<PairingPair> expected;
    for (std::string pair; fields >> pair;) {
      int white = 0, black = 0;
      ASSERT_EQ(std::sscanf(pair.c_str(), "%d-%d", &white, &black), 2) << line;
      expected.push_back({static_cast<uint16_t>(white - 1), static_cast<uint16_t>(black - 1)});
    }
    // Both the even field and the odd one below it (whose last participant is the phantom).
    for (const int n : {size, size - 1}) {
      // A line for size 6 checks fields of 6 and 5; a size of 2 or 3 would otherwise bring in a
      // field of fewer than three.
      if (n < 3) continue;
      EXPECT_EQ(Round(RoundRobinPairing(n), round - 1), expected) << "n=" << n << " round " << round;
    }
    ++rounds[size];
  }
  // Counts the lines read for each size, so that an empty or shortened fixture fails instead of
  // passing with nothing compared. Size 4 needs 3 rounds and size 14 needs 13.
  for (int size = 4; size <= 14; size += 2) EXPECT_EQ(rounds[size], size - 1) << size;
}

TEST(RoundRobinPairing, EveryPairMeetsOncePerCycleAndColoursTurnInTheSecond) {
  for (int n = 2; n <= 50; ++n) {
    const RoundRobinPairing table(n);
    const int perCycle = table.RoundsPerCycle();
    // Keyed by colour, so 1-2 and 2-1 are separate entries here; the set below joins them.
    std::map<std::pair<int, int>, int> first;  // (white, black) of cycle one
    for (int r = 0; r < perCycle; ++r)
      for (const PairingPair& p : Round(table, r)) {
        ASSERT_NE(p.white, p.black);
        ++first[{p.white, p.black}];
      }
    std::set<std::pair<int, int>> met;
    for (const auto& [pair, count] : first) {
      EXPECT_EQ(count, 1);
      // The smaller number goes first, so a pair that met twice in the cycle with colours reversed
      // collides here, although each of its ordered entries has a count of one.
      EXPECT_TRUE(met.insert({std::min(pair.first, pair.second), std::max(pair.first, pair.second)}).second)
          << "n=" << n << " " << pair.first << "-" << pair.second;
    }
    // Pairs with the phantom count as well: five participants give a size of 6 and 6 * 5 / 2 = 15
    // pairs, not 10.
    EXPECT_EQ(met.size(), static_cast<size_t>(table.Size() * (table.Size() - 1) / 2)) << n;
    for (int r = 0; r < perCycle; ++r) {
      // Rounds past the first cycle continue the numbering. The second cycle must repeat the first
      // slot by slot with colours swapped, and the third must equal the first again.
      const auto a = Round(table, r), b = Round(table, r + perCycle), c = Round(table, r + 2 * perCycle);
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i], (PairingPair{a[i].black, a[i].white})) << "n=" << n;
        EXPECT_EQ(c[i], a[i]) << "n=" << n;
      }
    }
  }
}

// The rating encodes the participant's number, Engine3 having 2030, so a test can tell from a game
// alone whether each rating went to the right player. Tests that take the number from the last
// character of the name need n to be at most 10.
ScheduleData Participants(int n, int cycles, uint32_t date) {
  ScheduleData data;
  for (int i = 0; i < n; ++i) {
    data.players.emplace_back("Engine" + std::to_string(i), "");
    data.elos.push_back(2000 + 10 * i);
  }
  data.tournament.SetTitle("Club Cup");
  data.tournament.SetPlace("Ljubljana");
  data.tournament.date = date;
  data.source.SetTitle("Home");
  data.cycles = cycles;
  return data;
}

struct PgnGame {
  std::map<std::string, std::string> tags;
};

// Every game of the set exported to PGN and its tags read back.
std::vector<PgnGame> ExportTags(TqgDatabase& set, const test::TempDir& dir) {
  std::string pgnPath;
  {
    // The inner block ends the life of the PGN database before its file is opened for reading
    // below; the path has to be taken out while it still exists.
    PgnDatabase pgn((dir / "export").string(), true);
    pgnPath = pgn.GetFullFilePath();
    int last = set.GetCount();
    CopyOptions options;
    EXPECT_EQ(pgn.CopyGameRange(set, 1, last, options), kDbDone);
  }
  std::ifstream in(pgnPath);
  std::vector<PgnGame> games;
  bool inTags = false;
  for (std::string line; std::getline(in, line);) {
    // The value is cut out by counting from the end of the line, so a carriage return left in
    // place would shift it by one and keep the closing quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      // A game begins at the first tag line after a line that is not a tag, so a run of tag lines
      // fills one entry.
      if (!inTags) games.emplace_back();
      inTags = true;
      const size_t blank = line.find(' ');
      // For [Round "1.1"] the blank is at 6 and the length is 13: the name is the 5 characters
      // from 1, the value the 13 - 6 - 4 = 3 characters from 8, without quotes and bracket.
      games.back().tags[line.substr(1, blank - 1)] = line.substr(blank + 2, line.size() - blank - 4);
    } else {
      inTags = false;
    }
  }
  return games;
}

TEST(TournamentScheduler, RoundRobinOfFourOverTwoCyclesReadsBackFromTheHeaderSet) {
  test::RecordingServices services;
  test::TempDir dir;
  TqgDatabase set((dir / "tourney").string(), true);
  ASSERT_EQ(set.ErrorState(), 0);
  // One game already in the set: the schedule is numbered after it.
  TQGame existing;
  existing.header.white = TQPlayer("Someone", "");
  ASSERT_EQ(set.AppendGame(existing), 0);
  TournamentScheduler scheduler(set);
  ASSERT_EQ(scheduler.WriteRoundRobin(Participants(4, 2, Pack(2023, 12, 30))), 0);
  // Four participants play 6 games a cycle, so two cycles add 12 to the one already there.
  ASSERT_EQ(set.GetCount(), 13);
  GameHeader header;
  ASSERT_EQ(set.ReadHeader(2, header), 0);
  EXPECT_EQ(header.GetResult(), kNoResult);
  EXPECT_EQ(header.white.LastName(), "Engine0");
  EXPECT_EQ(header.source.Title(), "Home");

  const auto games = ExportTags(set, dir);
  ASSERT_EQ(games.size(), 13u);
  std::map<std::pair<std::string, std::string>, int> pairs;
  const std::vector<std::string> rounds = {"1.1", "1.1", "1.2", "1.2", "1.3", "1.3",
                                           "2.1", "2.1", "2.2", "2.2", "2.3", "2.3"};
  // Rounds of a day each from 30 December: the second cycle starts in the new year.
  const std::vector<std::string> dates = {"2023.12.30", "2023.12.31", "2024.01.01",
                                          "2024.01.02", "2024.01.03", "2024.01.04"};
  // Starts at 1 to pass over the game that was there before. Each round has two games, so games 1
  // and 2 share dates[0], and games 7 and 8, the first of cycle two, share dates[3].
  for (size_t g = 1; g < games.size(); ++g) {
    const auto& tags = games[g].tags;
    EXPECT_EQ(tags.at("Round"), rounds[g - 1]) << g;
    EXPECT_EQ(tags.at("Date"), dates[(g - 1) / 2]) << g;
    EXPECT_EQ(tags.at("Event"), "Club Cup");
    EXPECT_EQ(tags.at("Result"), "*");
    // The last digit of the name gives the participant's number, from which the expected rating
    // follows.
    const int white = tags.at("White").back() - '0', black = tags.at("Black").back() - '0';
    EXPECT_EQ(tags.at("WhiteElo"), std::to_string(2000 + 10 * white));
    EXPECT_EQ(tags.at("BlackElo"), std::to_string(2000 + 10 * black));
    ++pairs[{tags.at("White"), tags.at("Black")}];
  }
  // Each ordered pairing once: every pair met once with each colour.
  EXPECT_EQ(pairs.size(), 12u);
}

// Whoever is missing from a round's single game is the one resting, and three different names over
// three rounds show that each rests once. With one cycle the round number stands alone and the
// subround stays 0.
TEST(TournamentScheduler, ThreeParticipantsPlayOneGameARoundAndSkipTheirFreeRound) {
  test::RecordingServices services;
  test::MemoryDatabase db("rr3");
  TournamentScheduler scheduler(db);
  ASSERT_EQ(scheduler.WriteRoundRobin(Participants(3, 1, Pack(2024, 3, 1))), 0);
  ASSERT_EQ(db.GetCount(), 3);
  std::set<std::string> resting;
  for (int r = 0; r < 3; ++r) {
    const GameHeader& h = db.items[static_cast<size_t>(r)].header;
    EXPECT_EQ(h.GetRound(), r + 1);
    EXPECT_EQ(h.GetSubRound(), 0);
    std::set<std::string> all = {"Engine0", "Engine1", "Engine2"};
    all.erase(h.white.LastName());
    all.erase(h.black.LastName());
    ASSERT_EQ(all.size(), 1u);
    resting.insert(*all.begin());
  }
  EXPECT_EQ(resting.size(), 3u);
}

TEST(TournamentScheduler, GauntletGivesTheFirstParticipantBlackThenWhite) {
  test::RecordingServices services;
  test::MemoryDatabase db("gauntlet");
  TournamentScheduler scheduler(db);
  ASSERT_EQ(scheduler.WriteGauntlet(Participants(5, 2, Pack(2024, 5, 5))), 0);
  ASSERT_EQ(db.GetCount(), 8);
  for (int g = 0; g < 8; ++g) {
    const GameHeader& h = db.items[static_cast<size_t>(g)].header;
    // Four opponents make four games a cycle. Game 5 is cycle 1 with j = 2: Engine0 has white
    // against Engine2, whose rating is 2020, in round 2, subround 2.
    const int cycle = g / 4, j = g % 4 + 1;
    const std::string other = "Engine" + std::to_string(j);
    EXPECT_EQ(h.white.LastName(), cycle == 0 ? other : "Engine0") << g;
    EXPECT_EQ(h.black.LastName(), cycle == 0 ? "Engine0" : other) << g;
    EXPECT_EQ(h.GetBlackElo(), cycle == 0 ? 2000 : 2000 + 10 * j);
    EXPECT_EQ(h.GetRound(), cycle + 1);
    EXPECT_EQ(h.GetSubRound(), j);
    // The gauntlet leaves its games undated even though the participants' data carries a date.
    EXPECT_EQ(h.GetDate(), 0u);
  }
  test::MemoryDatabase single("one");
  // A lone participant has no opponents, which counts as success with nothing written; an empty
  // list returns 1 from both kinds of schedule.
  EXPECT_EQ(TournamentScheduler(single).WriteGauntlet(Participants(1, 1, 0)), 0);
  EXPECT_EQ(single.GetCount(), 0);
  EXPECT_EQ(TournamentScheduler(single).WriteGauntlet(Participants(0, 1, 0)), 1);
  EXPECT_EQ(TournamentScheduler(single).WriteRoundRobin(Participants(0, 1, 0)), 1);
}

TEST(TournamentScheduler, ADateWithoutADayStaysOnEveryGame) {
  test::RecordingServices services;
  test::MemoryDatabase db("noday");
  // Six participants play 15 games over five rounds. With the day at zero there is nothing to
  // count on from, so the later rounds keep the same date as the first.
  ASSERT_EQ(TournamentScheduler(db).WriteRoundRobin(Participants(6, 1, Pack(2024, 2, 0))), 0);
  ASSERT_EQ(db.GetCount(), 15);
  for (const auto& item : db.items) EXPECT_EQ(item.header.GetDate(), Pack(2024, 2, 0));
}

TEST(TournamentScheduler, AFailedAppendIsReported) {
  test::RecordingServices services;
  test::MemoryDatabase db("full");
  // The fourth append fails: the error code comes back to the caller, and the three games already
  // appended stay in the database.
  db.failAppendAt = 4;
  EXPECT_EQ(TournamentScheduler(db).WriteRoundRobin(Participants(4, 1, 0)), kDbWriteError);
  EXPECT_EQ(db.GetCount(), 3);
}

TEST(AdvancePackedDate, AgreesWithPythonsCalendar) {
  // Year, month, day and days to add. The cases cross month and year ends and take in both century
  // rules: 28 February plus one day is the 29th in 2000 but 1 March in 1900. Adding zero must
  // change nothing.
  const std::vector<std::array<int, 4>> cases = {
      {2023, 12, 25, 10}, {2024, 2, 27, 3}, {2023, 2, 27, 3}, {2024, 1, 31, 29},
      {2000, 2, 28, 1},   {1900, 2, 28, 1}, {2024, 12, 31, 366}, {2023, 6, 15, 0}};
  std::string script = "import datetime\n";
  for (const auto& c : cases)
    script += "d = datetime.date(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
              std::to_string(c[2]) + ") + datetime.timedelta(days=" + std::to_string(c[3]) +
              ")\nprint(d.year, d.month, d.day)\n";
  test::TempDir dir;
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(dir / "dates.py") << script;
  FILE* pipe = popen((std::string(ZH_PYTHON3) + " " + (dir / "dates.py").string()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Python prints one line per case in the order of the list, so the same loop order keeps dates
  // and cases together.
  for (const auto& c : cases) {
    int year = 0, month = 0, day = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &year, &month, &day), 3);
    EXPECT_EQ(AdvancePackedDate(Pack(c[0], c[1], c[2]), c[3]), Pack(year, month, day))
        << c[0] << "-" << c[1] << "-" << c[2] << " + " << c[3];
  }
  pclose(pipe);
  // A day that no calendar has is left as it stands.
  EXPECT_EQ(AdvancePackedDate(Pack(2023, 2, 30), 1), Pack(2023, 2, 30));
}

TEST(TournamentScheduler, PlayersOfGamesListsSharedPlayersOnce) {
  test::RecordingServices services;
  test::TempDir dir;
  TqgDatabase set((dir / "players").string(), true);
  ASSERT_EQ(set.ErrorState(), 0);
  TournamentScheduler scheduler(set);
  ASSERT_EQ(scheduler.WriteRoundRobin(Participants(5, 1, 0)), 0);
  SortedLONGArr games;
  for (int n = 1; n <= set.GetCount(); ++n) games.Append(n);
  const auto players = scheduler.PlayersOfGames(games);
  ASSERT_TRUE(players);
  ASSERT_EQ(players->Count(), 5u);
  std::set<std::string> names;
  for (uint32_t i = 0; i < players->Count(); ++i) {
    TQPlayer player;
    ASSERT_TRUE(scheduler.Players().Find(players->Get(i), player));
    names.insert(player.LastName());
    if (i > 0) {
      // Strictly rising numbers also rule out a player listed twice.
      EXPECT_LT(players->Get(i - 1), players->Get(i));
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"Engine0", "Engine1", "Engine2", "Engine3", "Engine4"}));
  // Games that share players: each once.
  SortedLONGArr some;
  std::set<std::string> expected;
  for (const int n : {1, 3, 4, 7}) {
    some.Append(n);
    GameHeader header;
    ASSERT_EQ(set.ReadHeader(n, header), 0);
    expected.insert(header.white.LastName());
    expected.insert(header.black.LastName());
  }
  // Four games have eight places for players. Fewer names than that proves these games do share
  // players, without which the count below would not test the removal of duplicates.
  ASSERT_LT(expected.size(), 8u);
  EXPECT_EQ(scheduler.PlayersOfGames(some)->Count(), expected.size());
}

}  // namespace
}  // namespace zh
