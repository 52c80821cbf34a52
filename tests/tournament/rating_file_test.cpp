// The user's rating file against an independent Python reader and writer, the
// statistics, performances and award levels of the rated games, and their texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"
#include "core/temp_dir.h"
#include "shell/message_ids.h"
#include "support/file_size_limit.h"
#include "support/recording_services.h"
#include "tournament/rating_file.h"
#include "tournament/rating_texts.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string RunScript(const std::string& arguments) {
  const std::string command =
      std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR + "/tests/tournament/rating_file.py " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// Python writes `json` (a list of records) with the version word into the folder's
// rating file.
void PythonWrites(const test::TempDir& dir, int version, const std::string& json) {
  const fs::path input = dir / "records.json";
  std::ofstream(input) << json;
  RunScript("write " + std::to_string(version) + " '" + input.string() + "' '" + (dir / "rating32.dat").string() + "'");
}

// The lines Python prints of a file, made from our records.
std::string AsPythonReads(const RatingFile& file) {
  std::ostringstream out;
  out << "version 11\n";
  for (int i = 0; i < file.Count(); ++i) {
    const RatingRecord& r = file.Record(i);
    out << r.name << "|" << r.games << "|" << r.performance << "|" << r.balance << "|00000000|";
    for (int g = 0; g < r.games; ++g) {
      const RatedGameEntry& e = r.entries[static_cast<size_t>(g)];
      out << (g ? ";" : "") << e.opponentRating << "," << int{e.colour} << "," << int{e.result};
    }
    out << "\n";
  }
  return out.str();
}

std::string EntriesJson(int count) {
  std::string json;
  for (int i = 0; i < count; ++i)
    json += (i ? "," : "") + std::string("[") + std::to_string(1000 + i % 2000) + "," + std::to_string(i % 2) + "," +
            std::to_string(i % 3) + "]";
  return "[" + json + "]";
}

std::string ThreeRecords() {
  return "[{\"name\": \"Müller,J\", \"games\": 0, \"performance\": 0, \"balance\": 100},"
         " {\"name\": \"Novak,A\", \"games\": 1, \"performance\": 1850, \"balance\": -7, \"entries\": [[2310, 1, 2]]},"
         " {\"name\": \"Žagar,Ana\", \"games\": 4999, \"performance\": 2001, \"balance\": 4242, \"entries\": " +
         EntriesJson(4999) + "}]";
}

TEST(RatingFile, ReadsWhatPythonWroteAndWritesWhatPythonReads) {
  test::RecordingServices services;
  test::TempDir dir;
  PythonWrites(dir, 11, ThreeRecords());
  const std::string written = ReadBytes(dir / "rating32.dat");
  ASSERT_EQ(written.size(), 2 + 3 * RatingFile::kRecordBytes);

  RatingFile file(dir.Path());
  file.Load();
  ASSERT_EQ(file.Count(), 3);
  EXPECT_EQ(file.Record(0).name, "Müller,J");
  EXPECT_EQ(file.Record(0).games, 0);
  EXPECT_EQ(file.Record(0).balance, 100);
  const RatingRecord& one = file.Record(1);
  EXPECT_EQ(one.name, "Novak,A");
  EXPECT_EQ(one.games, 1);
  EXPECT_EQ(one.performance, 1850);
  EXPECT_EQ(one.balance, -7);
  EXPECT_EQ(one.entries[0], (RatedGameEntry{2310, 1, 2}));
  const RatingRecord& full = file.Record(2);
  EXPECT_EQ(full.name, "Žagar,Ana");
  EXPECT_EQ(full.games, 4999);
  EXPECT_EQ(full.performance, 2001);
  EXPECT_EQ(full.balance, 4242);
  EXPECT_EQ(full.entries[4998], (RatedGameEntry{1000 + 4998 % 2000, 0, 4998 % 3}));
  EXPECT_EQ(RunScript("read '" + (dir / "rating32.dat").string() + "'"), AsPythonReads(file));

  // Load then save gives the same bytes; a changed record reads back in Python.
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(ReadBytes(dir / "rating32.dat"), written);
  file.RecordGame("Müller,J", 1, 1999, 0, false, 101);
  file.RecordGame("Ünal,Ö", 0, 1500, 1, false, 100);
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(RunScript("read '" + (dir / "rating32.dat").string() + "'"), AsPythonReads(file));
  EXPECT_EQ(file.Record(0).entries[0], (RatedGameEntry{1999, 1, 2}));
}

