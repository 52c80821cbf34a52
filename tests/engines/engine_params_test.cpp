// The rows of a parameter list and the engine parameter file, read and written
// beside Python's configparser.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/toolbox/profile_file.h"
#include "engines/engine_entry.h"
#include "engines/engine_params.h"
#include "engines/engine_table.h"
#include "param_list_builder.h"
#include "../app/temp_folder.h"

namespace zh::test {
namespace {

// Runs the script through the shell and returns what it prints to standard output. The script
// stands between double quotes, so it may use only single quotes itself, and a caller must quote
// any argument that could hold a space. A command that fails gives whatever was printed before,
// often an empty string; its exit status is not looked at.
std::string RunPython(const std::string& script, const std::string& args) {
  const std::string command = std::string(ZH_PYTHON3) + " -c \"" + script + "\" " + args;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // A line longer than the buffer comes in several pieces, which the appending joins again.
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Python's strict configparser, '=' the only delimiter, names as written.
constexpr const char* kParser =
    "import configparser,sys; c=configparser.RawConfigParser(strict=True,delimiters=('=',));"
    " c.optionxform=str; c.read(sys.argv[1]);";

// Prints the group as name=value lines and splits them into a map. If the strict parser rejects
// the file, for a key written twice as an example, or the group is missing, Python's error goes to
// standard error and the map stays empty, so a comparison with expected keys fails.
std::map<std::string, std::string> ReadGroup(const std::string& path, const std::string& group) {
  const std::string out = RunPython(std::string(kParser) +
                                        " [print(k+'='+v) for k,v in c[sys.argv[2]].items()]",
                                    path + " '" + group + "'");
  std::map<std::string, std::string> keys;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    // The parser already split at the first '=', so no name holds one; a later '=' belongs to the
    // value.
    const size_t eq = line.find('=');
    keys[line.substr(0, eq)] = line.substr(eq + 1);
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return keys;
}

// The five rows of the layout case and a key of no row.
ParamListBuilder FiveRows() {
  ParamListBuilder b;
  b.Check("Ponder", true).Number("Contempt", 10, -100, 100).Choice("Style", {"Solid", "Normal", "Active"}, 1);
  // "Logo" gets no key in the file but still takes a place in the value lists: the sixth value is
  // its own, and is 0 after loading.
  b.Check("Own book", false).Number("Threads", 1, 1, 64).Other("Logo");
  return b;
}

TEST(EnginesIni, SaveIsReadKeyForKeyByConfigParser) {
  TempFolder folder;
  ParamListBuilder b = FiveRows();
  const std::string path = folder / "Engines.ini";
  {
    // The inner block ends this object before Python opens the path, so the check reads the file
    // on disk.
    ProfileFile file;
    ASSERT_TRUE(file.Open(path));
    // Another engine's group stays; this engine's group is written anew.
    file.SelectGroup("Other");
    file.WriteLong("Threads", 4);
    file.SelectGroup("Engine2Pro");
    // This key must be gone afterwards: the expected map below has no "Stale", which shows the
    // group is replaced and not merged.
    file.WriteLong("Stale", 1);
    // The values follow the row order. A check box is stored as 1 for off and 2 for on, so 1
    // becomes "2" for Ponder and 0 becomes "1" for Own book, while a choice is stored as its
    // index.
    ASSERT_TRUE(SaveEngineParams(file, "Engine2Pro", b.List(), {1, -20, 2, 0, 8, 0}, 65536));
  }
  const auto keys = ReadGroup(path, "Engine2Pro");
  const std::map<std::string, std::string> expected = {
      {"Ponder", "2"}, {"Contempt", "-20"}, {"Style", "2"}, {"Own book", "1"}, {"Threads", "8"}, {"HashSize", "65536"}};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(ReadGroup(path, "Other").at("Threads"), "4");
}

TEST(EnginesIni, ValuesWrittenByConfigParserLoadClamped) {
  TempFolder folder;
  const std::string path = folder / "Engines.ini";
  // The Contempt text does not fit in 32 bits, so it must end at the lower limit -100 and not wrap
  // round to some other number.
  RunPython(std::string(kParser) +
                " c['Engine2Pro']={'Ponder':'1','Contempt':'-99999999999','Style':'7','Own book':'2',"
                "'Threads':'12','HashSize':'99999999'}; c.write(open(sys.argv[1],'w'))",
            path);
  ParamListBuilder b = FiveRows();
  ProfileFile file;
  ASSERT_TRUE(file.Open(path));
  std::vector<int32_t> values;
  int32_t hash = 4096;
  ASSERT_TRUE(LoadEngineParams(file, "Engine2Pro", b.List(), values, hash));
  // Ponder "1" unticks; the number is clamped; a list index beyond the choices is
  // the default; the hash is clamped to the row's limits.
  EXPECT_EQ(values, (std::vector<int32_t>{0, -100, 1, 1, 12, 0}));
  EXPECT_EQ(hash, kParamHashMaxKb);

  // A missing group gives the defaults and keeps the hash.
  hash = 4096;
  // The vector still holds the values of the load before, so this also shows that every row is set
  // again.
  ASSERT_TRUE(LoadEngineParams(file, "Nobody", b.List(), values, hash));
  EXPECT_EQ(values, (std::vector<int32_t>{1, 10, 1, 0, 1, 0}));
  EXPECT_EQ(hash, 4096);
  // Without a hash row the stored hash is not read.
  hash = -1;
  LoadEngineParams(file, "Engine2Pro", b.List(), values, hash);
  EXPECT_EQ(hash, -1);
}

TEST(EnginesIni, NamesThatCannotStandAsKeysAreSkipped) {
  TempFolder folder;
  const std::string path = folder / "Engines.ini";
  ParamListBuilder b;
  // In the file "a=b" would be split at its '=', "[x]" would read as a group header and the line
  // break would cut the key in two.
  b.Number("a=b", 5, 0, 9).Number("[x]", 6, 0, 9).Number("line\nbreak", 7, 0, 9).Number("Fine", 8, 0, 9);
  {
    ProfileFile file;
    ASSERT_TRUE(file.Open(path));
    // Skipped names do not make the save fail, and a hash of 0 leaves no HashSize key, as the
    // single key read back shows.
    ASSERT_TRUE(SaveEngineParams(file, "E", b.List(), {5, 6, 7, 8}, 0));
    // An empty or unstorable group is neither written nor read.
    EXPECT_FALSE(SaveEngineParams(file, "", b.List(), {5, 6, 7, 8}, 0));
    EXPECT_FALSE(SaveEngineParams(file, "a]b", b.List(), {5, 6, 7, 8}, 0));
  }
  EXPECT_EQ(ReadGroup(path, "E"), (std::map<std::string, std::string>{{"Fine", "8"}}));
  ProfileFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GroupNames(), std::vector<std::string>{"E"});
  std::vector<int32_t> values;
  int32_t hash = 0;
  EXPECT_FALSE(LoadEngineParams(file, "", b.List(), values, hash));
}

TEST(ParamRows, ValuesAreClampedToTheEntry) {
  ParamListBuilder b;
  b.Check("C", false).Number("N", 5, 1, 9).Choice("L", {"a", "b"}, 1).Other("O");
  eng::ParameterList* list = b.List();
  // An index outside the choices gives the default, not the nearest one: -1 on "L" gives 1, where
  // clamping would give 0. A row of the other kind gives 0 for the 5 put in.
  const struct {
    size_t entry;
    int32_t in, out;
  } cases[] = {{0, 7, 1}, {0, 0, 0}, {1, 100, 9}, {1, -100, 1}, {1, 4, 4}, {2, 1, 1}, {2, 2, 1}, {2, -1, 1}, {3, 5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ClampRowValue(list->entries[c.entry], c.in), c.out) << c.entry << " " << c.in;
  // A choice block that claims more texts than it holds lists only those it holds.
  b.Entry(2).value_size = 4;
  EXPECT_EQ(ChoiceTexts(b.Entry(2)), std::vector<std::string>{"a"});
  b.Entry(2).value_size = 0;
  EXPECT_TRUE(ChoiceTexts(b.Entry(2)).empty());
}

TEST(EngineSpec, ApplyToListSetsEveryEntryOfTheNameWithinItsLimits) {
  ParamListBuilder b;
  b.Number("Skill", 5, 0, 20).Choice("Style", {"a", "b", "c"}, 0).Number("Skill", 1, 0, 10).Check("Ponder", false);
  EngineSpec participant;
  participant.SetParamCount(4);
  // Names and values are paired by index. "Gone" matches no row and is passed over, and "Ponder"
  // after it is still set.
  participant.paramNames = {"Skill", "Style", "Gone", "Ponder"};
  participant.paramValues = {15, 9, 3, 1};
  participant.ApplyToList(b.List());
  EXPECT_EQ(b.Entry(0).current_value.value, 15);
  EXPECT_EQ(b.Entry(2).current_value.value, 10);  // the same name, within its own limits
  EXPECT_EQ(b.Selected(1), 0);                    // beyond the choices: the default
  EXPECT_EQ(b.Entry(3).current_value.value, 1);
  participant.paramValues[1] = 2;
  participant.ApplyToList(b.List());
  EXPECT_EQ(b.Selected(1), 2);
}

TEST(EngineSpec, AssignCopiesEverythingAndSelfAssignKeeps) {
  EngineSpec a(2048);
  a.path = "x.eng";
  a.title = "T";
  a.elo = 2100;
  a.SetParamCount(2);
  a.paramNames = {"p", "q"};
  a.paramValues = {1, 2};
  EngineSpec b;
  b.Assign(a);
  EXPECT_EQ(b, a);
  // An assignment that emptied its target before copying would lose the parameter lists here.
  b.Assign(b);
  EXPECT_EQ(b, a);
}

TEST(EngineSpec, ParticipantKeysAndTheBoundOnNParams) {
  TempFolder folder;
  const std::string path = folder / "t.ini";
  EngineSpec participant;
  participant.title = "T";
  participant.SetParamCount(2);
  participant.paramNames = {"a", "b"};
  {
    ProfileFile file;
    ASSERT_TRUE(file.Open(path));
    file.SelectGroup("G");
    participant.Write(file, 3);
    // A count with no parameter keys behind it: reading must bound it at 256 rather than make a
    // million entries.
    file.WriteLong("NParams4", 1000000);
  }
  ProfileFile file;
  ASSERT_TRUE(file.Open(path));
  file.SelectGroup("G");
  std::vector<std::string> keys = file.KeyNames();
  // Drops NParams4, which was written last, leaving participant 3's keys in the order of writing.
  keys.pop_back();
  EXPECT_EQ(keys, (std::vector<std::string>{"Title3", "Name3", "Path3", "Hash3", "Elo3", "Book3", "Color3", "NParams3",
                                            "Param3_0", "Val3_0", "Param3_1", "Val3_1"}));
  EngineSpec huge;
  huge.Read(file, 4);
  EXPECT_EQ(huge.ParamCount(), 256u);
}

// Knows one entry, "Engine" as last name with an empty first name, so the lookup succeeds only if
// the name is passed in that form.
class FixedRatings : public RatingList {
 public:
  int32_t RatingOf(std::string_view last, std::string_view first) const override {
    return last == "Engine" && first.empty() ? 2612 : 0;
  }
};

TEST(EngineSpec, LookUpRatingByName) {
  EngineSpec participant;
  participant.name = "Engine";
  participant.elo = 5;
  // Without a rating list the elo set by hand stays.
  participant.LookUpRating(nullptr);
  EXPECT_EQ(participant.elo, 5);
  FixedRatings ratings;
  participant.LookUpRating(&ratings);
  EXPECT_EQ(participant.elo, 2612);
}

}  // namespace
}  // namespace zh::test
