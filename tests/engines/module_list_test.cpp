// The listing of the engines folder against the dynamic symbol tables that nm shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "engines/installed_engines.h"
#include "engines/engine_table.h"

namespace zh {
namespace {

// Compares the engine list with an independent reading of the same folder, and checks the module
// probe and the name key. The expected set is built by running nm on each .eng file and testing
// the exported names, so it does not rest on the code under test. The remaining tests use fixed
// tables that depend on the module files in ZH_ENGINE_FOLDER.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  // Error output is dropped, so a file nm cannot read simply yields no symbols and is not expected
  // in the list.
  std::string command = std::string(ZH_NM) + " -D --defined-only '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The symbol name is the last column, after address and type: "0010 T Eng5" gives "Eng5".
    size_t blank = text.rfind(' ');
    symbols.insert(blank == std::string::npos ? text : text.substr(blank + 1));
  }
  pclose(pipe);
  return symbols;
}

TEST(InstalledEngineList, ListsExactlyTheModulesNmShowsWithTheThreeExportsAndWithoutEng21) {
  const std::string folder = ZH_ENGINE_FOLDER;
  std::set<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // A directory whose name ends in .eng is skipped here, before nm is run.
    if (!entry.is_regular_file() || entry.path().extension() != ".eng") continue;
    auto symbols = DefinedDynamicSymbols(entry.path().string());
    if (symbols.count("Eng5") && symbols.count("Eng6") && symbols.count("Eng7") && !symbols.count("Eng21"))
      expected.insert(entry.path().filename().string());
  }
  // Without this count, a failing nm would leave the expected set empty, and an equally empty list
  // would pass.
  ASSERT_EQ(expected.size(), 5u);  // the three copies, the hung and the logo variants

  InstalledEngineList list(folder);
  std::set<std::string> listed;
  for (int i = 0; i < list.Count(); ++i) listed.insert(list.FileName(i));
  EXPECT_EQ(listed, expected);

  // By engine name, bytewise; equal names in file-name order.
  std::vector<std::pair<std::string, std::string>> order;
  // Compared as a sequence, because the sets above lose the order; "StubThree" comes before
  // "StubTwo" as 'h' is below 'w'.
  for (const auto& e : list.Entries()) order.emplace_back(e.name, e.fileName);
  std::vector<std::pair<std::string, std::string>> want = {
      {"Hung Engine", "Hung.eng"},      {"Painter 3", "Painter.eng"},     {"Stub Engine", "StubOne.eng"},
      {"Stub Engine", "StubThree.eng"}, {"Stub Engine", "StubTwo.eng"}};
  EXPECT_EQ(order, want);
  EXPECT_EQ(list.Entries()[0].author, "Test Author");
  EXPECT_EQ(list.Entries()[0].inUse, 0);
  // Five entries make 4 the last index; one past the end and -1 both give an empty text instead of
  // failing.
  EXPECT_EQ(list.EngineName(5), "");
  EXPECT_EQ(list.FileName(-1), "");

  // The admitting flag lists the Eng21 module as well.
  InstalledEngineList all(folder, true);
  // The five modules plus the one with Eng21, whose name "Aardvark" sorts to the front.
  EXPECT_EQ(all.Count(), 6);
  EXPECT_EQ(all.EngineName(0), "Aardvark");
}

TEST(InstalledEngineList, RemovesTheFirstEntryWhoseNameBeginsWithTheText) {
  InstalledEngineList list(ZH_ENGINE_FOLDER);
  EXPECT_FALSE(list.RemoveStartingWith("Mate"));
  // The entry's name must begin with the text, not the reverse, so a text longer than "Painter 3"
  // finds nothing.
  EXPECT_FALSE(list.RemoveStartingWith("Painter 3 and more"));
  EXPECT_TRUE(list.RemoveStartingWith("Stub"));
  EXPECT_EQ(list.Count(), 4);
  // StubOne.eng, the first of the three equal names, is gone and the later entries moved up by
  // one.
  EXPECT_EQ(list.FileName(2), "StubThree.eng");
}

TEST(EngineModuleProbe, GivesTheReasonAndTheTexts) {
  const std::string folder = ZH_ENGINE_FOLDER;
  struct Case {
    const char* file;
    bool accepted;
    int reason;
    bool eng21;
    const char* name;
  } cases[] = {
      {"StubOne.eng", true, 0, false, "Stub Engine"},
      {"WithEng21.eng", true, 0, true, "Aardvark"},
      {"Notes.eng", false, 1, false, ""},
      {"Folder.eng", false, 1, false, ""},
      {"Missing.eng", false, 1, false, ""},
      {"NoEng7.eng", false, 2, false, ""},
  };
  // An Eng21 export does not make the probe refuse a module, it is only reported; leaving such
  // modules out is up to the list. A refused file has reason 1 or 2 and an empty name.
  for (const Case& c : cases) {
    ModuleProbe probe = engine_module_probe(folder + "/" + c.file);
    EXPECT_EQ(probe.accepted, c.accepted) << c.file;
    EXPECT_EQ(probe.reason, c.reason) << c.file;
    EXPECT_EQ(probe.exportsEng21, c.eng21) << c.file;
    EXPECT_EQ(probe.name, c.name) << c.file;
  }
}

// Only the part from the last slash on is cut, so "A/B/C" keeps "A/B" and "/Engine" becomes empty.
// A slash with nothing after it stays. Zeros go wherever they stand: "10" becomes "1".
TEST(EngineNameKey, DropsBlanksDotsZerosApostrophesColonsAndTheLastSlashPart) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"Zelko Home 2.0", "ZelkoHome2"}, {"Quillon's: 10", "Quillons1"}, {"A/B/C", "A/B"},
      {"/Engine", ""},                  {"Engine/", "Engine/"},      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EngineNameKey(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace zh
