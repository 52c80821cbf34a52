/*
 * Exercises a settings file made of named groups with key=value lines. A test opens a file,
 * selects a group, and reads or writes typed values in it; changes reach the disk through Flush
 * or, failing that, when the object is destroyed. Results are compared as raw text, as typed
 * values, as file bytes, and through a Python script that reads the same file. The later tests
 * cover when a file is rewritten, what a failed write leaves behind, and what is logged.
 */
#include "core/toolbox/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "core/german_locale.h"
#include "core/python_runner.h"
#include "core/toolbox/file_fault.h"
#include "support/recording_services.h"
#include "support/unwritable_file.h"
#include "core/temp_dir.h"

namespace zh {
namespace {

using Group = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

// Binary mode keeps line ends as they are, so comparisons are byte for byte.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Tabs separate the fields of the expectation file, so a tab inside a value becomes \t, and a
// backslash is doubled to keep the two apart. Line breaks are not escaped, so groups, keys and
// values must each fit on one line.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : std::string(1, c);
  return out;
}

// The expectation file of configparser_check.py.
void WriteExpectation(const std::filesystem::path& path, const std::vector<Group>& groups) {
  std::string text;
  for (const auto& [group, keys] : groups) {
    text += "G\t" + Escape(group) + "\n";
    for (const auto& [key, value] : keys) text += "K\t" + Escape(key) + "\t" + Escape(value) + "\n";
  }
  WriteAll(path, text);
}

// Gives each test its own folder and a settings path in it. The file does not exist until a test
// or a ProfileFile writes it. The order of the members matters, since ini is built from dir.
class ProfileFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path ini = dir / "Z5.ini";
};

