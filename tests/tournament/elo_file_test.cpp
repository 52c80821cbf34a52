// The rating-list file: golden bytes written by an independent Python writer, the
// round trip, Python reading our files and we reading its, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/mem_stream.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"
#include "tournament/elo_rating_list.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// ZH_SOURCE_DIR and ZH_PYTHON3 are string macros that the build must define, so the tests find
// their data and script whatever the working directory is.
std::string DataPath(const std::string& name) { return std::string(ZH_SOURCE_DIR) + "/tests/tournament/data/" + name; }

// A file that cannot be opened gives an empty string, not an error, so the golden test checks for
// emptiness before it compares anything.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the Python reader or writer; its standard output.
std::string RunScript(const std::string& arguments) {
  const std::string command =
      std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR + "/tests/tournament/elo_file.py " + arguments;
  // Only standard output comes through the pipe, read in blocks until fread returns 0.
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the script to end, so a file it writes is complete once RunScript returns. A
  // non-zero exit status fails the test but still lets it go on.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// The parameters follow the order of the JSON arrays, with games before v2, while the struct holds
// v2 before games. The braces swap the two: Result(0, 21600, 9, 11, 12, 13, 1) has games 9 and
// value2 11.
EloTournamentItem Result(int32_t t, int32_t sum, int32_t games, int32_t v2, int32_t points, int32_t v5, int32_t flags) {
  return {t, {sum, v2, games, points, v5, flags}};
}

// The list of data/three_rankings.json.
EloRatingList ThreeRankings() {
  // Must stay equal to the JSON description and the golden file. Most of the first row's values
  // differ from one another, so two fields written in the wrong order change the bytes. The other
  // rows cover an empty first name and a ranking without results.
  EloRatingList list;
  RankingItem a;
  a.lastName = "Müller", a.firstName = "Jürgen", a.baseRating = 2412, a.flags = 1, a.stored1 = 7, a.stored2 = -3;
  a.baseGames = 20;
  a.results = {Result(0, 21600, 9, 11, 12, 13, 1), Result(1, 14500, 6, 0, 7, 0, 0)};
  RankingItem b;
  b.lastName = "Novak", b.baseRating = 2250;
  b.results = {Result(1, 13800, 6, 0, 5, 0, 0)};
  RankingItem c;
  c.lastName = "Žagar", c.firstName = "Ana", c.baseRating = 2505, c.flags = 2, c.baseGames = 30;
  list.rankings = {a, b, c};
  // Dates are packed as year << 9 | month << 5 | day. 1036390 is 2024 × 512 + 3 × 32 + 6, so 6
  // March 2024; 1036800 is 2025 × 512, a year with neither month nor day.
  list.tournaments = {{"Bled Open", "Bled", 45, 1036390, 0, 0, 1}, {"Café Cup", "", 21, 1036800, 5, 6, 0}};
  return list;
}

// The length goes to Read beside the stream, which gives it a limit to hold the counts and skips
// against.
int ReadFrom(EloRatingList& list, const std::string& bytes) {
  TQMemStream stream(bytes.data(), bytes.size());
  return list.Read(stream, static_cast<int64_t>(bytes.size()));
}

// Stored fields only: the computed ones are not in the file.
void ExpectSameStored(const EloRatingList& a, const EloRatingList& b) {
  // The loop indexes both lists by the size of the first, so unequal sizes must stop here.
  // ASSERT_EQ leaves only this helper; the calling test continues.
  ASSERT_EQ(a.rankings.size(), b.rankings.size());
  for (size_t i = 0; i < a.rankings.size(); ++i) {
    const RankingItem &x = a.rankings[i], &y = b.rankings[i];
    EXPECT_EQ(x.lastName, y.lastName);
    EXPECT_EQ(x.firstName, y.firstName);
    EXPECT_EQ(x.baseRating, y.baseRating);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.stored1, y.stored1);
    EXPECT_EQ(x.stored2, y.stored2);
    EXPECT_EQ(x.baseGames, y.baseGames);
    EXPECT_EQ(x.results, y.results) << i;
  }
  EXPECT_EQ(a.tournaments, b.tournaments);
}

TEST(EloFile, MatchesTheGoldenBytesAndRoundTrips) {
  test::RecordingServices services;
  const std::string golden = ReadBytes(DataPath("three_rankings.elo"));
  ASSERT_FALSE(golden.empty());
  EloRatingList list = ThreeRankings();
  EXPECT_EQ(list.Serialise(), golden);

  EloRatingList read;
  ASSERT_EQ(ReadFrom(read, golden), EloRatingList::kDone);
  ExpectSameStored(read, list);
  EXPECT_EQ(read.Serialise(), golden);

  // Rankings without names or results take the fewest bytes a ranking can take.
  EloRatingList bare;
  bare.rankings.resize(3);
  const std::string bytes = bare.Serialise();
  // The header is 12 bytes: two counts and a skip. Each bare ranking takes 4 bytes for its two
  // empty names, 20 for five values, and 8 for the result count and skip, which makes 32, and 108
  // for the file.
  EXPECT_EQ(bytes.size(), 12u + 3 * 32);
  ASSERT_EQ(ReadFrom(read, bytes), EloRatingList::kDone);
  EXPECT_EQ(read.rankings.size(), 3u);
}