TEST(RatingFile, DamagedAndForeignFiles) {
  test::RecordingServices services;
  test::TempDir dir;
  RatingFile file(dir.Path());

  // Version 10 is ignored, and kept: the next save sets it aside under a name that
  // says so, with one warning naming it, and starts a new file.
  PythonWrites(dir, 10, ThreeRecords());
  const std::string foreign = ReadBytes(dir / "rating32.dat");
  file.Load();
  EXPECT_EQ(file.Count(), 0);
  file.RecordGame("New,P", 0, 2000, 2, false, 101);
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(RunScript("read '" + (dir / "rating32.dat").string() + "'"), "version 11\nNew,P|1|0|101|00000000|2000,0,2\n");
  EXPECT_EQ(ReadBytes(dir / "rating32.dat.unreadable"), foreign);
  EXPECT_EQ(services.CallsStartingWith("WarningBox"),
            std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_RATING_FILE_SET_ASIDE) +
                                     (dir / "rating32.dat.unreadable").string()});
  file.RecordGame("New,P", 0, 2000, 1, false, 101);
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(services.CallsStartingWith("WarningBox").size(), 1u);
  EXPECT_EQ(ReadBytes(dir / "rating32.dat.unreadable"), foreign);

  // A 101st record is not kept.
  std::string many;
  for (int i = 0; i < 101; ++i)
    many += (i ? "," : "") + std::string("{\"name\": \"P") + std::to_string(i) + "\", \"games\": 0, "
            "\"performance\": 0, \"balance\": 100}";
  PythonWrites(dir, 11, "[" + many + "]");
  file.Load();
  EXPECT_EQ(file.Count(), 100);
  EXPECT_EQ(file.Record(99).name, "P99");
  file.RecordGame("P100", 0, 2000, 2, false, 101);
  EXPECT_EQ(file.Count(), 100);
  EXPECT_EQ(file.Find("P100"), nullptr);

  // Game counts out of range are clamped; a name without its zero ends at 48.
  PythonWrites(dir, 11,
               "[{\"name\": \"Big\", \"games\": 60000, \"performance\": 0, \"balance\": 100},"
               " {\"name\": \"Neg\", \"games\": -5, \"performance\": 0, \"balance\": 100},"
               " {\"name_hex\": \"" + std::string(104, '4') + "\", \"games\": 0, \"performance\": 0, \"balance\": 1}]");
  file.Load();
  ASSERT_EQ(file.Count(), 3);
  EXPECT_EQ(file.Record(0).games, 4999);
  EXPECT_EQ(file.Record(1).games, 0);
  EXPECT_EQ(file.Record(2).name, std::string(48, 'D'));
  file.Statistics("Big");  // reads every slot, no further

  // A truncated record is dropped from the table and kept in the file, which the next
  // save sets aside under the next free name; a missing file leaves the table empty.
  std::string bytes = ReadBytes(dir / "rating32.dat");
  bytes.resize(bytes.size() - 1);
  std::ofstream(dir / "rating32.dat", std::ios::binary) << bytes;
  file.Load();
  EXPECT_EQ(file.Count(), 2);
  EXPECT_TRUE(file.Unreadable());
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(ReadBytes(dir / "rating32.dat.unreadable-2"), bytes);
  file.Load();
  EXPECT_EQ(file.Count(), 2);
  EXPECT_FALSE(file.Unreadable());
  fs::remove(dir / "rating32.dat");
  file.Load();
  EXPECT_EQ(file.Count(), 0);
  EXPECT_FALSE(file.Unreadable());
}