TEST_F(ProfileFileTest, ValueForms) {
  ProfileFile p;
  ASSERT_TRUE(p.Open(ini));
  p.SelectGroup("Forms");
  p.WriteFlag("set", true);
  p.WriteFlag("clear", false);
  p.WriteDouble("half", 0.5);
  p.WriteDouble("neg", -12.25);
  p.WriteColor("colour", {255, 128, 0});
  p.WriteFont("font", {"Times New Roman", 0, 12});
  p.WriteFont("pointFont", {"DejaVu Sans", 0, 10, true});
  p.WriteText("one", "1");
  p.WriteText("zero", "0");
  p.WriteText("word", "yes");
  p.WriteText("twelve", "12");
  // The next two are odd on purpose: a height of zero, and a number standing where the face name
  // belongs.
  p.WriteText("zeroFont", "Arial 0");
  p.WriteText("numberFont", "12 Arial");
  p.WriteText("empty", "");

  struct TextCase {
    const char* key;
    const char* text;
  };
  // Flags are stored as 2 for true and 1 for false. Blanks in a face name become underscores, so
  // the blank before the height is the first one in the text.
  for (const TextCase& c : {TextCase{"set", "2"}, TextCase{"clear", "1"},
                            TextCase{"half", "0.50000"}, TextCase{"neg", "-12.25000"},
                            TextCase{"colour", "255,128,0"}, TextCase{"font", "Times_New_Roman 12"},
                            TextCase{"pointFont", "DejaVu_Sans 10 pt"}})
    EXPECT_EQ(p.ReadText(c.key).value_or("<missing>"), c.text) << c.key;

  struct FlagCase {
    const char* key;
    bool before, after;
  };
  // Of these texts only "2" reads as true; "1", "0" and "yes" all read as false. Cases that must
  // change start from the opposite value, while a missing or empty key leaves the flag alone.
  for (const FlagCase& c : {FlagCase{"set", false, true}, FlagCase{"clear", true, false},
                            FlagCase{"one", true, false}, FlagCase{"zero", true, false},
                            FlagCase{"word", true, false}, FlagCase{"missing", true, true},
                            FlagCase{"empty", true, true}}) {
    bool flag = c.before;
    p.ReadFlag(c.key, flag);
    EXPECT_EQ(flag, c.after) << c.key;
  }

  Rgb16 colour{1, 2, 3};
  EXPECT_TRUE(p.ReadColor("colour", colour));
  EXPECT_EQ(colour, (Rgb16{255, 128, 0}));
  // A part of a colour, or more than one, is not read: the colour stays whole.
  EXPECT_FALSE(p.ReadColor("twelve", colour));
  EXPECT_EQ(colour, (Rgb16{255, 128, 0}));
  p.WriteText("four", "1,2,3,4");
  EXPECT_FALSE(p.ReadColor("four", colour));
  EXPECT_FALSE(p.ReadColor("word", colour));
  EXPECT_FALSE(p.ReadColor("missing", colour));
  EXPECT_EQ(colour, (Rgb16{255, 128, 0}));

  // Serves as the target's starting value, so an unreadable font shows by leaving it in place.
  // "Arial 0" is readable, but its zero height is replaced by 16.
  const FontSpec initial{"Initial", 0, 9};
  struct FontCase {
    const char* key;
    FontSpec expected;
  };
  // A height in points says so; a bare one, as older files hold, is in pixels.
  for (const FontCase& c : {FontCase{"font", {"Times New Roman", 0, 12}},
                            FontCase{"pointFont", {"DejaVu Sans", 0, 10, true}},
                            FontCase{"zeroFont", {"Arial", 0, 16}}, FontCase{"numberFont", initial},
                            FontCase{"word", initial}, FontCase{"missing", initial}}) {
    FontSpec font = initial;
    p.ReadFont(c.key, font);
    EXPECT_EQ(font, c.expected) << c.key;
  }

  // Missing and empty keys leave every target as it is.
  int16_t s = 7;
  int32_t l = 7;
  uint32_t u = 7;
  double d = 7;
  char32_t ch = U'q';
  std::array<double, 3> dt{1, 2, 3};
  std::array<int32_t, 3> it{1, 2, 3};
  std::filesystem::path path = "/keep";
  // An empty value counts as absent for these readers, so they return false and the 7s, triples
  // and path set above must survive both rounds.
  for (const char* key : {"missing", "empty"}) {
    EXPECT_FALSE(p.ReadShort(key, s));
    EXPECT_FALSE(p.ReadLong(key, l));
    EXPECT_FALSE(p.ReadULong(key, u));
    EXPECT_FALSE(p.ReadDouble(key, d));
    EXPECT_FALSE(p.ReadChar(key, ch));
    EXPECT_FALSE(p.ReadDoubleTriple(key, dt));
    EXPECT_FALSE(p.ReadIntTriple(key, it));
    EXPECT_FALSE(p.ReadPath(key, path));
  }
  EXPECT_EQ(std::make_tuple(s, l, u, d, ch), std::make_tuple(7, 7, 7u, 7.0, U'q'));
  EXPECT_EQ(dt, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(it, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(path, "/keep");

  std::string text = "own";
  // The result tells whether the target ends up with text, not whether the key was found: a
  // missing key gives true while the target holds "own" and false once it is cleared.
  EXPECT_TRUE(p.ReadString("missing", text));
  EXPECT_EQ(text, "own");
  text.clear();
  EXPECT_FALSE(p.ReadString("missing", text));
  EXPECT_TRUE(p.ReadString("word", text));
  EXPECT_EQ(text, "yes");
}

TEST_F(ProfileFileTest, DoublesIgnoreTheGermanLocale) {
  test::GermanLocale german;
  if (!german.Active()) GTEST_SKIP() << "locale de_DE.UTF-8 not available";
  ProfileFile p;
  ASSERT_TRUE(p.Open(ini));
  p.SelectGroup("3DSetting");
  p.WriteDouble("half", 0.5);
  p.WriteDouble("neg", -12.25);
  p.WriteDoubleTriple("vector", {0.5, -12.25, 3});
  EXPECT_EQ(p.ReadText("half"), "0.50000");
  EXPECT_EQ(p.ReadText("neg"), "-12.25000");
  // The comma separates the parts of a triple, so a decimal comma from the locale would make this
  // text ambiguous: 0,50000,-12,25000 could not be split back into numbers.
  EXPECT_EQ(p.ReadText("vector"), "0.50000,-12.25000,3.00000");
  double d = 0;
  std::array<double, 3> v{};
  EXPECT_TRUE(p.ReadDouble("neg", d));
  EXPECT_TRUE(p.ReadDoubleTriple("vector", v));
  EXPECT_EQ(d, -12.25);
  EXPECT_EQ(v, (std::array<double, 3>{0.5, -12.25, 3}));
}

TEST_F(ProfileFileTest, TypedValuesReadBack) {
  {
    // The block ends the first object's life, which writes the file; the second object below
    // therefore reads from disk and not from memory.
    ProfileFile p;
    ASSERT_TRUE(p.Open(ini));
    p.SelectGroup("Typed");
    p.WriteChar("char", U'ß');
    p.WriteShort("short", -32768);
    p.WriteLong("long", INT32_MIN);
    p.WriteInt("int", 123);
    p.WriteULong("ulong", 4294967295u);
    p.WriteDoubleTriple("vector", {1.5, -0.25, 1e6});
    p.WriteIntTriple("ints", {-1, 0, 2147483647});
    p.WritePath("path", "a/../b.tqh");
  }
  ProfileFile p;
  ASSERT_TRUE(p.Open(ini));
  p.SelectGroup("TYPED");  // names match without regard to case
  char32_t ch = 0;
  int16_t s = 0;
  // The limits of each type are used where sign or width could be lost: -32768, INT32_MIN and
  // 4294967295, the last of which does not fit a signed 32-bit value.
  int32_t l = 0, i = 0;
  uint32_t u = 0;
  std::array<double, 3> v{};
  std::array<int32_t, 3> n{};
  std::filesystem::path path;
  EXPECT_TRUE(p.ReadChar("CHAR", ch) && p.ReadShort("short", s) && p.ReadLong("long", l) &&
              p.ReadInt("int", i) && p.ReadULong("ulong", u) && p.ReadDoubleTriple("vector", v) &&
              p.ReadIntTriple("ints", n) && p.ReadPath("path", path));
  EXPECT_EQ(ch, U'ß');
  EXPECT_EQ(s, -32768);
  EXPECT_EQ(l, INT32_MIN);
  EXPECT_EQ(i, 123);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(v, (std::array<double, 3>{1.5, -0.25, 1e6}));
  EXPECT_EQ(n, (std::array<int32_t, 3>{-1, 0, 2147483647}));
  // The relative path was made absolute against the working directory, and a/.. was folded away.
  EXPECT_EQ(path, std::filesystem::current_path() / "b.tqh");
}

TEST_F(ProfileFileTest, RefusesWhatCannotBeStored) {
  ProfileFile p;
  ASSERT_TRUE(p.Open(ini));
  p.SelectGroup("G");
  // Each key would come back as something else: "a=b" splits at the first equals sign, "[x" looks
  // like a group header, ";x" and "#x" like comments, and a line break would start a new line.
  for (const char* key : {"", "a=b", "a:b", "[x", ";x", "#x", "a\nb"})
    EXPECT_FALSE(p.WriteText(key, "v")) << key;
  EXPECT_FALSE(p.WriteString("k", "two\nlines"));
  EXPECT_FALSE(p.WriteString("k", "cr\r"));
  // Refused writes must leave no trace, or the destructor would write the file for nothing.
  EXPECT_FALSE(p.IsModified());
}

// A file that ProfileFile writes reads back identically through Python's configparser.
TEST_F(ProfileFileTest, ConfigparserReadsWhatWeWrite) {
  // Holds the exact text expected for each typed write below, so it must be kept in step with
  // those calls. The special texts contain percent signs, equals signs, comment marks and
  // brackets, which must all survive inside a value.
  const std::vector<Group> expected = {
      {"General",
       {{"Char", "Z"},
        {"Short", "-32768"},
        {"Long", "-2147483648"},
        {"ULong", "4294967295"},
        {"FlagOn", "2"},
        {"FlagOff", "1"},
        {"Half", "0.50000"},
        {"Vector", "1.00000,-2.50000,0.00000"},
        {"Ints", "1,-2,3"},
        {"Colour", "65535,0,32768"},
        {"Font", "DejaVu_Sans_Mono 11"},
        {"Special", "100% sure; a=b # not a comment [x]"},
        {"Empty", ""},
        {"Unicode", "Grünfeld – ♔ 日本"}}},
      {"Engines", {{"Path", "/opt/engines/x.eng"}, {"MixedCase", "%(not)s interpolated"}}},
      {"Empty group values", {{"a", ""}, {"b", ""}}},
  };
  {
    ProfileFile p;
    ASSERT_TRUE(p.Open(ini));
    p.SelectGroup("General");
    p.WriteChar("Char", U'Z');
    p.WriteShort("Short", -32768);
    p.WriteLong("Long", INT32_MIN);
    p.WriteULong("ULong", 4294967295u);
    p.WriteFlag("FlagOn", true);
    p.WriteFlag("FlagOff", false);
    p.WriteDouble("Half", 0.5);
    p.WriteDoubleTriple("Vector", {1, -2.5, 0});
    p.WriteIntTriple("Ints", {1, -2, 3});
    p.WriteColor("Colour", {65535, 0, 32768});
    p.WriteFont("Font", {"DejaVu Sans Mono", 0, 11});
    p.WriteString("Special", "100% sure; a=b # not a comment [x]");
    p.WriteString("Empty", "");
    p.WriteString("Unicode", "Grünfeld – ♔ 日本");
    p.SelectGroup("Engines");
    // The path is normalised before it is stored, so the expected text has no "./" in it.
    p.WritePath("Path", "/opt/engines/./x.eng");
    p.WriteString("MixedCase", "%(not)s interpolated");
    p.SelectGroup("Empty group values");
    p.WriteString("a", "");
    p.WriteString("b", "");
  }
  // The block above must have ended by now, since the destructor is what puts the file on disk.
  WriteExpectation(dir / "expect.txt", expected);
  std::string output;
  EXPECT_EQ(test::RunPythonScript("configparser_check.py",
                                  {"check", ini.string(), (dir / "expect.txt").string()}, &output),
            0)
      << output << ReadAll(ini);
}

// A file that configparser writes (blanks around '=', comments) reads back identically,
// and our rewrite keeps its comments and the keys we do not touch.
TEST_F(ProfileFileTest, ReadsAndRewritesConfigparserFiles) {
  // This one table is used three times: the script creates the file from it, the reads are
  // compared with it, and after the changes below it is updated to describe the rewritten file.
  std::vector<Group> groups = {
      {"Board", {{"Colour", "200,100,50"}, {"Unknown", "kept as it is"}, {"Text", "a = b ; c"}}},
      {"Player", {{"Name", "Grünfeld"}, {"Empty", ""}, {"Rate", "0.50000"}}},
  };
  WriteExpectation(dir / "expect.txt", groups);
  ASSERT_EQ(test::RunPythonScript("configparser_check.py",
                                  {"write", ini.string(), (dir / "expect.txt").string()}),
            0);
  {
    ProfileFile p;
    ASSERT_TRUE(p.Open(ini));
    for (const auto& [group, keys] : groups) {
      p.SelectGroup(group);
      std::vector<std::string> names;
      for (const auto& [key, value] : keys) {
        EXPECT_EQ(p.ReadText(key).value_or("<missing>"), value) << key;
        names.push_back(key);
      }
      // Names come back in file order and with their original case.
      EXPECT_EQ(p.KeyNames(), names);
    }
    // Group and key are spelled in another case than in the file, so this must change the existing
    // Colour entry and not add a second one.
    p.SelectGroup("board");
    p.WriteColor("colour", {1, 2, 3});
    p.SelectGroup("Player");
    p.WriteString("Added", "new");
    p.SelectGroup("New group");
    p.WriteLong("n", 5);
  }
  const std::string text = ReadAll(ini);
  EXPECT_NE(text.find("# written by configparser\n"), std::string::npos) << text;
  EXPECT_NE(text.find("; comment of Board\n"), std::string::npos) << text;
  EXPECT_NE(text.find("; comment of Player\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Unknown = kept as it is\n"), std::string::npos) << text;

  // Repeats the three edits in the expectation: Colour is the first key of the first group, Added
  // goes to the end of Player, and the new group comes last.
  groups[0].second[0].second = "1,2,3";
  groups[1].second.emplace_back("Added", "new");
  groups.push_back({"New group", {{"n", "5"}}});
  WriteExpectation(dir / "expect2.txt", groups);
  std::string output;
  EXPECT_EQ(test::RunPythonScript("configparser_check.py",
                                  {"check", ini.string(), (dir / "expect2.txt").string()}, &output),
            0)
      << output << text;
}

TEST_F(ProfileFileTest, DeletesGroupsAndKeys) {
  // The comment about B stands before the header of B, so it belongs to the lines of A and
  // outlives the deletion of B.
  WriteAll(ini, "top=1\n[A]\nx=1\n; about B\n[B]\ny=2\nz=3\n[C]\nw=4\n");
  ProfileFile p;
  ASSERT_TRUE(p.Open(ini));
  EXPECT_TRUE(p.DeleteGroup("b"));
  EXPECT_FALSE(p.DeleteGroup("B"));
  p.SelectGroup("C");
  EXPECT_TRUE(p.DeleteKey("W"));
  EXPECT_FALSE(p.DeleteKey("w"));
  p.WriteLong("v", 9);
  // The empty name selects the keys that stand before the first header; that part is not listed
  // among the group names.
  p.SelectGroup("");
  EXPECT_EQ(p.ReadText("top"), "1");
  EXPECT_EQ(p.GroupNames(), (std::vector<std::string>{"A", "C"}));
  ASSERT_TRUE(p.Flush());
  EXPECT_EQ(ReadAll(ini), "top=1\n[A]\nx=1\n; about B\n[C]\nv=9\n");
}

TEST_F(ProfileFileTest, WritesBackOnlyAfterChange) {
  // The blanks and CRLF line ends are there to be noticed if an unchanged file were written out
  // again.
  const std::string original = "[A]\r\n  key  =  value  \r\n";
  WriteAll(ini, original);
  struct stat before{}, after{};
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  {
    ProfileFile p;
    ASSERT_TRUE(p.Open(ini));
    p.SelectGroup("A");
    EXPECT_EQ(p.ReadText("key"), "value");
    EXPECT_TRUE(p.WriteText("KEY", "value"));  // the same value: no change
    EXPECT_FALSE(p.IsModified());
  }
  ASSERT_EQ(stat(ini.c_str(), &after), 0);
  // A rewrite replaces the file by a new one, which would normally have another inode number, so
  // an equal number shows that the file was not replaced even by identical content.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadAll(ini), original);
}

TEST_F(ProfileFileTest, FailedWriteIsLoggedAndKeepsOldFile) {
  test::RecordingServices rec;
  // The temporary name beside this file exceeds the longest file name.
  const std::filesystem::path longName = dir / std::string(250, 'n');
  WriteAll(longName, "[A]\nx=1\n");
  {
    ProfileFile p;
    ASSERT_TRUE(p.Open(longName));
    p.SelectGroup("A");
    p.WriteLong("x", 2);
    // Takes away any fault noted earlier, so the one examined below comes from this Flush.
    TakeFileFault();
    EXPECT_FALSE(p.Flush());
    // The cause stays noted for the caller that tells the user.
    const FileFault fault = TakeFileFault();
    EXPECT_EQ(fault.error, ENAMETOOLONG);
    EXPECT_EQ(fault.path, longName.string());
  }
  EXPECT_EQ(ReadAll(longName), "[A]\nx=1\n");
  // The flush and the destructor's write-back fail alike: one line says it, with its cause.
  EXPECT_EQ(rec.CallsStartingWith("Log: Cannot write the settings file " + longName.string() + " (" +
                                  std::strerror(ENAMETOOLONG) + ")")
                .size(),
            1u);
  // Only the original file may be in the folder: a failed write leaves no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Replacing the file needs only a writable folder: a file that the user may read but
// not write is left as it stands, and said in the log; one he may write keeps its mode
// (a new one gets 0644).
TEST_F(ProfileFileTest, ARewriteKeepsTheModeAndAFileThatCannotBeWrittenStays) {
  test::RecordingServices rec;
  // Uses EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
  // returns the result of Flush.
  const auto rewrite = [&] {
    ProfileFile p;
    EXPECT_TRUE(p.Open(ini));
    p.SelectGroup("A");
    p.WriteLong("x", 2);
    return p.Flush();
  };
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  const auto mode = [&] {
    struct stat status {};
    EXPECT_EQ(stat(ini.c_str(), &status), 0);
    return status.st_mode & 07777;
  };
  // The file does not exist yet, so this first call creates it and shows the mode of a new file.
  EXPECT_TRUE(rewrite());
  EXPECT_EQ(mode(), 0644u);
  // None of these is the default 0644, so a replacement file that merely took the default would be
  // noticed.
  for (const mode_t kept : {0600, 0640, 0604}) {
    WriteAll(ini, "[A]\nx=1\n");
    ASSERT_EQ(chmod(ini.c_str(), kept), 0);
    EXPECT_TRUE(rewrite());
    EXPECT_EQ(ReadAll(ini), "[A]\nx=2\n");
    EXPECT_EQ(mode(), kept);
  }

  WriteAll(ini, "[A]\nx=1\n");
  {
    test::ScopedUnwritableFile unwritable(ini);
    if (!unwritable.Active()) GTEST_SKIP() << "no way to make a file unwritable here";
    ProfileFile p;
    ASSERT_TRUE(p.Open(ini));
    EXPECT_FALSE(p.CanWrite());
    // Edits in memory are accepted even though CanWrite is false; the refusal comes only with
    // Flush.
    p.SelectGroup("A");
    p.WriteLong("x", 2);
    TakeFileFault();
    EXPECT_FALSE(p.Flush());
    EXPECT_EQ(TakeFileFault().error, EACCES);
  }
  EXPECT_EQ(ReadAll(ini), "[A]\nx=1\n");
  EXPECT_EQ(rec.CallsStartingWith("Log: Settings file not written (it cannot be written): " + ini.string()).size(),
            1u);  // the flush and the destructor's, said once
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(ProfileFileTest, OpenDefaultUsesConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the text that getenv pointed to; afterwards the
  // pointer only tells whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  {
    ProfileFile p;
    ASSERT_TRUE(p.OpenDefault());
    EXPECT_EQ(p.Path(), dir / "zelkohome/Z5.ini");
    p.SelectGroup("G");
    p.WriteLong("k", 1);
  }
  // No Flush was called, so the destructor wrote this, and the subfolder was created along the
  // way.
  EXPECT_EQ(ReadAll(dir / "zelkohome/Z5.ini"), "[G]\nk=1\n");
  // An unset variable is removed again and not set to an empty text, so later tests find the
  // environment as it was.
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zh
