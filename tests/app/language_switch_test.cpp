/*
 * Runs AppParams, WriteProgramFolder and SwitchLanguage against real files in a temporary folder,
 * while message texts and windows are replaced by recorders. EnvironmentIn points the parameters
 * at that folder, so a test steers the result by the files it writes there. What the code sends
 * out arrives through ScopedHooks in RecordingNotation or CountingHooks, which keep it for the
 * checks. In the language test the message files must be written before ShellTexts reads them, and
 * the hooks installed before the first switch.
 */
#include "app/language_switch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/message_ids.h"
#include "support/recording_services.h"
#include "temp_folder.h"

namespace zh {
namespace {

// The data folder lies inside the program folder, so whatever a test writes below prog/data is
// what the code finds as its data files.
ShellEnvironment EnvironmentIn(const test::TempFolder& t) {
  ShellEnvironment env;
  env.locations = Locations{t / "prog", t / "prog/data", t / "user"};
  return env;
}

struct RecordingNotation : NotationSink {
  std::string table, conversion;
  std::string signs;
  void SetPieceTable(std::string_view eight) override { table = eight; }
  void SetLetterConversion(std::string_view letters) override { conversion = letters; }
  // A zero sign is kept as the character '0', since a real zero byte could not be written in the
  // expected C strings of the cases.
  void SetSigns(char a, char b, char c) override { signs = {a ? a : '0', b ? b : '0', c ? c : '0'}; }
};

TEST(PieceLetters, MessageTextOrTheDefaultLetters) {
  test::TempFolder t;
  test::RecordingServices rec;
  RecordingNotation notation;
  // Declared after notation and therefore destroyed before it, so the recorder outlives the hooks
  // that point to it.
  ScopedHooks hooks(ShellHooks{.notation = &notation});
  AppParams params(EnvironmentIn(t));
  struct Case {
    const char* text;  // message 23; nullptr: no message files
    const char* table;
    const char* signs;
  };
  // Six letters go between X and Y, and characters seven to nine supply the signs. "KDSLTB- #"
  // gives '-', zero for the blank, and '#'; six letters alone give three zeros. "KQN" is too
  // short, so letters and signs both fall back to the defaults.
  const Case cases[] = {
      {nullptr, "XKQNBRPY", ".x+"},  // "NOTEXT" must not become N O T E X T
      {"KDSLTB", "XKDSLTBY", "000"},
      {"KDSLTB- #", "XKDSLTBY", "-0#"},
      {"KQN", "XKQNBRPY", ".x+"},
  };
  for (const Case& c : cases) {
    rec.texts.clear();
    if (c.text) rec.texts[msg::M_PIECE_LETTERS] = c.text;
    params.SetPieceLetters();
    EXPECT_EQ(notation.table, c.table) << (c.text ? c.text : "none");
    EXPECT_EQ(notation.signs, c.signs) << (c.text ? c.text : "none");
    EXPECT_TRUE(params.lettersChanged);
  }
  // The message still holds "KQN" from the last case, but figurines put the codes A2 to A7 between
  // X and Y instead. The conversion is emptied first because earlier calls may have filled it.
  params.figurines = true;
  notation.conversion.clear();
  params.SetPieceLetters();
  EXPECT_EQ(notation.table, "X\xA2\xA3\xA4\xA5\xA6\xA7Y");
  EXPECT_EQ(notation.conversion, "");  // figurines are not converted
}

TEST(DataLocations, BookTreeNamesAllGetTheDrivePrefixOrNone) {
  test::TempFolder t;
  AppParams params(EnvironmentIn(t));
  // The answer follows the files present at the time of the call: General.ctg wins over power.ctg,
  // and z5book.ctg is named when neither is there. Removing General.ctg below brings power.ctg
  // back.
  EXPECT_EQ(params.DefaultBookTree(), "x:\\z5book.ctg");
  // Written in capitals but answered in small letters: the file is found whatever its case, and
  // the returned name is the built-in spelling.
  t.Write("prog/data/POWER.CTG", "");
  EXPECT_EQ(params.DefaultBookTree(), "x:\\power.ctg");
  t.Write("prog/data/General.ctg", "");
  EXPECT_EQ(params.DefaultBookTree(), "x:\\General.ctg");
  // With no drive the leading backslash stays, and ResolvePath still leads the name to the data
  // folder.
  params.Play().cdDrive.clear();
  EXPECT_EQ(params.DefaultBookTree(), "\\General.ctg");
  EXPECT_EQ(params.DefaultReferenceDB(), "\\database\\zelko5.tqh");
  EXPECT_EQ(params.ResolvePath(params.DefaultBookTree()), t / "prog/data/General.ctg");
  std::filesystem::remove(t / "prog/data/General.ctg");
  EXPECT_EQ(params.DefaultBookTree(), "\\power.ctg");
}

TEST(DataLocations, TitlesAndUserPlayer) {
  test::TempFolder t;
  test::RecordingServices rec;
  rec.texts = {{185, "World Champion"}, {167, "Newcomer"}};
  AppParams params(EnvironmentIn(t));
  EXPECT_EQ(params.TitleText(0), "World Champion");
  // Both known titles fit message 185 minus the index: 185 - 18 = 167. The neighbours outside 0 to
  // 18 get the fixed word instead.
  EXPECT_EQ(params.TitleText(18), "Newcomer");
  EXPECT_EQ(params.TitleText(19), "untitled");
  EXPECT_EQ(params.TitleText(-1), "untitled");
  params.surName = "Polgar";
  EXPECT_EQ(params.GetUserPlayer(), (PlayerName{"Polgar", "John"}));
}

TEST(DataLocations, ProgramFolderJoinsTheSharedSettingsFile) {
  test::TempFolder t;
  // The group to be written sits between two foreign ones. It is replaced as a whole, so Stale
  // disappears, while the groups before and after it must keep their keys.
  t.Write("user/Tarqunix.ini",
          "[Other Program]\nPath=/opt/other\n[Zelko Home 2]\nPath=/old\nStale=1\n[Last]\nKey=v\n");
  ASSERT_TRUE(WriteProgramFolder(t / "user", "/opt/zh"));
  ProfileFile file;
  ASSERT_TRUE(file.Open(t / "user/Tarqunix.ini"));
  file.SelectGroup("Zelko Home 2");
  EXPECT_EQ(file.ReadText("Path"), "/opt/zh");
  EXPECT_FALSE(file.ReadText("Stale"));
  file.SelectGroup("Other Program");
  EXPECT_EQ(file.ReadText("Path"), "/opt/other");
  file.SelectGroup("Last");
  EXPECT_EQ(file.ReadText("Key"), "v");
  // This test never creates the folder "fresh", so the call has to make the folder as well as the
  // file.
  ASSERT_TRUE(WriteProgramFolder(t / "fresh", "/opt/zh"));
  ProfileFile fresh;
  ASSERT_TRUE(fresh.Open(t / "fresh/Tarqunix.ini"));
  fresh.SelectGroup("Zelko Home 2");
  EXPECT_EQ(fresh.ReadText("Path"), "/opt/zh");
  // The same folder again: the file is not replaced (a replacement has a new inode).
  struct stat before {}, after {};
  ASSERT_EQ(stat((t / "fresh/Tarqunix.ini").c_str(), &before), 0);
  ASSERT_TRUE(WriteProgramFolder(t / "fresh", "/opt/zh"));
  ASSERT_EQ(stat((t / "fresh/Tarqunix.ini").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// One object plays all window, game and coach roles, so its counters add up over the roles: two
// relayouts mean that two window roles were asked, not that one was asked twice.
struct CountingHooks : WorkWindow, GameHooks, CoachHooks {
  int relayouts = 0, refreshes = 0, repaints = 0, chatters = 0;
  std::string chatterFolder;
  const AppSettings* settings = nullptr;
  DisplayLanguages refreshedWith;  // the shared settings when the texts were refreshed
  void RelayoutForLanguage() override { ++relayouts; }
  void Repaint() override { ++repaints; }
  void RefreshTexts() override {
    ++refreshes;
    // Copied during the call, because a look at the settings after the switch could not tell
    // whether they were set before or after the refresh.
    if (settings) refreshedWith = settings->displayLanguages;
  }
  void RebuildChatter(std::string_view folder) override {
    ++chatters;
    chatterFolder = folder;
  }
};

TEST(LanguageSwitch, RebuildsEverythingAlsoForTheSameLanguage) {
  test::TempFolder t;
  test::RecordingServices rec;
  t.Write("prog/data/Messages/messages.inc", "enum { M_LANGUAGE_NAME, M_X, M_Y }");
  t.Write("prog/data/Messages/English/general.fms", "M_LANGUAGE_NAME, \"English\";");
  t.Write("prog/data/Messages/Nederlnd/general.fms", "M_LANGUAGE_NAME, \"Nederlands\";");
  std::string names = "\"Unclassified\"";
  for (int i = 0; i < 500; ++i) names += " \"n\"";
  t.Write("prog/data/Messages/English/openings.fms", names);
  t.Write("prog/data/Messages/Nederlnd/openings.fms", names);
  t.MakeFolder("prog/data/Nederlnd");
  t.MakeFolder("prog/data/help/ZK_N");
  AppParams params(EnvironmentIn(t));
  ShellTexts texts(params.Environment().locations.dataFolder, 0);
  CountingHooks hooks;
  ScopedHooks installed(ShellHooks{.gameWindow = &hooks, .dbWindow = &hooks, .currentWindow = &hooks,
                                   .game = &hooks, .coach = &hooks});
  LanguageState state;
  hooks.settings = &params.Shared();
  ASSERT_EQ(texts.GetMessageText(0), "English");

  SwitchLanguage(params, texts, state, 5, {5, 0, 2});
  EXPECT_EQ(params.language, 5);
  EXPECT_EQ(texts.GetMessageText(0), "Nederlands");
  EXPECT_EQ(state.helpFolder, t / "prog/data/help/ZK_N");
  EXPECT_EQ(params.langChoice, (IntTriple{5, 0, 2}));
  EXPECT_EQ(params.Shared().titleLanguage, 5);
  EXPECT_EQ(hooks.refreshedWith.first, 5) << "the views refresh with the new choice";
  EXPECT_EQ(hooks.refreshedWith.second, 0);
  EXPECT_EQ(hooks.refreshedWith.mode, 2);
  EXPECT_EQ(hooks.chatterFolder, t / "prog/data/Nederlnd");
  EXPECT_EQ(hooks.relayouts, 2);
  EXPECT_EQ(hooks.refreshes, 1);
  EXPECT_EQ(hooks.repaints, 1);
  int loads = texts.LoadCount();
  // Repeating the same language must not be cut short: the texts load once more and the chatter is
  // rebuilt a second time.
  SwitchLanguage(params, texts, state, 5, {5, 0, 2});
  EXPECT_EQ(texts.LoadCount(), loads + 1);
  EXPECT_EQ(hooks.chatters, 2);
  EXPECT_EQ(rec.CallsStartingWith("WaitOn").size(), 2u);
  EXPECT_TRUE(rec.CallsStartingWith("ErrorBox").empty());

  // The English chatter folder is answered although this test never made it, so the fallback does
  // not depend on its existence.
  SwitchLanguage(params, texts, state, 2, {2, 1, 1});  // no Francais folders: English
  EXPECT_EQ(texts.GetMessageText(0), "English");
  EXPECT_EQ(hooks.chatterFolder, t / "prog/data/English");
}

}  // namespace
}  // namespace zh