// A foreign file that cannot be set aside (its folder cannot be written) stays as it
// is: nothing is saved, and one warning names it.
TEST(RatingFile, AForeignFileThatCannotBeSetAsideStaysAndNothingIsSaved) {
  test::RecordingServices services;
  test::TempDir dir;
  for (const bool byteSwapped : {true, false}) {
    SCOPED_TRACE(byteSwapped ? "version bytes swapped" : "cut inside its version word");
    PythonWrites(dir, 11, ThreeRecords());
    std::string bytes = ReadBytes(dir / "rating32.dat");
    if (byteSwapped) std::swap(bytes[0], bytes[1]);
    else bytes.resize(1);
    std::ofstream(dir / "rating32.dat", std::ios::binary) << bytes;
    // Every name it could be set aside under is taken.
    fs::create_directory(dir / "rating32.dat.unreadable");
    for (int n = 2; n < 1000; ++n) std::ofstream(dir / ("rating32.dat.unreadable-" + std::to_string(n)));
    RatingFile file(dir.Path());
    file.Load();
    EXPECT_EQ(file.Count(), 0);
    file.RecordGame("New,P", 0, 2000, 2, false, 101);
    EXPECT_FALSE(file.Save());
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(ReadBytes(dir / "rating32.dat"), bytes);
    EXPECT_EQ(services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_RATING_FILE_NOT_SET_ASIDE) +
                                       (dir / "rating32.dat").string()});
    services.calls.clear();
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
  }
}

// Fails every write after the first `good` ones.
class FailingRatingFile final : public RatingFile {
 public:
  FailingRatingFile(const fs::path& folder, int good) : RatingFile(folder), good_(good) {}

 protected:
  bool WriteBytes(ReplacingFile& file, const void* data, size_t size) override {
    return good_-- > 0 && RatingFile::WriteBytes(file, data, size);
  }

 private:
  int good_;
};

TEST(RatingFile, FailedSaveKeepsTheOldFileAndLogsIt) {
  test::RecordingServices services;
  test::TempDir dir;
  PythonWrites(dir, 11, ThreeRecords());
  const std::string before = ReadBytes(dir / "rating32.dat");
  FailingRatingFile file(dir.Path(), 2);
  file.Load();
  file.RecordGame("Novak,A", 0, 2000, 2, false, 1);
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(ReadBytes(dir / "rating32.dat"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);  // no temporary left
  const auto logged = services.CallsStartingWith("Log: ");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find((dir / "rating32.dat").string()), std::string::npos);
}

// A save on a full disk: the log says after its heading that no space is left, with
// the file, and the old file stays.
TEST(RatingFile, ASaveOnAFullDiskNamesTheCauseAfterTheHeading) {
  test::RecordingServices services;
  test::TempDir dir;
  PythonWrites(dir, 11, ThreeRecords());
  const std::string before = ReadBytes(dir / "rating32.dat");
  RatingFile file(dir.Path());
  file.Load();
  file.RecordGame("Novak,A", 0, 2000, 2, false, 1);
  {
    test::ScopedFileSizeLimit full(8);
    ASSERT_TRUE(full.Active());
    EXPECT_FALSE(file.Save());
  }
  EXPECT_EQ(ReadBytes(dir / "rating32.dat"), before);
  const std::string path = (dir / "rating32.dat").string();
  EXPECT_EQ(services.CallsStartingWith("Log: "),
            std::vector<std::string>{"Log: " + GetMessageText(msg::M_RATING_FILE_NOT_SAVED) + path + "\n" +
                                     GetMessageText(msg::M_FILE_NO_SPACE) + ": " + path});
}

