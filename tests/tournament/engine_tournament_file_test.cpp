// The tournament file against Python's configparser: the groups, keys and order we
// write, a file written by configparser read back, missing keys, too many
// participants, and the participant list's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "shell/message_ids.h"
#include "support/recording_services.h"
#include "tournament/engine_tournament.h"

namespace zh {
namespace {

// Checks how EngineTournament stores itself by letting a Python script read what it wrote and
// write what it must load. Script builds the shell command up to a trailing space; Dump and
// WriteWithPython add the subcommand and the quoted path. Constructing a tournament on an existing
// file loads it at once, so some tests write the file first, while others construct first, set
// members and then call Read. The later tests work on the participant list in memory.
std::string Script() { return std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR + "/tests/tournament/trn_file.py "; }

// configparser's view of a file: "[group]" and "key<TAB>value" lines.
std::vector<std::string> Dump(const std::filesystem::path& file) {
  FILE* pipe = popen((Script() + "dump '" + file.string() + "'").c_str(), "r");
  std::string out;
  char buffer[4096];
  // A failed popen skips the loop here and is reported by the check below.
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // The exit status is known once pclose has waited for the script. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  EXPECT_TRUE(pipe && pclose(pipe) == 0) << "configparser refused " << file;
  std::vector<std::string> lines;
  // Text after the last newline is dropped, and empty output gives an empty vector.
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  return lines;
}

// Returns after pclose has waited for the script, so the caller may read the file straight away. A
// failed ASSERT leaves this helper only; the calling test runs on.
void WriteWithPython(const std::filesystem::path& file, const std::string& text) {
  FILE* pipe = popen((Script() + "write '" + file.string() + "'").c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  fwrite(text.data(), 1, text.size(), pipe);
  ASSERT_EQ(pclose(pipe), 0);
}

// Title and name differ on purpose: "Alpha" gets the name "Alpha 1.0". The other fields keep
// EngineSpec's defaults, which the first test expects as Hash1 4096 and Elo1 0.
EngineSpec Participant(const std::string& title, const std::string& path) {
  EngineSpec entry;
  entry.title = title;
  entry.name = title + " 1.0";
  entry.path = path;
  return entry;
}

// gtest builds a new fixture for each test, so files and recorded calls do not carry over from one
// test to the next.
class TournamentFileTest : public ::testing::Test {
 protected:
  test::RecordingServices services;
  test::TempDir dir;
};

TEST_F(TournamentFileTest, WrittenFileHasTheGroupsKeysAndOrderConfigparserReads) {
  EngineTournament t(dir / "cup.trn");
  EXPECT_EQ(t.title, "cup");
  // The file holds this flag one higher: 1 here is expected as "Created 2" and comes back as 1.
  t.created = 1;
  t.firstGame = 7, t.lastGame = 18, t.cycles = 2, t.gamesInDatabase = 18;
  EngineSpec first = Participant("Alpha", "ZelkoHome2.eng");
  first.hash = 8192, first.elo = 2410, first.color = 0x0000FF;
  // The count comes first because the loop below assigns to the name and value slots by index.
  first.SetParamCount(4);
  for (int k = 0; k < 4; ++k) first.paramNames[k] = "P" + std::to_string(k), first.paramValues[k] = 10 * k;
  ASSERT_TRUE(t.AddParticipant(first));
  ASSERT_TRUE(t.AddParticipant(Participant("You", "human")));
  // Cleared after the participants are added, since adding one with a book sets the default book.
  t.defaultBook.clear();
  ASSERT_TRUE(t.Write());

  // Participant keys end in the participant's index, and parameters carry two: Val0_2 is the third
  // parameter of the first participant, 10 * 2 = 20.
  const std::vector<std::string> expected = {
      "[General]", "Title\tcup", "Created\t2", "Complete\t1", "FirstGame\t7", "LastGame\t18", "Cycles\t2",
      "Type\t0", "NGamesDB\t18", "DefaultBk\t",
      "[Engines]", "NEngines\t2", "Title0\tAlpha", "Name0\tAlpha 1.0", "Path0\tZelkoHome2.eng", "Hash0\t8192",
      "Elo0\t2410", "Book0\t", "Color0\t255,0,0", "NParams0\t4", "Param0_0\tP0", "Val0_0\t0", "Param0_1\tP1",
      "Val0_1\t10", "Param0_2\tP2", "Val0_2\t20", "Param0_3\tP3", "Val0_3\t30",
      "Title1\tYou", "Name1\tYou 1.0", "Path1\thuman", "Hash1\t4096", "Elo1\t0", "Book1\t", "Color1\t0,0,0",
      "NParams1\t0",
      "[TimeControl]", "TCType\t0", "BltzTime\t24000", "BltzMoveTime\t200", "BltzType\t3", "AddBltzTime\t0",
      "AddBltzMoveTime\t0", "Tourn0Time\t720000", "Tourn0PerMove\t0", "Tourn0Moves\t40", "Tourn0Type\t1",
      "Tourn1Time\t360000", "Tourn1PerMove\t0", "Tourn1Moves\t20", "Tourn1Type\t1", "Tourn2Time\t180000",
      "Tourn2PerMove\t0", "Tourn2Moves\t1000", "Tourn2Type\t0"};
  const std::vector<std::string> lines = Dump(dir / "cup.trn");
  // The colour's form is the settings files' own; everything else is as listed.
  ASSERT_EQ(lines.size(), expected.size());
  // The equal sizes asserted above make lines[i] valid. Color lines stay in the list to hold their
  // places, so the keys after them are still compared at the right position.
  for (size_t i = 0; i < lines.size(); ++i)
    if (!expected[i].starts_with("Color")) {
      EXPECT_EQ(lines[i], expected[i]) << i;
    }

  // Read back: every value and both participants.
  EngineTournament back(dir / "cup.trn");
  // No Read call is needed: the constructor found the file and loaded it.
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.participants[0], t.participants[0]);
  EXPECT_EQ(back.participants[1], t.participants[1]);
  EXPECT_EQ(back.created, 1);
  // The file has no key for this; it follows from the participants, here "You" with the path
  // "human".
  EXPECT_EQ(back.hasHuman, 1);
  EXPECT_EQ(back.lastGame, 18);
}

TEST_F(TournamentFileTest, FileWrittenByConfigparserLoadsWithItsValues) {
  WriteWithPython(dir / "py.trn",
                  "[General]\nTitle\tPython Open\nCreated\t2\nComplete\t2\nFirstGame\t31\nLastGame\t40\nCycles\t3\n"
                  "Type\t1\nNGamesDB\t40\nDefaultBk\t/books/main.ctg\n"
                  "[Engines]\nNEngines\t2\nTitle0\tA\nName0\tA 2\nPath0\ta.eng\nHash0\t1024\nElo0\t2200\n"
                  "Book0\t/books/a.ctg\nColor0\t0,0,65535\nNParams0\t1\nParam0_0\tContempt\nVal0_0\t-15\n"
                  "Title1\tB\nName1\tB 3\nPath1\tb.eng\nHash1\t2048\nElo1\t2300\nBook1\t\nColor1\t0,0,0\nNParams1\t0\n"
                  "[TimeControl]\nTCType\t1\nBltzTime\t30000\nBltzMoveTime\t5\nBltzType\t4\nAddBltzTime\t600\n"
                  "AddBltzMoveTime\t7\nTourn0Time\t1000\nTourn0PerMove\t1\nTourn0Moves\t30\nTourn0Type\t3\n"
                  "Tourn1Time\t2000\nTourn1PerMove\t2\nTourn1Moves\t10\nTourn1Type\t4\nTourn2Time\t3000\n"
                  "Tourn2PerMove\t3\nTourn2Moves\t1000\nTourn2Type\t5\n");
  EngineTournament t(dir / "py.trn");
  EXPECT_EQ(t.title, "Python Open");
  // Created and Complete both stand as 2 in the file and load as 1.
  EXPECT_EQ(t.created, 1);
  EXPECT_EQ(t.complete, 1);
  EXPECT_EQ(t.firstGame, 31);
  EXPECT_EQ(t.lastGame, 40);
  EXPECT_EQ(t.cycles, 3);
  EXPECT_EQ(t.type, EngineTournament::kGauntlet);
  EXPECT_EQ(t.gamesInDatabase, 40);
  EXPECT_EQ(t.defaultBook, "/books/main.ctg");
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.participants[0].hash, 1024);
  EXPECT_EQ(t.participants[0].book, "/books/a.ctg");
  // Asserted, because the next two lines index the first parameter.
  ASSERT_EQ(t.participants[0].ParamCount(), 1u);
  EXPECT_EQ(t.participants[0].paramNames[0], "Contempt");
  EXPECT_EQ(t.participants[0].paramValues[0], -15);
  EXPECT_EQ(t.participants[1].elo, 2300);
  EXPECT_EQ(t.hasHuman, 0);
  EXPECT_EQ(t.timeControlType, 1);
  // The order is time, time per move, moves, type. No blitz key gives the moves, so 1000 is the
  // value the tournament already had.
  EXPECT_EQ(t.blitz[0], (TimePeriod{30000, 5, 1000, 4}));
  // The AddBltz keys fill the second blitz period.
  EXPECT_EQ(t.blitz[1].Time, 600);
  EXPECT_EQ(t.blitz[1].TimePerMove, 7);
  EXPECT_EQ(t.tournamentPeriods[0], (TimePeriod{1000, 1, 30, 3}));
  EXPECT_EQ(t.tournamentPeriods[1], (TimePeriod{2000, 2, 10, 4}));
  EXPECT_EQ(t.tournamentPeriods[2], (TimePeriod{3000, 3, 1000, 5}));
  EXPECT_EQ(t.GameCount(), 3);  // a gauntlet of two, three cycles
}

TEST_F(TournamentFileTest, CyclesAndAScheduleOutOfRangeAreBounded) {
  struct Case {
    const char* general;
    int32_t cycles, firstGame, lastGame, created;
  };
  // Cycles are clamped to 1..255. A negative first game, a last game of 2147483647 or a last game
  // before the first drops the whole schedule: it becomes the empty range 1..0 and created falls
  // to 0, although the file says 2.
  const Case cases[] = {
      {"Cycles\t100000\nCreated\t2\nFirstGame\t5\nLastGame\t10\n", 255, 5, 10, 1},
      {"Cycles\t-3\nCreated\t2\nFirstGame\t-5\nLastGame\t10\n", 1, 1, 0, 0},
      {"Cycles\t2\nCreated\t2\nFirstGame\t5\nLastGame\t2147483647\n", 2, 1, 0, 0},
      {"Cycles\t2\nCreated\t2\nFirstGame\t9\nLastGame\t3\n", 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // From the second case on, the constructor loads the previous case's file. Each case gives all
    // four keys, so Read replaces every value checked below.
    EngineTournament t(dir / "bounds.trn");
    WriteWithPython(dir / "bounds.trn", std::string("[General]\nTitle\tB\n") + c.general);
    ASSERT_TRUE(t.Read());
    EXPECT_EQ(t.cycles, c.cycles) << c.general;
    EXPECT_EQ(t.firstGame, c.firstGame) << c.general;
    EXPECT_EQ(t.lastGame, c.lastGame) << c.general;
    EXPECT_EQ(t.created, c.created) << c.general;
  }
}

TEST_F(TournamentFileTest, MissingKeysKeepTheirValuesButTheControlTypeBecomesBlitz) {
  // The file does not exist yet, so the values set next are what Read finds in memory.
  EngineTournament t(dir / "part.trn");
  t.timeControlType = 1;
  t.cycles = 4;
  t.blitz[0].TimePerMove = 77;
  WriteWithPython(dir / "part.trn", "[General]\nTitle\tShort\n[TimeControl]\nBltzTime\t100\n");
  ASSERT_TRUE(t.Read());
  EXPECT_EQ(t.title, "Short");
  // TCType is missing from the file, yet the 1 set above does not survive, unlike cycles and
  // TimePerMove.
  EXPECT_EQ(t.timeControlType, 0);
  EXPECT_EQ(t.cycles, 4);
  EXPECT_EQ(t.blitz[0].Time, 100);
  EXPECT_EQ(t.blitz[0].TimePerMove, 77);
  EXPECT_EQ(t.count, 0);
}

TEST_F(TournamentFileTest, SixtyParticipantsLoadFiftyWithAWarning) {
  std::string text = "[General]\nTitle\tCrowd\n[Engines]\nNEngines\t60\n";
  for (int i = 0; i < 60; ++i) text += "Title" + std::to_string(i) + "\tE" + std::to_string(i) + "\n";
  WriteWithPython(dir / "crowd.trn", text);
  EngineTournament t(dir / "crowd.trn");
  // The first fifty in file order are kept, so the last one is E49.
  EXPECT_EQ(t.count, 50);
  EXPECT_EQ(t.participants[49].title, "E49");
  EXPECT_EQ(services.CallsStartingWith("Log: " + GetMessageText(msg::M_TOURN_TOO_MANY_ENGINES)).size(), 1u);
  // The rest is not written back.
  ASSERT_TRUE(t.Write());
  int titles = 0;
  // The tournament's own title also starts with "Title" and must not be counted as a participant.
  for (const std::string& line : Dump(dir / "crowd.trn")) titles += line.starts_with("Title") && line != "Title\tCrowd";
  EXPECT_EQ(titles, 50);
}

TEST_F(TournamentFileTest, ParticipantListRefusesAFiftyFirstADuplicateAndAnIndexBeyondIt) {
  EngineTournament t(dir / "list.trn");
  // All fifty share one path, so an equal path alone is no duplicate.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.AddParticipant(Participant("E" + std::to_string(i), "x.eng")));
  EXPECT_FALSE(t.AddParticipant(Participant("E50", "x.eng")));
  EXPECT_EQ(t.count, 50);
  // Makes room, so the refusal of E7 below comes from the duplicate and not from a full list. Its
  // path differs; its title and name are the ones already present.
  ASSERT_TRUE(t.RemoveParticipant(0));
  EXPECT_FALSE(t.AddParticipant(Participant("E7", "y.eng")));
  EXPECT_EQ(t.count, 49);
  // Removal closes the gap: E1 moves to index 0 and E49 to index 48.
  EXPECT_EQ(t.participants[0].title, "E1");
  // An index at or beyond the count names nobody: nothing changes.
  EXPECT_FALSE(t.RemoveParticipant(49));
  EXPECT_FALSE(t.RemoveParticipant(-1));
  EXPECT_EQ(t.count, 49);
  EXPECT_EQ(t.participants[48].title, "E49");
  EXPECT_TRUE(t.RemoveParticipant(48));
  EXPECT_EQ(t.count, 48);
}

TEST_F(TournamentFileTest, AddedParticipantsBookBecomesTheDefault) {
  EngineTournament t(dir / "books.trn");
  EngineSpec p = Participant("A", "a.eng");
  p.book = "/b/one.ctg";
  ASSERT_TRUE(t.AddParticipant(p));
  EXPECT_EQ(t.defaultBook, "/b/one.ctg");
}

TEST_F(TournamentFileTest, ElosComeFromTheRatingListOrBecomeZero) {
  struct List : RatingList {
    // The list is asked with the engine's name, "Known 1.0", and not with its title; 0 stands for
    // an unrated engine.
    int32_t RatingOf(std::string_view last, std::string_view) const override { return last == "Known 1.0" ? 2345 : 0; }
  };
  EngineTournament t(dir / "elo.trn");
  EngineSpec known = Participant("Known", "k.eng");
  EngineSpec unknown = Participant("Unknown", "u.eng");
  // A nonzero start value shows that an engine missing from the list loses its old rating.
  unknown.elo = 1999;
  t.AddParticipant(known);
  t.AddParticipant(unknown);
  t.TakeElosFromList(List());
  EXPECT_EQ(t.participants[0].elo, 2345);
  EXPECT_EQ(t.participants[1].elo, 0);
}

TEST_F(TournamentFileTest, GameCountFollowsTypeAndCycles) {
  EngineTournament t(dir / "count.trn");
  for (int i = 0; i < 5; ++i) t.AddParticipant(Participant("E" + std::to_string(i), "x.eng"));
  struct Case { int type, cycles, games; };
  // Five participants: a round robin has 5 * 4 / 2 = 10 games a cycle, a gauntlet 4, one for each
  // opponent of a single engine. Cycles multiply this, and type 2 gives 0.
  for (const Case c : {Case{0, 1, 10}, Case{0, 2, 20}, Case{1, 1, 4}, Case{1, 3, 12}, Case{2, 1, 0}}) {
    t.type = c.type, t.cycles = c.cycles;
    EXPECT_EQ(t.GameCount(), c.games) << c.type << " " << c.cycles;
  }
}

}  // namespace
}  // namespace zh