TEST(EloFile, PythonReadsOurFilesAndWeReadItsOwn) {
  test::RecordingServices services;
  test::TempDir dir;
  // A larger list, described as JSON for the Python writer.
  std::mt19937 rng(78);
  EloRatingList list;
  for (int t = 0; t < 12; ++t)
    list.tournaments.push_back({"Event " + std::to_string(t), t % 2 ? "Celje" : "", int32_t(rng() % 200),
                                int32_t((2000 + t) << 9 | (t % 12 + 1) << 5 | (t + 1)), 0, int32_t(t), uint8_t(t % 3 != 0)});
  // Every fifth last name ends in a non-ASCII letter, and stored2 is negative from the second row
  // on, so both sides must agree on text encoding and on sign.
  for (int r = 0; r < 40; ++r) {
    RankingItem row;
    row.lastName = "Player" + std::to_string(r) + (r % 5 == 0 ? "é" : "");
    row.firstName = r % 3 ? "Ivo" : "";
    row.baseRating = 1800 + static_cast<int32_t>(rng() % 900);
    row.flags = r % 4, row.stored1 = r, row.stored2 = -r, row.baseGames = r % 2 ? 0 : 25;
    // Zero to three results for each player. The tournament index is taken modulo 12 to stay
    // inside the list above, since Read rejects an index out of range. Two results may name the
    // same tournament.
    for (uint32_t k = rng() % 4; k > 0; --k)
      row.results.push_back(Result(int32_t(rng() % 12), int32_t(rng() % 30000), int32_t(rng() % 13), 0,
                                   int32_t(rng() % 25), 0, int32_t(rng() % 3)));
    list.rankings.push_back(row);
  }
  // The JSON is put together without escaping, so the generated names must not contain quotes or
  // backslashes.
  std::ostringstream json;
  json << "{\"rankings\": [";
  for (size_t i = 0; i < list.rankings.size(); ++i) {
    const RankingItem& row = list.rankings[i];
    json << (i ? "," : "") << "{\"last\": \"" << row.lastName << "\", \"first\": \"" << row.firstName
         << "\", \"base\": " << row.baseRating << ", \"flags\": " << row.flags << ", \"stored1\": " << row.stored1
         << ", \"stored2\": " << row.stored2 << ", \"baseGames\": " << row.baseGames << ", \"results\": [";
    for (size_t k = 0; k < row.results.size(); ++k) {
      const auto& it = row.results[k];
      // The seven numbers stand in the order of Result's parameters, not in that of the struct.
      json << (k ? "," : "") << "[" << it.tournament << "," << it.result.opponentSum << "," << it.result.games << ","
           << it.result.value2 << "," << it.result.points << "," << it.result.value5 << "," << it.result.flags << "]";
    }
    json << "]}";
  }
  json << "], \"tournaments\": [";
  for (size_t i = 0; i < list.tournaments.size(); ++i) {
    const EloTournament& t = list.tournaments[i];
    // The int cast makes selected print as a number; an eight-bit value would be streamed as a
    // character.
    json << (i ? "," : "") << "{\"title\": \"" << t.title << "\", \"place\": \"" << t.place << "\", \"games\": " << t.games
         << ", \"date\": " << t.date << ", \"value1\": " << t.value1 << ", \"value2\": " << t.value2
         << ", \"selected\": " << int(t.selected) << "}";
  }
  json << "]}";
  // The temporary stream is closed at the end of this statement, so the script started next finds
  // the whole text on disk.
  std::ofstream(dir / "list.json") << json.str();
  RunScript("write " + (dir / "list.json").string() + " " + (dir / "python.elo").string());

  // Our reader on Python's file, and our writer giving the same bytes.
  EloRatingList read;
  ASSERT_EQ(ReadFrom(read, ReadBytes(dir / "python.elo")), EloRatingList::kDone);
  ExpectSameStored(read, list);
  EXPECT_EQ(list.Serialise(), ReadBytes(dir / "python.elo"));

  // Python's reader on our file.
  list.path = dir / "ours.elo";
  ASSERT_EQ(list.Save(), EloRatingList::kDone);
  // Both files go through the same Python reader, so its output only has to be equal and its
  // format does not matter here.
  EXPECT_EQ(RunScript("read " + list.path.string()), RunScript("read " + (dir / "python.elo").string()));
}

TEST(EloFile, ANewEmptyListSavesAndLoadsAgain) {
  test::RecordingServices services;
  test::TempDir dir;
  EloRatingList list;
  // CreateNew gives the list its path, which Save then writes to.
  list.CreateNew(dir / "new.elo");
  ASSERT_EQ(list.Save(), EloRatingList::kDone);
  EloRatingList again;
  EXPECT_EQ(again.Load(dir / "new.elo"), EloRatingList::kDone);
  EXPECT_TRUE(again.rankings.empty());
  EXPECT_EQ(again.path, dir / "new.elo");
}