TEST(RatingFile, RecordsGamesFromTheUsersSide) {
  test::TempDir dir;
  RatingFile file(dir.Path());
  EXPECT_FALSE(file.NextColourIsBlack("A"));
  file.RecordGame("A", 0, 2000, 2, false, 101);  // won with white
  EXPECT_TRUE(file.NextColourIsBlack("A"));
  file.RecordGame("A", 1, 2000, 0, false, 102);  // won with black (black won)
  EXPECT_FALSE(file.NextColourIsBlack("A"));
  file.RecordGame("A", 1, 2000, 2, false, 101);  // lost with black
  file.RecordGame("A", 0, 1900, 7, false, 101);  // another code, kept
  const RatingRecord& r = *file.Find("A");
  EXPECT_EQ(r.entries[1], (RatedGameEntry{2000, 1, kUserWon}));
  EXPECT_EQ(r.entries[2], (RatedGameEntry{2000, 1, kUserLost}));
  EXPECT_EQ(r.entries[3].result, 7);
  file.DropLastGame("A");
  EXPECT_EQ(r.games, 3);

  // A long name is kept at 48 characters and still finds its record.
  const std::string longName(60, 'x');
  file.RecordGame(longName, 0, 2000, 2, false, 101);
  file.RecordGame(longName, 0, 2000, 2, false, 102);
  ASSERT_NE(file.Find(longName), nullptr);
  EXPECT_EQ(file.Find(longName)->name.size(), 48u);
  EXPECT_EQ(file.Find(longName)->games, 2);

  // At 4999 games the last entry is overwritten.
  for (int i = 0; i < 5000; ++i) file.RecordGame("B", 0, static_cast<int16_t>(1000 + i), 1, false, 100);
  EXPECT_EQ(file.Find("B")->games, 4999);
  EXPECT_EQ(file.Find("B")->entries[4998].opponentRating, 1000 + 4999);
}

// The table of rating differences for a percentage score, transcribed from the
// published rating regulations (table 8.1(a)): p = 50 + index.
constexpr int kPublishedDp[51] = {0,   7,   14,  21,  29,  36,  43,  50,  57,  65,  72,  80,  87,
                                  95,  102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193,
                                  202, 211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336,
                                  351, 366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 800};

TEST(RatingStatistics, PerformanceFollowsThePublishedTable) {
  for (int p = 0; p <= 100; ++p) {
    const int expected = p == 0 ? 2000 - 800 : p <= 50 ? 2000 - kPublishedDp[50 - p] : 2000 + kPublishedDp[p - 50];
    EXPECT_EQ(PerformanceFor(p, 2000), expected) << p;
  }
  EXPECT_EQ(PerformanceFor(51, 0), 7);
  EXPECT_EQ(PerformanceFor(66, 0), 117);
  EXPECT_EQ(PerformanceFor(94, 0), 444);
  EXPECT_EQ(PerformanceFor(99, 0), 677);
  EXPECT_EQ(PerformanceFor(-3, 1500), 700);
}

TEST(RatingStatistics, CountsWinsDrawsAndLosses) {
  test::RecordingServices services;
  test::TempDir dir;
  struct Case {
    std::vector<int> results;  // the user's results, all with white against 2000
    int performance, won, drawn, lost, average;
  };
  const Case cases[] = {
      {{2, 2, 1, 0}, 0, 2, 1, 1, 2000},             // four games: no performance
      {{2, 2, 2, 2, 2}, 2800, 5, 0, 0, 2000},       // p = 100
      {{2, 2, 2, 1, 0}, 2149, 3, 1, 1, 2000},       // p = 70
      {{0, 0, 0, 0, 0}, 0, 0, 0, 5, 2000},          // p = 0: no performance
      {{2, 2, 2, 1, 0, 7, 3}, 2149, 3, 1, 1, 2000}, // other codes count nowhere
  };
  int n = 0;
  for (const Case& c : cases) {
    RatingFile file(dir.Path());
    const std::string name = "P" + std::to_string(n++);
    for (int r : c.results) file.RecordGame(name, 0, 2000, r, false, 100);
    // Codes other than 0, 1 and 2 carry a rating that must not enter the average.
    if (c.results.size() > 5) file.Find(name)->entries[5].opponentRating = 32000;
    const RatingStatistics s = file.Statistics(name);
    EXPECT_EQ(s.performance, c.performance) << name;
    EXPECT_EQ(s.won, c.won) << name;
    EXPECT_EQ(s.drawn, c.drawn) << name;
    EXPECT_EQ(s.lost, c.lost) << name;
    EXPECT_EQ(s.average, c.average) << name;
    EXPECT_EQ(file.Find(name)->performance, s.performance);
  }
  RatingFile empty(dir.Path());
  const RatingStatistics none = empty.Statistics("nobody");
  EXPECT_EQ(none.performance, 0);
  EXPECT_EQ(none.balance, 100);
  EXPECT_EQ(none.Counted(), 0);

  services.texts[185] = "World Champion";
  services.texts[2080] = "untitled";
  EXPECT_EQ(AwardTitle(AwardLevel(4, 0)), "untitled");
  EXPECT_EQ(AwardTitle(0), "World Champion");
}

