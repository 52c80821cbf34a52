// The engine setup groups of the settings file, the level text, and the engine
// object's resign and draw decisions.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/temp_folder.h"
#include "core/toolbox/profile_file.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// The script is placed between double quotes on a shell command line, so it must use single quotes
// itself, and the path follows unquoted as sys.argv[1]. If the process cannot be started the
// result is empty, which the callers notice as missing keys.
std::string RunSetupPython(const std::string& script, const std::string& path) {
  const std::string command = std::string(ZH_PYTHON3) + " -c \"" + script + "\" " + path;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Every key as "group.key=value" per line, read by Python's strict configparser.
std::map<std::string, std::string> ReadWithConfigParser(const std::string& path) {
  // Strict mode makes Python reject a group or key that occurs twice. Setting optionxform to str
  // keeps the case of the keys, which would otherwise be lowered, and without interpolation a
  // percent sign is plain text. A group without keys is printed as its name and a dot, so that it
  // can be found in the map too.
  const std::string out = RunSetupPython(
      "import configparser,sys; c=configparser.ConfigParser(interpolation=None,strict=True);"
      " c.optionxform=str; c.read(sys.argv[1]);"
      " [print(s+'.'+k+'='+v) for s in c.sections() for k,v in c[s].items()];"
      " [print(s+'.') for s in c.sections() if not c[s]]",
      path);
  std::map<std::string, std::string> keys;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    // On a last line without a newline end is npos; the length is then larger than the rest and
    // substr cuts it to what is there.
    const std::string line = out.substr(start, end - start);
    // Split at the first equals sign, so a value may contain further ones. A line without any is
    // an empty group and is entered whole, with an empty value.
    const size_t eq = line.find('=');
    keys[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return keys;
}

// Sends the setup through a real file in a temporary folder, so that an independent reader can
// judge the format and tests can write files by hand. Save and Load open the file anew each time;
// nothing passes between two engine objects except through it.
class EngineSetupTest : public ::testing::Test {
 protected:
  EngineSetupTest() { LoadEnglishTexts(services); }

  // The flush must come before the path is returned, because Python reads the file from disk. The
  // engine is not const: saving adjusts some of its fields, as the blitz test shows.
  std::string Save(ChessEngine& engine) {
    ProfileFile file;
    EXPECT_TRUE(file.Open(Ini()));
    engine.SaveSetup(file);
    EXPECT_TRUE(file.Flush());
    return Ini();
  }
  void Load(ChessEngine& engine) {
    ProfileFile file;
    ASSERT_TRUE(file.Open(Ini()));
    engine.LoadSetup(file);
  }
  std::string Ini() const { return folder / "Z5.ini"; }

  RecordingServices services;
  TempFolder folder;
};

TEST_F(EngineSetupTest, ConfigParserReadsEveryKeyAndItsRewriteLoads) {
  ChessEngine engine;
  // The flag is stored one higher than its value: 0 is written as "1", and further down a stored
  // "2" loads as 1. The book flag, set in a new object, likewise appears as "2".
  engine.Params.PermBrain = 0;
  // The fields are time, time per move, number of moves and control type, so the keys for this
  // period must show 360000 and 20.
  engine.TournControl[1] = {360000, 0, 20, 1};
  const auto keys = ReadWithConfigParser(Save(engine));

  for (const char* key : {"EngineSetup.HashSizeKB", "Time.BlitzTime", "Time.BlitzTimePerMove", "Time.BlitzControlType",
                          "Time.AdditionalBlitzTime", "Time.AdditionalBlitzTimePerMove", "Time.UserTime",
                          "Time.UserTimePerMove", "Time.UserNumberOfMoves", "Time.UserControlType", "Time.AutoTime",
                          "Time.AutoTimePerMove", "Time.AutoNumberOfMoves", "Time.AutoControlType", "Search.SearchType",
                          "Search.EngineType", "Search.BookOn", "Search.PermBrain", "Search.Validation",
                          "Search.SearchDepth", "Search.MateDepth", "Search.NumberOfMainlines", "Handicap.PlayStrength",
                          "Handicap.EvalRange", "Handicap.KingAttack", "Handicap.KingDefence", "Handicap.PlayDir1",
                          "Handicap.PlayDir2", "Handicap.Pieces", "Handicap.PiecePlay", "Handicap.TakeRate"})
    EXPECT_TRUE(keys.count(key)) << key;
  // Three periods with four values each make the 12 keys expected of either family.
  int tourn = 0, tc = 0;
  for (const auto& [key, value] : keys) {
    tourn += key.starts_with("Time.Tourn");
    tc += key.starts_with("Time.TC");
  }
  EXPECT_EQ(tourn, 12);
  EXPECT_EQ(tc, 12);
  EXPECT_TRUE(keys.count("Special search."));  // present, no keys
  EXPECT_EQ(keys.at("Search.BookOn"), "2");
  EXPECT_EQ(keys.at("Search.PermBrain"), "1");
  EXPECT_EQ(keys.at("Search.SearchType"), "4");
  EXPECT_EQ(keys.at("Search.EngineType"), "7");
  EXPECT_EQ(keys.at("Time.UserTime"), "500");
  EXPECT_EQ(keys.at("Time.Tourn1Time"), "360000");
  EXPECT_EQ(keys.at("Time.Tourn1Moves"), "20");
  // The TC family mirrors the control now in use. At the default level that is the user's control,
  // hence the same 500 as in UserTime.
  EXPECT_EQ(keys.at("Time.TC0Time"), "500");
  EXPECT_FALSE(keys.count("EngineSetup.TacticalEngine"));  // no engine, no key
  EXPECT_FALSE(keys.count("Opening.BookType"));            // no book, no group

  // configparser writes the file back with other values; they load.
  RunSetupPython(
      "import configparser,sys; c=configparser.ConfigParser(interpolation=None,strict=True); c.optionxform=str;"
      " c.read(sys.argv[1]); c['Search']['SearchDepth']='7'; c['Search']['PermBrain']='2';"
      " c['Search']['SearchType']='8'; c['Time']['UserTime']='1234'; c['Handicap']['PlayStrength']='1900';"
      " c.write(open(sys.argv[1],'w'))",
      Ini());
  ChessEngine loaded;
  Load(loaded);
  EXPECT_EQ(loaded.Params.SearchDepth, 7);
  EXPECT_EQ(loaded.Params.PermBrain, 1);
  EXPECT_EQ(loaded.Params.SearchType, kLevelFixedDepth);
  EXPECT_EQ(loaded.UserControl.Time, 1234);
  EXPECT_EQ(loaded.Handicap.Record().PlayStrength, 1900);
  // Python did not touch this key, so the 20 has made the whole trip from the first object through
  // both writers into the second.
  EXPECT_EQ(loaded.TournControl[1].Moves, 20);
}

TEST_F(EngineSetupTest, LoadRules) {
  {  // No groups: the defaults of a new engine object.
    folder.Write("Z5.ini", "[General]\nLife=1\n");
    ChessEngine engine;
    // Set away from the default on purpose: loading a file without the groups has to reset the
    // level, not merely leave it alone.
    engine.Params.SearchType = kLevelFixedDepth;
    Load(engine);
    EXPECT_EQ(engine.Params.SearchType, kLevelAverageTime);
    EXPECT_EQ(engine.UserControl.Time, 500);
    EXPECT_EQ(engine.Params.SearchDepth, 3);
    EXPECT_EQ(engine.Params.MateDepth, 99);
  }
  {  // A clear book flag loads set; the TC family reads over the user's control.
    folder.Write("Z5.ini",
                 "[Time]\nUserTime=1000\nTC1Time=9000\nTC2Moves=30\n"
                 "[Search]\nSearchType=1\nBookOn=1\nSearchDepth=-4\n");
    ChessEngine engine;
    Load(engine);
    EXPECT_EQ(engine.Params.SearchType, kLevelClock);
    // A stored 1 would be 0 by the rule of one higher, but the book flag is set on loading all the
    // same.
    EXPECT_EQ(engine.Params.BookOn, 1);
    EXPECT_EQ(engine.Params.SearchDepth, 3);  // a depth that cannot be is not taken
    // The periods show a merge key by key. All three start from the user's control; TC1Time
    // replaces just the time of the second, and TC2Moves just the moves of the third, whose time
    // stays 1000.
    TimePeriod p[3];
    for (int k = 0; k < 3; ++k) engine.Clock.GetPeriod(p[k], k);
    EXPECT_EQ(p[0].Time, 1000);
    EXPECT_EQ(p[1].Time, 9000);
    EXPECT_EQ(p[2].Time, 1000);
    EXPECT_EQ(p[2].Moves, 30);
  }
  {  // Analysis is not kept: level 4 on the user's control again.
    folder.Write("Z5.ini", "[Time]\nUserTime=1000\nTC1Time=9000\n[Search]\nSearchType=7\n");
    ChessEngine engine;
    Load(engine);
    EXPECT_EQ(engine.Params.SearchType, kLevelAverageTime);
    TimePeriod p1;
    engine.Clock.GetPeriod(p1, 1);
    // The same TC1Time as in the case before, but here it is ignored: the level fell back to
    // average time, so the clock runs on the user's control alone.
    EXPECT_EQ(p1.Time, 1000);
  }
  {  // Missing engine and book files: a box each, the rest loads.
    folder.Write("Z5.ini",
                 "[EngineSetup]\nTacticalEngine=/none/Gone.eng\nOpeningBook=/none/Gone.ctg\n[Search]\nSearchDepth=5\n");
    ChessEngine engine;
    Load(engine);
    // The comparison covers all boxes since the start of the test, so it also proves that the
    // earlier cases showed none and that the engine is tried before the book.
    EXPECT_EQ(services.CallsStartingWith("ErrorBox: "),
              (std::vector<std::string>{"ErrorBox: Load of engine\n/none/Gone.eng\nfailed.",
                                        "ErrorBox: Load of book\n/none/Gone.ctg\nfailed."}));
    EXPECT_EQ(engine.Params.SearchDepth, 5);
    EXPECT_EQ(engine.Slots[1], nullptr);
  }
}

// A value that the level, clock and handicap dialogs cannot set is not used: the
// field keeps its default, and the next save writes it. The strength runs 1100 to 300
// below the engine's own (2400 without an engine); a value in range stays.
TEST_F(EngineSetupTest, ValuesOutOfRangeAreUsedAsTheirDefaultAndWrittenBack) {
  // The pairs sit on the edges of a range: 1000 moves are kept and 1001 are not. For the strength
  // the lower end is 2400 - 1100 = 1300, so 1299 falls back to 1600, while 2250 stays because the
  // upper limit for loading is 2400 and not the slider's 2100.
  const struct {
    const char* group;
    const char* key;
    const char* stored;
    // A plain function pointer, which a lambda without captures converts to. The return types must
    // match exactly, so the lambdas for narrower fields state int32_t themselves.
    int32_t (*used)(const ChessEngine&);
    int32_t usedValue;
    const char* written;
  } cases[] = {
      {"Time", "UserNumberOfMoves", "-3", [](const ChessEngine& e) -> int32_t { return e.UserControl.Moves; }, 1, "1"},
      {"Time", "Tourn0Moves", "1001", [](const ChessEngine& e) -> int32_t { return e.TournControl[0].Moves; }, 40, "40"},
      {"Time", "Tourn0Moves", "1000", [](const ChessEngine& e) -> int32_t { return e.TournControl[0].Moves; }, 1000, "1000"},
      {"Time", "BlitzControlType", "6", [](const ChessEngine& e) { return e.BlitzControl[0].ControlType; }, 3, "3"},
      {"Time", "UserTime", "-5", [](const ChessEngine& e) { return e.UserControl.Time; }, 500, "500"},
      {"Search", "SearchType", "3", [](const ChessEngine& e) { return e.Params.SearchType; }, kLevelAverageTime, "4"},
      // Above the slider, as fun play sets it (2250 + its threshold, up to 2400): kept.
      {"Handicap", "PlayStrength", "2250",
       [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().PlayStrength; }, 2250, "2250"},
      {"Handicap", "PlayStrength", "2401",
       [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().PlayStrength; }, 1600, "1600"},
      {"Handicap", "PlayStrength", "2100",
       [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().PlayStrength; }, 2100, "2100"},
      {"Handicap", "PlayStrength", "1299",
       [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().PlayStrength; }, 1600, "1600"},
      {"Handicap", "EvalRange", "51", [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().EvalRange; }, 5, "5"},
      {"Handicap", "KingAttack", "101",
       [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().KingAttack; }, 50, "50"},
      {"Handicap", "Pieces", "64", [](const ChessEngine& e) -> int32_t { return e.Handicap.Record().Pieces; }, 0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.key + "=" + c.stored);
    // One key per file: the other settings load as defaults, so no second value can influence the
    // result.
    folder.Write("Z5.ini", std::string("[") + c.group + "]\n" + c.key + "=" + c.stored + "\n");
    ChessEngine engine;
    Load(engine);
    EXPECT_EQ(c.used(engine), c.usedValue);
    // Saving the loaded object shows that the replaced value gets into the file, and the bad one
    // does not come back with the next start.
    const auto keys = ReadWithConfigParser(Save(engine));
    EXPECT_EQ(keys.at(std::string(c.group) + "." + c.key), c.written);
  }
}

TEST_F(EngineSetupTest, BlitzSaveStoresTheRestOfTheGameAndExtraTime) {
  ChessEngine engine;
  // The 40 and 10 moves and the control type 0 are values that a blitz game does not use. The save
  // has to replace them by 1000, which stands for the rest of the game, and by type 5 for the
  // extra time.
  engine.BlitzControl = {{{30000, 200, 40, 3}, {6000, 100, 10, 0}}};
  const auto keys = ReadWithConfigParser(Save(engine));
  // Checked on the object, not on the file: the save corrects the controls in memory as well.
  EXPECT_EQ(engine.BlitzControl[0].Moves, 1000);
  EXPECT_EQ(engine.BlitzControl[1].Moves, 1000);
  EXPECT_EQ(engine.BlitzControl[1].ControlType, 5);
  EXPECT_EQ(keys.at("Time.BlitzControlType"), "3");
  EXPECT_EQ(keys.at("Time.AdditionalBlitzTime"), "6000");
}

TEST_F(EngineSetupTest, DescribeLevel) {
  struct Case {
    int32_t type;
    std::function<void(ChessEngine&)> set;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kLevelClock,
       [](ChessEngine& e) {
         // Times are hundredths of a second: 720000 is 7200 seconds or 120 minutes. The last
         // period has 1000 moves, meaning the rest of the game, so its text is the bare time
         // without a move count.
         const TimePeriod t[3] = {{720000, 0, 40, 1}, {360000, 0, 20, 1}, {180000, 0, 1000, 1}};
         e.SetTimeControl(t, kTournamentControl);
       },
       "120'/40+60'/20+30'"},
      {kLevelClock,
       [](ChessEngine& e) {
         // Periods without time leave no trace in the text, not even a plus sign.
         const TimePeriod t[3] = {{720000, 0, 1000, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
         e.SetTimeControl(t, kTournamentControl);
       },
       "120'"},
      {kLevelAverageTime, [](ChessEngine&) {}, "5\"av"},
      {kLevelFixedDepth, [](ChessEngine&) {}, "3ply"},
      {kLevelClock,
       [](ChessEngine& e) {
         const TimePeriod t[2] = {{30000, 0, 1000, 0}, {0, 0, 1000, 5}};
         e.SetTimeControl(t, kBlitzControl);
       },
       "Blitz:5'"},
      {kLevelClock,
       [](ChessEngine& e) {
         // 24000 hundredths are 4 minutes, and the 200 per move become the 2 seconds after the
         // plus sign.
         const TimePeriod t[2] = {{24000, 200, 1000, 3}, {0, 0, 1000, 5}};
         e.SetTimeControl(t, kBlitzControl);
       },
       "Blitz:4'+2\""},
      {kLevelHandicap, [](ChessEngine&) {}, "Handicap"},
      {kLevelHandicap, [](ChessEngine& e) { e.Handicap.Record().FunScheme = 1; }, "Fun play"},
      {kLevelQuiz, [](ChessEngine&) {}, "Tactics quiz"},
  };
  for (const Case& c : cases) {
    ChessEngine engine;
    c.set(engine);
    // Set after the case's own changes, so the level described is the one in the table whatever
    // those changes did to it.
    engine.Params.SearchType = c.type;
    EXPECT_EQ(engine.DescribeLevel(), c.text);
  }
}

// ---- resign and draw ----

class ResignDrawTest : public ::testing::Test {
 protected:
  // The flag is cleared because a book move restarts the counters on which these tests depend. The
  // ply starts at 10 and is moved on by Evaluate.
  ResignDrawTest() {
    engine.ResignLink = CallbackLink::Bind<ResignDrawTest, &ResignDrawTest::Resign>(this);
    engine.DrawOfferLink = CallbackLink::Bind<ResignDrawTest, &ResignDrawTest::Offer>(this);
    engine.BookMove = false;
    engine.Ply = 10;
  }
  int32_t Resign(std::intptr_t) { return ++resigns, 1; }
  int32_t Offer(std::intptr_t) { return ++offers, 0; }

  // The engine's evaluation (white to move, so its own view) at the next own move.
  bool Evaluate(int16_t centipawns) {
    eng::MainLineBlock block{};
    block.flags = 0x10;
    block.score_type = 1;
    block.score_value = centipawns;
    engine.OnMainLine(block);
    // An evaluation counts once per own move, and the object recognises a new one by the ply.
    // Without this step the repeated calls would not add up.
    engine.Ply = static_cast<int16_t>(engine.Ply + 2);
    return engine.DecideResignOrDraw();
  }

  RecordingServices services;
  ChessEngine engine;
  int resigns = 0, offers = 0;
};

TEST_F(ResignDrawTest, ResignSettings) {
  // The first evaluation only sets the ply, so counting begins at index 1. With setting 1 the row
  // resigns at index 4, on the fourth counted score; with setting 2 at index 3, on the third.
  struct Case {
    uint32_t setting;
    std::vector<int16_t> evals;
    int resignsOn;  // index of the evaluation that resigns, -1 never
  };
  const std::vector<Case> cases = {
      {1, {-600, -650, -700, -720, -800}, 4},
      {2, {-600, -430, -450, -500, -500}, 3},
      {0, {-600, -900, -900, -900, -900, -900}, -1},
      {7, {-600, -900, -900, -900, -900, -900}, -1},
      {1, {-19500, -19500, -19500, -19500, -19500, -19500}, -1},  // being mated is played out
  };
  for (const Case& c : cases) {
    services.play.resign = c.setting;
    // Clears the counters of the case before. The ply is put back afterwards, so every case starts
    // from the same point.
    engine.NewGame();
    engine.Ply = 10;
    resigns = 0;
    int resignedAt = -1;
    // Ends at the first resignation, so the index found is the earliest one and not a later
    // repeat.
    for (size_t i = 0; i < c.evals.size() && resignedAt < 0; ++i)
      if (Evaluate(c.evals[i])) resignedAt = static_cast<int>(i);
    EXPECT_EQ(resignedAt, c.resignsOn) << c.setting << " " << c.evals[1];
  }
}

TEST_F(ResignDrawTest, ZeroEvaluationsOfferOnceAndABookMoveRestarts) {
  services.play.resign = 1;
  Evaluate(0);  // only sets the ply
  // With the first call not counted, these five leave the count one short of the offer.
  for (int i = 0; i < 5; ++i) Evaluate(0);
  EXPECT_EQ(offers, 0);
  Evaluate(0);  // the sixth counted zero
  EXPECT_EQ(offers, 1);
  // Disarmed, the offer is not repeated although the evaluations are still zero.
  engine.DrawOfferArmed = false;
  Evaluate(0);
  EXPECT_EQ(offers, 1);

  // A book move restarts the counters.
  Evaluate(-700), Evaluate(-700);
  // Makes sure there is something to clear, or the zero after the book move would prove nothing.
  EXPECT_GT(engine.LostEvals, 0);
  engine.BookMove = true;
  engine.DecideResignOrDraw();
  EXPECT_EQ(engine.LostEvals, 0);
  EXPECT_EQ(engine.ZeroEvals, 0);
}

TEST_F(ResignDrawTest, AcceptsDrawAfterFourZerosOrWhileCounting) {
  Evaluate(0);
  // Three counted zeros are not enough; the next one is the fourth and turns the answer.
  for (int i = 0; i < 3; ++i) Evaluate(0);
  EXPECT_FALSE(engine.AcceptsDraw());
  Evaluate(0);
  EXPECT_TRUE(engine.AcceptsDraw());
  // Removes the zeros, so the acceptance that follows can rest on LowEvals alone.
  engine.ResetGameState();
  engine.LowEvals = 1;
  EXPECT_TRUE(engine.AcceptsDraw());
}

TEST_F(ResignDrawTest, RollsFollowTheSeededSource) {
  // Plays 40 rounds from a given seed and writes two letters for each: accepted or refused, remark
  // or none. The same seed must give the same 80 letters, which holds only if both rolls draw from
  // the services' source and from no other.
  auto rolls = [&](uint32_t seed) {
    services.randomState = seed;
    std::string out;
    for (int i = 0; i < 40; ++i) {
      // Runs through 0 to 3, so that the offers include some that may be refused; with 0 an offer
      // is always accepted.
      engine.BadEvals = static_cast<int16_t>(i % 4);
      out += engine.DrawOfferRoll() ? 'a' : 'r';
      // Armed again before each roll, since an unarmed object never remarks and the rest of the
      // string would be dashes.
      engine.RemarkArmed = true;
      out += engine.RemarkRoll(i % 2 ? 200 : 0) ? 'm' : '-';
    }
    return out;
  };
  const std::string first = rolls(7);
  EXPECT_EQ(first, rolls(7));
  EXPECT_NE(first, rolls(8));
  // Refusals and remarks must each occur at least once. This depends on the numbers that seed 7
  // yields, so a change to the random source or to the odds may call for another seed.
  EXPECT_NE(first.find('r'), std::string::npos);
  EXPECT_NE(first.find('m'), std::string::npos);
  // Without bad evaluations the offer is always accepted; a cleared remark byte never remarks.
  engine.BadEvals = 0;
  EXPECT_TRUE(engine.DrawOfferRoll());
  engine.RemarkArmed = false;
  EXPECT_FALSE(engine.RemarkRoll(500));
}

}  // namespace
}  // namespace zh::test