// Overwrites four bytes with the value, highest byte first, the byte order of the file: 1000
// becomes 00 00 03 E8.
void Patch(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (24 - 8 * i));
}

TEST(EloFile, DamagedFilesGiveError12AndAnEmptyList) {
  test::RecordingServices services;
  const std::string golden = ReadBytes(DataPath("three_rankings.elo"));
  // Offsets in the golden file: the header, then the first ranking's names
  // ("Müller", "Jürgen"), five values, its result count at 48 and skip at 52, its
  // first result's tournament index at 56 and skip at 60.
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  // Each case damages one field and leaves the rest intact. The golden list has two tournaments,
  // so index 2 is the first one out of range.
  const Case cases[] = {
      {"rankings beyond the file", 0, 1000},  {"negative rankings", 0, -1},
      {"tournaments beyond the file", 4, 50}, {"tournaments at the limit", 4, 200000},
      {"header skip beyond the file", 8, 100000}, {"results beyond the file", 48, 1000},
      {"negative results", 48, -2},           {"ranking skip beyond the file", 52, 4000},
      {"tournament index T", 56, 2},          {"negative tournament index", 56, -1},
      {"result skip beyond the file", 60, 1 << 30},
  };
  for (const Case& c : cases) {
    std::string bytes = golden;
    Patch(bytes, c.at, c.value);
    // Starts from a filled list, so that finding it empty afterwards proves that the failed read
    // cleared it.
    EloRatingList list = ThreeRankings();
    EXPECT_EQ(ReadFrom(list, bytes), EloRatingList::kFileError) << c.what;
    EXPECT_TRUE(list.rankings.empty() && list.tournaments.empty()) << c.what;
  }
  // Every proper prefix must fail, from the empty file to the one lacking just its last byte.
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    EloRatingList list;
    EXPECT_EQ(ReadFrom(list, golden.substr(0, cut)), EloRatingList::kFileError) << cut;
    EXPECT_TRUE(list.rankings.empty()) << cut;
  }
  // A skip that names bytes which are there is read past.
  std::string skipped = golden;
  // The header's skip becomes 4 and four bytes are put in right after the 12-byte header, so the
  // rankings start at 16.
  Patch(skipped, 8, 4);
  skipped.insert(12, "\1\2\3\4");
  EloRatingList list;
  EXPECT_EQ(ReadFrom(list, skipped), EloRatingList::kDone);
  EXPECT_EQ(list.rankings.size(), 3u);
}

TEST(EloFile, AFileThatCannotBeReadIsReported) {
  test::RecordingServices services;
  test::TempDir dir;
  EloRatingList list = ThreeRankings();
  EXPECT_EQ(list.Load(dir / "missing.elo"), EloRatingList::kFileError);
  EXPECT_TRUE(list.rankings.empty());
  // A failed load leaves exactly one line in the log.
  EXPECT_EQ(services.CallsStartingWith("Log: ").size(), 1u);
}

TEST(EloFile, AFailedSaveKeepsTheOldFileAndIsReported) {
  test::RecordingServices services;
  // The text that Save looks up for its message; the checks below search for it in the error box
  // and in the log.
  services.texts[13152] = "The rating list could not be saved:";
  test::TempDir dir;
  EloRatingList list = ThreeRankings();
  list.path = dir / "list.elo";
  ASSERT_EQ(list.Save(), EloRatingList::kDone);
  const std::string before = ReadBytes(list.path);

  // The write fails half way.
  list.rankings.pop_back();
  list.saved = false;
  // Stands in for the real writer: it leaves half of the bytes in a .part file beside the target
  // and reports failure.
  list.writeFile = [](const fs::path& target, const std::string& bytes) {
    std::ofstream(target.string() + ".part", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return false;
  };
  EXPECT_EQ(list.Save(), EloRatingList::kFileError);
  EXPECT_EQ(ReadBytes(list.path), before);
  EXPECT_FALSE(list.saved);
  ASSERT_EQ(services.CallsStartingWith("ErrorBox: The rating list could not be saved:").size(), 1u);
  EXPECT_EQ(services.CallsStartingWith("Log: The rating list could not be saved:").size(), 1u);

  // A real failure: a folder stands where the file should go. It stays, with nothing
  // left beside it.
  list.writeFile = nullptr;
  list.path = dir / "folder.elo";
  fs::create_directory(list.path);
  EXPECT_EQ(list.Save(), EloRatingList::kFileError);
  EXPECT_TRUE(fs::is_directory(list.path));
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) entries += entry.path().filename() != "list.elo.part";
  EXPECT_EQ(entries, 2u);  // list.elo and the folder

  // A read-only list writes nothing.
  list.readOnly = true;
  EXPECT_EQ(list.Save(), EloRatingList::kDone);
}

}  // namespace
}  // namespace zh