TEST(RatingStatistics, AwardLevelBoundaries) {
  struct Case {
    int games, performance, level;
  };
  const Case cases[] = {
      {51, 3001, 0},  {50, 3001, 1},  {51, 3000, 1},  {41, 2801, 1},  {41, 2800, 2},  {41, 2401, 5},
      {41, 2400, 6},  {40, 2801, 6},  {31, 2301, 6},  {31, 1901, 10}, {31, 1900, 11}, {30, 2500, 11},
      {29, 1801, 11}, {29, 1800, 12}, {29, 1701, 12}, {28, 1801, 13}, {25, 1601, 13}, {25, 1600, 14},
      {25, 1501, 14}, {24, 1601, 15}, {81, 1000, 14}, {80, 1000, 15}, {21, 1351, 15}, {41, 0, 15},
      {21, 1350, 16}, {17, 1301, 16}, {31, 0, 16},    {30, 0, 17},    {11, 1201, 17}, {21, 0, 17},
      {11, 1200, 18}, {20, 0, 18},    {6, 0, 18},     {5, 5000, 19},  {0, 0, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(AwardLevel(c.games, c.performance), c.level) << c.games << " " << c.performance;
}

TEST(RatingTexts, ScoreLinesAndGameLines) {
  EXPECT_EQ(ScoreLine(3, 1, 1), "3.5/5   +2     =70%");
  EXPECT_EQ(ScoreLine(0, 0, 2), "0/2   -2     =0%");
  EXPECT_EQ(ScoreLine(0, 1, 3), "0.5/4   -3     =13%");  // 12.5 rounds up
  EXPECT_EQ(ScoreLine(1, 0, 2), "1/3   -1     =33%");
  EXPECT_EQ(ScoreLine(0, 0, 0), "0/0   +0     =0%");
  EXPECT_EQ(RatedGameLine(12, {2000, 0, kUserWon}), "12. w     1   2000");
  EXPECT_EQ(RatedGameLine(3, {1850, 1, kUserDrew}), "3. b      1/2 1850");
  EXPECT_EQ(RatedGameLine(4999, {1500, 1, kUserLost}), "4999. b   0   1500");

  test::RecordingServices services;
  services.texts[173] = "Class D Player";
  RatingStatistics s;
  s.performance = 2149, s.average = 2000, s.won = 3, s.drawn = 1, s.lost = 1, s.balance = -4, s.level = 12;
  const RatingStatisticsTexts t = StatisticsTexts(s);
  EXPECT_EQ(t.title, "Class D Player");
  EXPECT_EQ(t.performance, "2149    (\u00D8=2000)");
  EXPECT_EQ(t.won + t.drawn + t.lost, "311");
  EXPECT_EQ(t.score, "3.5/5   +2     =70%");
  EXPECT_EQ(t.balance, "-4$");
}

}  // namespace
}  // namespace zh
