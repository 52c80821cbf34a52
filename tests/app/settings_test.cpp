/*
 * Checks how the settings records travel to and from the program's ini file, which values they
 * accept, and how they share state and notify observers. Most tests go through SaveRecord and
 * LoadRecord, which open the file anew each time, so a loaded value has passed through the file
 * and not just through memory. The lists from Fields() point into a record; Mutate changes the
 * record through them and Dump turns them into text for comparison. Tests that use the file each
 * make their own temporary folder, so none sees another's settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "support/recording_services.h"
#include "temp_folder.h"

namespace zh {
namespace {

// A value other than `value` that `range` holds: `value` moved by `step` either way, or
// one of the range's ends or listed values.
template <class T>
T Moved(T value, int64_t step, const ValueRange& range) {
  // Candidates are tried in order: a step up, a step down, the range's ends, then its listed
  // values. The sums are made in 64 bits so that the step cannot overflow a narrow T, and the
  // limits of T are checked before the cast back. With value 30, step 3 and a span of 1 to 30, 33
  // is refused and 27 is taken.
  std::vector<int64_t> candidates = {int64_t{value} + step, int64_t{value} - step, range.lo, range.hi};
  candidates.insert(candidates.end(), range.only.begin(), range.only.end());
  for (const int64_t v : candidates)
    if (v != value && range.Holds(v) && v >= int64_t{std::numeric_limits<T>::min()} &&
        v <= int64_t{std::numeric_limits<T>::max()})
      return static_cast<T>(v);
  // This marks the test as failed but does not stop it, so the value is returned unchanged.
  ADD_FAILURE() << "no other value in range";
  return value;
}

// Moves every field away from its value, within what the field can take.
void Mutate(const std::vector<SettingField>& fields) {
  // Each target points into the record itself, so writing through it changes the record the list
  // was taken from.
  for (const SettingField& f : fields) {
    // Single-valued fields use the first range; a triple has one range for each of its elements.
    const ValueRange& range = f.ranges[0];
    // A target type that no lambda accepts fails to compile, so a new kind of setting has to be
    // given a mutation here. The 32-bit step of 70000 is more than 16 bits hold, so a value cut
    // short on its way through the file would show. The letters outside ASCII do the same for text
    // encoding, and XOR with a nonzero mask always changes a colour component.
    std::visit(Overload{
                   [&](int16_t* v) { *v = Moved(*v, 3, range); },
                   [&](int32_t* v) { *v = Moved(*v, 70000, range); },
                   [&](uint32_t* v) { *v = Moved(*v, 5, range); },
                   [](bool* v) { *v = !*v; },
                   [](char32_t* v) { *v = U'é'; },
                   [](std::string* v) { *v += "-ü"; },
                   [](PathRef p) { *p.text += "-z"; },
                   [](FlagRef r) { *r.value = !*r.value; },
                   [&](FontSpec* v) { v->face += " X", v->height = Moved(v->height, 1, range); },
                   [](ColorRecord* v) { v->red ^= 0x1234, v->blue ^= 0x0101; },
                   [&](IntTriple* v) {
                     // Different steps for the three elements help to show two of them being
                     // swapped on the way.
                     const int64_t steps[3] = {1, 7, 100};
                     for (size_t i = 0; i < 3; ++i) (*v)[i] = Moved((*v)[i], steps[i], f.ranges[i]);
                   },
               },
               f.target);
  }
}

// The fields' values as text, for comparing two records of one kind.
std::string Dump(const std::vector<SettingField>& fields, bool writtenOnly) {
  // Gives one "key=value" line per field, for example "FontNota=DejaVu Sans/16". These are the
  // values in memory, not the ini spelling, which has "DejaVu_Sans 16" for that font.
  std::ostringstream out;
  for (const SettingField& f : fields) {
    // Fields not marked as written never reach the file, so a round trip cannot be expected to
    // keep them.
    if (writtenOnly && !f.written) continue;
    out << f.key << '=';
    std::visit(Overload{
                   [&](int16_t* v) { out << *v; },
                   [&](int32_t* v) { out << *v; },
                   [&](uint32_t* v) { out << *v; },
                   [&](bool* v) { out << *v; },
                   [&](char32_t* v) { out << static_cast<uint32_t>(*v); },
                   [&](std::string* v) { out << *v; },
                   [&](PathRef p) { out << *p.text; },
                   [&](FlagRef r) { out << *r.value; },
                   [&](FontSpec* v) { out << v->face << '/' << v->height; },
                   [&](ColorRecord* v) { out << v->red << ',' << v->green << ',' << v->blue; },
                   [&](IntTriple* v) { out << (*v)[0] << ',' << (*v)[1] << ',' << (*v)[2]; },
               },
               f.target);
    out << '\n';
  }
  return out.str();
}

// The folders all lie inside the test's temporary folder. The default width of 1280 matches the
// ScreenWidth that the ini texts below store when the layout rules should leave the other values
// alone.
ShellEnvironment TestEnvironment(const test::TempFolder& t, int screenWidth = 1280) {
  ShellEnvironment env;
  env.locations = Locations{t / "prog", t / "prog/data", t / "user"};
  env.screenWidth = screenWidth;
  env.displayClass = 2;
  env.processorName = "Test CPU @ 3.00GHz";
  return env;
}

std::string Ini(const test::TempFolder& t) { return t / "user/Z5.ini"; }

// Saves `record` into the test's Z5.ini (written back when the file closes).
void SaveRecord(Params& record, const std::string& path) {
  // The record is not const because saving can change it: check values are computed and the
  // clock-counting flag is set again. A failed ASSERT leaves this helper alone, and the calling
  // test goes on.
  ProfileFile file;
  ASSERT_TRUE(file.Open(path));
  // An explicit flush gives a result to check, so a failed write is reported here and not left to
  // the closing of the file.
  record.SaveTo(file);
  ASSERT_TRUE(file.Flush());
}

// Open must succeed even before the file exists: ModeFlagsAreSavedWithTheirStartValues loads first
// and saves later.
void LoadRecord(Params& record, const std::string& path) {
  ProfileFile file;
  ASSERT_TRUE(file.Open(path));
  record.LoadFrom(file);
}

// Builds three records from the same arguments: one is mutated and saved, one stays fresh to prove
// that the mutation changed something, and one is loaded to be compared with the first.
template <class R, class... Args>
void ExpectRoundTrip(const std::string& path, Args&&... args) {
  // The arguments are passed on as they are and not forwarded, because they are used three times
  // and a move would leave nothing for the later records.
  R saved(args...);
  Mutate(saved.Fields());
  R fresh(args...);
  // Without this check, a load that ignored the file would pass whenever Mutate had changed
  // nothing.
  ASSERT_NE(Dump(fresh.Fields(), true), Dump(saved.Fields(), true));
  SaveRecord(saved, path);
  // Saving computes check values ("ClockOffset"); the rest must be as mutated.
  const std::string before = Dump(saved.Fields(), true);
  R loaded(args...);
  LoadRecord(loaded, path);
  EXPECT_EQ(Dump(loaded.Fields(), true), before);
}

// The six records are saved into the same file in turn, so each save also has to cope with what
// the earlier ones left there. In the width -1 + 3, the 3 repeats Mutate's step for 16-bit fields,
// so the two must change together.
TEST(Settings, EveryRecordRoundTripsNonDefaultValues) {
  test::RecordingServices rec;
  test::TempFolder t;
  // The screen width after the mutation keeps the layout rules out of the way.
  ShellEnvironment env = TestEnvironment(t, -1 + 3);
  ExpectRoundTrip<AppParams>(Ini(t), env);
  ExpectRoundTrip<PlayingParams>(Ini(t));
  ExpectRoundTrip<AnalysisParams>(Ini(t), std::string("x:\\database\\zelko5.tqh"));
  ExpectRoundTrip<CorrAnalParams>(Ini(t));
  ExpectRoundTrip<TreeParams>(Ini(t));
  ExpectRoundTrip<BlunderCheckParams>(Ini(t));
}

TEST(Settings, BlunderCheckEnginesRoundTripAndAreBoundedByTheList) {
  test::TempFolder t;
  BlunderCheckParams saved;
  // The first two engines keep their defaults; the third shows that an entry is stored under its
  // own index.
  saved.nEngines = 3;
  saved.engines[2].title = "Third";
  saved.engines[2].path = "human";
  saved.engines[2].color = 0x336699;
  // The count must agree with the two lists below, because on loading it is the count that decides
  // how many parameters are read.
  saved.engines[2].SetParamCount(2);
  saved.engines[2].paramNames = {"Hash", "Style"};
  saved.engines[2].paramValues = {64, -2};
  SaveRecord(saved, Ini(t));
  BlunderCheckParams loaded;
  LoadRecord(loaded, Ini(t));
  ASSERT_EQ(loaded.nEngines, 3u);
  EXPECT_EQ(loaded.engines[2], saved.engines[2]);
  EXPECT_TRUE(loaded.engines[2].IsHuman());

  // Indices start at 0, so with the limit of 50 the last usable entry is Title49, and Title50 lies
  // beyond it. The stored count of 60 is cut to 50.
  t.Write("user/Z5.ini", "[Blundercheck]\nNEngines=60\nTitle49=Last\nTitle50=Beyond\n");
  BlunderCheckParams many;
  LoadRecord(many, Ini(t));
  EXPECT_EQ(many.nEngines, 50u);
  EXPECT_EQ(many.engines.size(), 50u);
  EXPECT_EQ(many.engines[49].title, "Last");
  // Saving the cut list and loading it again shows that the limit is stable and that the last
  // entry is not lost on the way.
  SaveRecord(many, Ini(t));
  BlunderCheckParams again;
  LoadRecord(again, Ini(t));
  EXPECT_EQ(again.nEngines, 50u);
  EXPECT_EQ(again.engines[49].title, "Last");
}

// Entry 3 has a parameter name and value but no NParams3, so it ends up with none, and its empty
// Hash3 leaves the 4096 given to the constructor. Entry 4 claims 99999999 parameters and is held
// to kMaxParams, so a damaged count cannot ask for a huge list.
TEST(Settings, EngineSpecWithoutParamCountHasNoParameters) {
  test::TempFolder t;
  t.Write("user/Z5.ini", "[G]\nTitle3=T\nParam3_0=Hash\nVal3_0=5\nHash3=\nNParams4=99999999\n");
  ProfileFile file;
  ASSERT_TRUE(file.Open(Ini(t)));
  // Read is given just the file and an index, so the group has to be selected beforehand.
  file.SelectGroup("G");
  EngineSpec entry(4096);
  entry.Read(file, 3);
  EXPECT_EQ(entry.title, "T");
  EXPECT_EQ(entry.ParamCount(), 0u);
  EXPECT_EQ(entry.hash, 4096);
  EngineSpec huge;
  huge.Read(file, 4);
  EXPECT_EQ(huge.ParamCount(), EngineSpec::kMaxParams);
}

// A second ini reader, Python's, judges the file: the records write it, the script checks it, then
// changes it, and new records load the result. The interpreter and source folder come from macros
// that the build has to define.
TEST(Settings, ConfigparserReadsEveryKeyAndItsRewriteLoads) {
  test::RecordingServices rec;
  test::TempFolder t;
  ShellEnvironment env = TestEnvironment(t);
  AppParams app(env);
  PlayingParams playing;
  AnalysisParams analysis(app.DefaultReferenceDB());
  BlunderCheckParams blunder;
  CorrAnalParams corr;
  TreeParams tree;
  std::vector<Params*> all = {&app, &playing, &analysis, &blunder, &corr, &tree};
  {
    ProfileFile file;
    ASSERT_TRUE(file.Open(Ini(t)));
    for (Params* p : all) p->LoadFrom(file);  // a first start: no file yet
    for (Params* p : all) p->SaveTo(file);
    // The script runs as another process, so the text has to be on disk before it starts.
    ASSERT_TRUE(file.Flush());
  }
  const std::string script = std::string(ZH_SOURCE_DIR) + "/tests/app/ini_check.py";
  const std::string python = std::string(ZH_PYTHON3) + " " + script;
  // The script gets the same 1280 as the environment's screen width. An exit status of 0 is the
  // only success, and the test stops otherwise, since the later checks depend on the changed file.
  ASSERT_EQ(std::system((python + " check " + Ini(t) + " 1280").c_str()), 0);
  ASSERT_EQ(std::system((python + " change " + Ini(t)).c_str()), 0);

  // New records are used so that a value left in memory cannot pass for one read from the changed
  // file.
  AppParams app2(env);
  PlayingParams playing2;
  TreeParams tree2;
  BlunderCheckParams blunder2;
  {
    ProfileFile file;
    ASSERT_TRUE(file.Open(Ini(t)));
    for (Params* p : std::vector<Params*>{&app2, &playing2, &tree2, &blunder2}) p->LoadFrom(file);
  }
  EXPECT_EQ(app2.title, 5);
  EXPECT_EQ(app2.surName, "Smith");
  EXPECT_FALSE(app2.sound);
  EXPECT_EQ(app2.fontNota, (FontSpec{"DejaVu Sans", 0, 20}));
  EXPECT_EQ(app2.boardColors.darkSquares, ColorRecord::Rgb(1, 2, 3));
  EXPECT_EQ(app2.langChoice, (IntTriple{3, 4, 2}));
  EXPECT_EQ(app2.frameThick, 30);
  EXPECT_EQ(app2.remisChar, U'~');
  EXPECT_EQ(app2.listTopGame, 123456);
  EXPECT_FALSE(app2.showNotation);  // honoured at load ...
  EXPECT_EQ(playing2.friendGames, 7);
  EXPECT_TRUE(playing2.Play().blitz);
  EXPECT_EQ(tree2.name, "Tester");
  EXPECT_EQ(tree2.minGames, 9u);
  EXPECT_EQ(blunder2.time, 99);
  {
    ProfileFile file;
    ASSERT_TRUE(file.Open(Ini(t)));
    app2.SaveTo(file);
    ASSERT_TRUE(file.Flush());
  }
  ProfileFile file;
  ASSERT_TRUE(file.Open(Ini(t)));
  file.SelectGroup("General");
  // ReadText tests as false when the key is absent, which is how the dropped key is told from one
  // with a value.
  EXPECT_FALSE(file.ReadText("ShowNotation"));  // ... and gone after a save
  EXPECT_EQ(file.ReadText("Title"), "5");
}

TEST(Settings, GeneralLoadRules) {
  test::RecordingServices rec;
  test::TempFolder t;
  struct Case {
    const char* ini;
    void (*check)(const AppParams&);
  };
  // Title=4 is kept only with the ClockOffset shown beside it; alone it loads as 19. The
  // FrameThick rows try both sides of each limit: 1 and 30 are kept, while 0 and 31 give the
  // default 10.
  const Case cases[] = {
      {"Title=4\n", [](const AppParams& a) { EXPECT_EQ(a.title, 19); }},
      {"Title=4\nClockOffset=1672\n", [](const AppParams& a) { EXPECT_EQ(a.title, 4); }},
      {"FrameThick=0\n", [](const AppParams& a) { EXPECT_EQ(a.frameThick, 10); }},
      {"FrameThick=31\n", [](const AppParams& a) { EXPECT_EQ(a.frameThick, 10); }},
      {"FrameThick=1\n", [](const AppParams& a) { EXPECT_EQ(a.frameThick, 1); }},
      {"FrameThick=30\n", [](const AppParams& a) { EXPECT_EQ(a.frameThick, 30); }},
      {"ScreenWidth=800\nClockSplit=40\nNotaSplit=50\nHardware=2\nCoordinates=2\nShowClock=1\n"
       "BoardType=2\n",
       [](const AppParams& a) {
         // The file was stored at a width of 800 but the screen is now 1280, so both splits go
         // back to -1 and board type 2 becomes 5, while the clock stays shown. The record then
         // takes over the current width.
         EXPECT_EQ(a.clockSplit, -1);
         EXPECT_EQ(a.notaSplit, -1);
         EXPECT_FALSE(a.hardware);
         EXPECT_FALSE(a.coordinates);
         EXPECT_TRUE(a.showClock);
         EXPECT_EQ(a.boardType, 5);
         EXPECT_EQ(a.screenWidth, 1280);
       }},
      {"ScreenWidth=1280\nClockSplit=40\nHardware=2\nBoardType=2\n",
       [](const AppParams& a) {
         // Here the stored width equals the current one, so the same split, hardware and board
         // type values survive.
         EXPECT_EQ(a.clockSplit, 40);
         EXPECT_TRUE(a.hardware);
         EXPECT_EQ(a.boardType, 2);
       }},
      {"TalkPath=\n",
       [](const AppParams& a) {
         // An empty path counts as not set and takes the default. ResolvePath then maps the "x:"
         // prefix to the data folder and turns the backslash into a slash.
         EXPECT_EQ(a.talkPath, "x:\\talk.cht");
         EXPECT_EQ(a.ResolvePath(a.talkPath), a.Environment().locations.dataFolder + "/talk.cht");
         EXPECT_EQ(a.currentDb, "x:\\database\\zelko5.tqh");
       }},
      {"CDDrive=\nTalkPath=\n", [](const AppParams& a) { EXPECT_EQ(a.talkPath, "x:\\talk.cht"); }},
  };
  for (const Case& c : cases) {
    t.Write("user/Z5.ini", std::string("[General]\n") + c.ini);
    // Each case gets a new record, so values from the case before cannot carry over.
    AppParams app(TestEnvironment(t));
    LoadRecord(app, Ini(t));
    SCOPED_TRACE(c.ini);
    c.check(app);
  }
}

// A value that its field cannot take is not used: the field keeps its default, and the
// next save writes the default back. Each kind of range: a list of values, a span, a
// lower bound, the field's type (a number cut to 16 bits would fall in range), a font's
// height, a colour's components, a triple's three ranges; a value in range stays.
TEST(Settings, ValuesOutOfRangeAreUsedAsTheirDefaultAndWrittenBack) {
  test::RecordingServices rec;
  test::TempFolder t;
  // The last two columns differ where memory and file spell a value differently: the font is
  // "DejaVu Sans/16" in use but "DejaVu_Sans 16" in the file. For TableFont, 65548 is 65536 + 12,
  // so cutting it to 16 bits would give a plausible 12; the expected 16 shows that the whole
  // number was tested first.
  const struct {
    const char* group;
    const char* key;
    const char* stored;
    const char* used;  // as Dump shows the field
    const char* written;
  } cases[] = {
      {"General", "NotaType", "99", "0", "0"},
      {"General", "NotaType", "3", "0", "0"},
      {"General", "NotaType", "6", "6", "6"},
      {"General", "BoardType", "9999", "5", "5"},
      {"General", "BoardType", "33", "33", "33"},
      {"General", "ListTopGame", "-50", "1", "1"},
      {"General", "AnimSpeed2D", "9999", "6", "6"},
      {"General", "AnimSpeed2D", "9", "9", "9"},
      {"General", "Language", "7", "0", "0"},
      {"General", "TableFont", "65548", "16", "16"},
      {"General", "FrameThick", "31", "10", "10"},
      {"General", "3DX%", "24", "70", "70"},
      {"General", "LangChoice", "3,4,5", "0,1,1", "0,1,1"},
      {"General", "LangChoice", "3,4,2", "3,4,2", "3,4,2"},
      {"General", "FontNota", "DejaVu_Sans 9999", "DejaVu Sans/16", "DejaVu_Sans 16"},
      {"General", "2DDark", "70000,0,0", "42752,32256,23552", "42752,32256,23552"},
      {"General", "2DLight", "99", "59136,53248,42752", "59136,53248,42752"},
      {"General", "2DLight", "1,2,3,4", "59136,53248,42752", "59136,53248,42752"},
      {"Playing", "HintDepth", "0", "7", "7"},
      {"Playing", "NLines", "127", "2", "2"},
      {"Playing", "NLines", "126", "126", "126"},
      {"Playing", "NLines", "0", "2", "2"},
      {"General", "OneClick", "5", "5", "5"},
      {"General", "OneClick", "-1", "0", "0"},
      // Every resign value but 1 and 2 means never resign, and a replay speed below 0
      // one ply at a time: kept as read.
      {"Playing", "Resign", "3", "3", "3"},
      {"Playing", "Resign", "-1", "-1", "-1"},
      {"General", "ReplaySpeed", "-5", "-5", "-5"},
      {"General", "ReplaySpeed", "300", "300", "300"},
      {"Analysis", "Sides", "3", "2", "2"},
      {"Analysis", "Sides", "16", "16", "16"},
      {"Blundercheck", "Side", "16", "2", "2"},
      {"CorrAnalysis", "Branch1", "65", "5", "5"},
      {"Tree", "Sort", "6", "0", "0"},
      {"Tree", "MinGames", "100000", "2", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.key + "=" + c.stored);
    const bool general = std::string(c.group) == "General";
    // The stored width equals the environment's, so the layout rules do not replace values such as
    // BoardType 33 before the range check is seen. A General key simply continues the group
    // already open.
    t.Write("user/Z5.ini", std::string("[General]\nScreenWidth=1280\n") + (general ? "" : "[" + std::string(c.group) + "]\n") +
                               c.key + "=" + c.stored + "\n");
    AppParams app(TestEnvironment(t));
    PlayingParams playing;
    AnalysisParams analysis;
    BlunderCheckParams blunder;
    CorrAnalParams corr;
    TreeParams tree;
    // The field lists point into the records above, so a list taken before loading shows the
    // loaded values afterwards.
    const std::map<std::string, std::pair<Params*, std::vector<SettingField>>> records = {
        {"General", {&app, app.Fields()}},         {"Playing", {&playing, playing.Fields()}},
        {"Analysis", {&analysis, analysis.Fields()}}, {"Blundercheck", {&blunder, blunder.Fields()}},
        {"CorrAnalysis", {&corr, corr.Fields()}},  {"Tree", {&tree, tree.Fields()}}};
    // All six records are loaded, and later saved, for each row, so the expected text also has to
    // survive the saves of the other five.
    for (const auto& [group, record] : records) LoadRecord(*record.first, Ini(t));
    std::string used;
    for (const SettingField& f : records.at(c.group).second)
      if (std::string(f.key) == c.key) used = Dump({f}, false);
    // A key that matches no field leaves the text empty and fails here, so a misspelt row cannot
    // pass unnoticed.
    EXPECT_EQ(used, std::string(c.key) + "=" + c.used + "\n");
    for (const auto& [group, record] : records) SaveRecord(*record.first, Ini(t));
    ProfileFile file;
    ASSERT_TRUE(file.Open(Ini(t)));
    file.SelectGroup(c.group);
    EXPECT_EQ(file.ReadText(c.key), c.written);
  }
}

// Points are in half points, so a perfect score is twice the number of games. Damaged scores are
// held to that span: 2000000000 points from 5 games give 580, as 20 from 10 do, and -40 from 6
// games give -700, as 0 from 5 do. Few games weigh less: one win gives 116, ten give 580.
TEST(Settings, FriendLevelsAndResults) {
  struct Case {
    int32_t games, halfPoints, level;
  };
  const Case cases[] = {{0, 0, 0}, {1, 2, 116}, {1, 1, -12}, {4, 0, -300},
                        {5, 0, -700}, {2, 3, 65}, {10, 20, 580},
                        // a damaged record: more points than games, or fewer than none
                        {5, 2000000000, 580}, {1, -7, -140}, {6, -40, -700}};
  for (const Case& c : cases) {
    PlayingParams p;
    p.friendGames = c.games;
    p.friendScore = c.halfPoints;
    EXPECT_EQ(p.GetFriendLevel(), c.level) << c.games << " " << c.halfPoints;
  }

  // Only the game-end call is overridden; the base class supplies the rest.
  struct Coach : CoachHooks {
    std::vector<int> ends;
    void OnGameEnd(int code) override { ends.push_back(code); }
  } coach;
  ScopedHooks hooks(ShellHooks{.coach = &coach});
  PlayingParams p;
  p.AddFriendResult(1, false);
  p.AddFriendResult(34, false);
  // The flag keeps this result from the coach but not from the tally: four games are counted, yet
  // the list of ends holds three codes, with 34 just once.
  p.AddFriendResult(34, true);
  p.AddFriendResult(33, false);
  EXPECT_EQ(p.friendGames, 4);
  EXPECT_EQ(p.friendScore, 5);
  EXPECT_EQ(coach.ends, (std::vector<int>{1, 34, 33}));
}

TEST(Settings, ModeFlagsAreSavedWithTheirStartValues) {
  test::TempFolder t;
  PlayingParams p;
  LoadRecord(p, Ini(t));
  p.Play().blitz = true;  // switched while the program runs
  // Copies the start values over the running flags, so blitz is false again before the save and
  // the next start does not inherit a mode switched on in between.
  p.KeepModeFlags();
  SaveRecord(p, Ini(t));
  PlayingParams q;
  LoadRecord(q, Ini(t));
  EXPECT_FALSE(q.Play().blitz);
  q.Play().startModes.friendMode = true;  // the start-up dialog changes the copy
  // The same copy works the other way for the dialog: what it sets in startModes becomes the
  // running mode.
  q.KeepModeFlags();
  EXPECT_TRUE(q.Play().friendMode);
}

TEST(Settings, BothGroupsKeepTheirPlayingFieldsInTheSharedRecord) {
  test::TempFolder t;
  PlaySettings shared;
  {
    // Neither record is given a shared one here, so each fills its own playing fields and writes
    // them under its own group.
    PlayingParams p;
    p.Play().blitz = true;
    p.Play().quizMode = true;
    AppParams app(TestEnvironment(t), nullptr);
    app.Play().ecoDisplay = true;
    app.Play().cdDrive = "d";
    SaveRecord(p, Ini(t));
    SaveRecord(app, Ini(t));
  }
  // Both records now work on the same object, so each load must fill in its own fields without
  // resetting those the other has loaded.
  PlayingParams playing(&shared);
  AppParams app(TestEnvironment(t), &shared);
  EXPECT_EQ(&playing.Play(), &shared);
  EXPECT_EQ(&app.Play(), &shared);
  EXPECT_EQ(shared.cdDrive, "x") << "the default stands until loaded";
  LoadRecord(playing, Ini(t));
  LoadRecord(app, Ini(t));
  EXPECT_TRUE(shared.blitz);
  EXPECT_FALSE(shared.quizMode) << "the quiz mode has no key";
  // Loading also fills the start copy, which KeepModeFlags later relies on.
  EXPECT_TRUE(shared.startModes.blitz);
  EXPECT_TRUE(shared.ecoDisplay);
  EXPECT_EQ(shared.cdDrive, "d");
  shared.countClock = false;
  SaveRecord(playing, Ini(t));
  EXPECT_TRUE(shared.countClock) << "saving sets the clock-counting byte again";
}

// Counts its updates and, when detachOnUpdate is set, removes itself from the subject in the
// middle of the notification.
struct CountingObserver : Observer {
  ObservedSubject* detachOnUpdate = nullptr;
  int updates = 0;
  void Update(ObservedSubject&) override {
    ++updates;
    if (detachOnUpdate) detachOnUpdate->Detach(this);
  }
};

TEST(Settings, ObserversAreToldAndMayDetachDuringUpdate) {
  test::TempFolder t;
  AppParams app(TestEnvironment(t));
  std::vector<std::unique_ptr<CountingObserver>> observers;
  for (int i = 0; i < 25; ++i) {  // past the first growth of the list
    observers.push_back(std::make_unique<CountingObserver>());
    ASSERT_TRUE(app.Attach(observers.back().get()));
  }
  // Number 3 leaves while the list is being walked; number 24 must still be told exactly once, so
  // the removal may not skip those behind it.
  observers[3]->detachOnUpdate = &app;
  // Attaching the same observer again adds a second entry, so one notification reaches number 5
  // twice.
  app.Attach(observers[5].get());
  app.Notify();
  EXPECT_EQ(observers[3]->updates, 1);
  EXPECT_EQ(observers[5]->updates, 2);
  EXPECT_EQ(observers[24]->updates, 1);
  // One Detach removes both of its entries, so its count stays at 2 after the next notification.
  app.Detach(observers[5].get());
  app.Notify();
  EXPECT_EQ(observers[3]->updates, 1);
  EXPECT_EQ(observers[5]->updates, 2);
  // The 25 observers and the repeated one made 26 entries; number 3 took away one and number 5
  // two, which leaves 23.
  EXPECT_EQ(app.ObserverCount(), 23u);
}

}  // namespace
}  // namespace zh
