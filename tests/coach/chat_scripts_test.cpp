/*
 * Follows the coach's scripts from their scrambled bytes to the text or wave file chosen for an
 * event or opening code. Most tests hand plain text straight to `Parse`; those that load files go
 * through the descrambling first. The chat and talk parsers share one symbol table through a
 * holder, which turns names such as EV_ONE into event numbers, while the opening list works with
 * codes from 0 to 499. `RecordingServices` has to live while the code under test runs, since error
 * boxes and beeps are checked through it. The last tests read the real data files and hold them
 * against the event numbers.
 */
#include "coach/chat_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "shell/message_reader.h"
#include "coach/chat_events.h"
#include "coach/eco_list.h"
#include "coach/talk_item.h"
#include "support/recording_services.h"
#include "core/temp_dir.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// Every event the talk script speaks: the talking rows of the event family and event 0.
constexpr int32_t kTalkEvents[] = {
    0,  33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49, 50, 51, 52, 53, 54,
    55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
    76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96,
    97, 98, 99, 100, 101, 102, 103, 104, 107, 108, 109, 110, 111, 112, 113, 114, 117,
    118, 119, 123};

// Binary mode keeps line ends as they are, since the result is compared byte by byte. A file that
// can't be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed before the function returns.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A symbol's number is its place in the enum: EV_ZERO is 0 and EV_THREE is 3.
MessageSymbolTable Symbols() {
  return MessageSymbolTable::FromText("enum { EV_ZERO, EV_ONE, EV_TWO, EV_THREE };");
}

// A holder with the four test symbols, and the error boxes and beeps recorded.
struct Fixture {
  // Declared before `shared`, so it is in place when the symbols are set and outlives the holder.
  test::RecordingServices services;
  ChatSymbolsHolder shared;
  Fixture() { shared.SetSymbols(Symbols()); }
  std::vector<std::string> Boxes() const { return services.CallsStartingWith("ErrorBox"); }
};

// The random source gives the numbers of a list in turn.
class ListRandom final : public RandomService {
 public:
  // The list must not be empty, because `Next` takes the index modulo its size; after the last
  // number it starts again with the first.
  explicit ListRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
  uint32_t Next() override { return values_[next_++ % values_.size()]; }

 private:
  std::vector<uint32_t> values_;
  size_t next_ = 0;
};

TEST(ChatScramble, TwiceRestoresAndThePiecesRunOnAsOneKey) {
  // The fixed seed gives the same bytes on each run, and 40,000 of them are enough for one full
  // piece of 32,760 and a rest of 7,240.
  std::mt19937 random(7);
  std::string bytes(40000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::string twice = bytes;
  Descramble(twice);
  EXPECT_NE(twice, bytes);
  Descramble(twice);
  EXPECT_EQ(twice, bytes);
  // Piece by piece of 32,760 bytes (a multiple of the key's 35), each from key position 0.
  ASSERT_EQ(32760 % kScriptKey.size(), 0u);
  std::string pieces = bytes, first = bytes.substr(0, 32760), rest = bytes.substr(32760);
  Descramble(first);
  Descramble(rest);
  Descramble(pieces);
  EXPECT_EQ(pieces, first + rest);
}

TEST(ChatScramble, TheBuiltScriptsDescrambleToTheirSources) {
  // The built script of each language folder is compared with the same English source, so all
  // twelve files have to hold the English wording.
  for (const char* language : {"English", "Deutsch", "Slovenia"})
    for (const char* script : {"general", "coach", "game", "analysis"}) {
      SCOPED_TRACE(std::string(language) + "/" + script);
      const FileText built =
          ReadMessageFileText(std::string(ZH_DATA_DIR) + "/Chatter/" + language + "/" + script + ".cht", true);
      ASSERT_TRUE(built.ok());
      EXPECT_EQ(built.bytes, ReadAll(fs::path(ZH_SOURCE_DIR) / "data/src/chat/English" /
                                     (std::string(script) + ".cht.txt")));
    }
}

// Both EV_ONE entries stay in the list, which makes three with EV_THREE, but a lookup stops at the
// first entry with the code, so "later" is not picked.
TEST(ChatParser, HeaderEntriesEmptyEntriesAndDuplicates) {
  Fixture f;
  ChatParser parser(f.shared);
  parser.Parse("AUTHOR = \"Ann\"; EV_ONE { \"a\"; \"b\"; } EV_TWO { } EV_ONE { \"later\"; } EV_THREE { \"c\"; }",
               "x.cht");
  EXPECT_EQ(parser.Author(), "Ann");
  ASSERT_EQ(parser.Entries().size(), 3u);  // the empty EV_TWO is dropped
  EXPECT_EQ(parser.Entries()[0]->Texts().size(), 2u);
  EXPECT_TRUE(f.Boxes().empty());

  std::string out;
  for (int i = 0; i < 10; ++i) {
    parser.PickText(1, out);
    EXPECT_TRUE(out == "a" || out == "b") << out;  // never the second EV_ONE
  }
  // An event without an entry gives a placeholder text and one beep, not an error box.
  parser.PickText(2, out);
  EXPECT_EQ(out, "NOTEXT: 2");
  EXPECT_EQ(f.services.CallsStartingWith("Beep").size(), 1u);

  // Without the header the first token is an entry's symbol.
  ChatParser plain(f.shared);
  plain.Parse("EV_THREE { \"c\"; }", "y.cht");
  EXPECT_EQ(plain.Author(), "");
  ASSERT_EQ(plain.Entries().size(), 1u);
  EXPECT_EQ(plain.Entries()[0]->Code(), 3);
}

TEST(ChatParser, EachFailureIsReportedOnceAndKeepsTheEntriesBeforeIt) {
  // `box` is the one message expected, and `kept` the number of entries left after parsing has
  // stopped.
  struct Case {
    const char* text;
    const char* box;
    size_t kept;
  };
  // A missing "=" after AUTHOR is reported, yet EV_ONE is still parsed. The other errors end the
  // parse. A text without its ";" takes its whole entry with it, so one entry is kept, while a
  // stray "," after a finished text leaves EV_TWO in place, so two are.
  const Case cases[] = {
      {"AUTHOR EV_ONE { \"a\"; }", "ErrorBox: = expected", 1},
      {"EV_ONE { \"a\"; } EV_NINE { \"b\"; }", "ErrorBox: Unknown symbol: EV_NINE\nf.cht", 1},
      {"EV_ONE { \"a\"; } EV_TWO \"b\";", "ErrorBox: '{' expected\nf.cht", 1},
      {"EV_ONE { \"a\"; } EV_TWO { \"b\" }", "ErrorBox: ';' ...b\nf.cht", 1},
      {"EV_ONE { \"a\"; } EV_TWO { \"b\"; , }", "ErrorBox: } expected\n,\nf.cht", 2},
      {"EV_ONE { \"a\"; } EV_TWO { \"b\"; } 17", "ErrorBox: Identifier expected\nf.cht\n17 2", 2},
      {"\"a\"", "ErrorBox: Identifier expected\nf.cht\na -1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f;
    ChatParser parser(f.shared);
    parser.Parse(c.text, "f.cht");
    // Comparing the whole list also catches a second box for the same error.
    EXPECT_EQ(f.Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(parser.Entries().size(), c.kept);
  }
}

// The holder counts its live parsers. A load by the only parser builds the symbol table, later
// parsers use it, and the end of the last one drops it.
TEST(ChatParser, TheFirstLoadOfALoneParserMakesTheSymbolsAndTheLastDropsThem) {
  test::RecordingServices services;
  test::TempDir dir;
  WriteAll(dir / "defs.inc", "enum { EV_ZERO, EV_ONE };");
  std::string script = "EV_ONE { \"hello\"; }";
  // Scrambling and descrambling are the same operation, so this turns the plain text into the form
  // `Load` expects on disk.
  Descramble(script);
  WriteAll(dir / "coach.cht", script);
  ChatSymbolsHolder shared;
  {
    ChatParser coach(shared);
    coach.Load((dir / "defs.inc").string(), (dir / "coach.cht").string());
    ASSERT_NE(shared.Symbols(), nullptr);
    ASSERT_EQ(coach.Entries().size(), 1u);
    // The second parser finds the table already made, so the missing script is the one thing it
    // reports.
    ChatParser missing(shared);
    missing.Load((dir / "defs.inc").string(), (dir / "none.cht").string());
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: Fatal: " + (dir / "none.cht").string() + " not found"});
  }
  EXPECT_EQ(shared.Symbols(), nullptr);
  EXPECT_EQ(shared.LiveParsers(), 0);

  // A parser that is not alone does not make the table: nothing is parsed.
  ChatParser first(shared), second(shared);
  second.Load((dir / "defs.inc").string(), (dir / "coach.cht").string());
  EXPECT_EQ(shared.Symbols(), nullptr);
  EXPECT_TRUE(second.Entries().empty());
}

TEST(ChatChoice, LeastUsedTimeOfDayAndSaturatedCounts) {
  test::RecordingServices services;
  // The numbers are uneven on purpose: the even spread checked below has to come from the
  // least-used rule and not from the random source.
  ListRandom random({2, 0, 1, 1, 2, 0, 0});
  // Only the random source is replaced; the wall time used further down still comes from
  // `services`.
  ScopedServices installed(Services{.random = &random});
  ChatEntry entry(1);
  for (const char* t : {"x", "y", "z"}) entry.Add(t);
  std::map<std::string, int> chosen;
  std::string out;
  // A text can be picked again only when no other has a lower use count, so nine picks of three
  // texts give three each, whatever the random numbers are.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(entry.Pick(out, true, false));
    ++chosen[out];
  }
  EXPECT_EQ(chosen, (std::map<std::string, int>{{"x", 3}, {"y", 3}, {"z", 3}}));

  // 14:35 local time: (14 + 35) mod 4 = 1 for every choice of that minute.
  std::tm local{};
  local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 11, local.tm_hour = 14, local.tm_min = 35;
  // With -1, `mktime` finds out by itself whether summer time applies, so the hour stays 14 in
  // local time.
  local.tm_isdst = -1;
  services.wallTime = std::mktime(&local);
  ChatEntry four(2);
  for (const char* t : {"a", "b", "c", "d"}) four.Add(t);
  // The seconds run from 0 to 56 and must not change the choice. 49 mod 4 is 1, the second text,
  // "b".
  for (int s = 0; s < 60; s += 7) {
    local.tm_sec = s;
    services.wallTime = std::mktime(&local);
    four.Pick(out, false, true);
    EXPECT_EQ(out, "b");
  }

  // Once every count has reached 32,760 the least-used rule falls back to the first.
  ChatEntry worn(3);
  for (const char* t : {"p", "q"}) worn.Add(t);
  // The least-used rule shares the picks evenly, so twice the bound brings both texts exactly to
  // the bound.
  for (int i = 0; i < 2 * kChatUseBound; ++i) worn.Pick(out, true, false);
  ASSERT_EQ(worn.Texts()[0].uses, kChatUseBound);
  ASSERT_EQ(worn.Texts()[1].uses, kChatUseBound);
  for (int i = 0; i < 4; ++i) {
    // No count is below the bound any more, so the random choice has no candidates and the first
    // text is taken.
    worn.Pick(out, true, false);
    EXPECT_EQ(out, "p");
  }
  ChatEntry none(4);
  out = "kept";
  // An entry without texts reports failure and leaves the caller's string as it was.
  EXPECT_FALSE(none.Pick(out, true, false));
  EXPECT_EQ(out, "kept");
}

TEST(EcoList, CodeListsRangesAndGroups) {
  struct Case {
    const char* text;
    std::map<int, std::string> files;  // code -> wave name
  };
  // A code is a hundred for each letter after A plus its two digits, so B10 is 110 and C00 is 200.
  // A reversed range alone gives no codes, but followed by a comma it still gives its first one. A
  // later group replaces an earlier one code by code, as A01 shows. The missing comma in B20 ends
  // the load, so C30 is not read.
  const Case cases[] = {
      {"A00 - A03 , B10 { \"Amar\", 5; }", {{0, "5"}, {1, "5"}, {2, "5"}, {3, "5"}, {110, "5"}}},
      {"B10 - B05 { \"x\", 1; }", {}},
      {"B10 - B05 , C00 { \"x\", 1; }", {{110, "1"}, {200, "1"}}},
      {"F00 { \"x\", 1; }", {}},
      {"A00 - A02 { \"x\", 1; } A01 { \"y\", 2; }", {{0, "1"}, {1, "2"}, {2, "1"}}},
      {"a05 { \"x\", 1; } B20 { \"y\" 3; } C30 { \"z\", 4; }", {{5, "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::RecordingServices services;
    auto list = ECOList::Empty("/talk");
    list->Parse(c.text, "ecosnd.cht");
    std::map<int, std::string> files;
    // All codes are asked, so a wave given to a code outside the list would be noticed too.
    for (int i = 0; i < ECOList::kCodes; ++i) {
      const std::string file = list->PickFile(i);
      if (!file.empty()) files[i] = file;
    }
    std::map<int, std::string> expected;
    for (const auto& [code, name] : c.files) expected[code] = "/talk/ECO/" + name + ".wav";
    EXPECT_EQ(files, expected);
  }
}

// An error ends the load but keeps what was finished: "all" was closed by its ";" and serves all
// 500 codes, while "again" lacks one and is dropped.
TEST(EcoList, ErrorsEndTheLoadAndOneEntryServesManyCodes) {
  test::RecordingServices services;
  auto list = ECOList::Empty("/talk");
  list->Parse("A00 - E99 { \"all\", 1; \"again\", 2 }", "e.cht");
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: ';' ...2\ne.cht"});
  // The codes of a group share one entry, so the list must not free it once per code.
  EXPECT_EQ(list->At(0), list->At(499));  // one entry, freed once (ASan)
  EXPECT_EQ(list->PickFile(250), "/talk/ECO/1.wav");

  auto braces = ECOList::Empty("/talk");
  braces->Parse("A00 { 7 }", "e.cht");
  braces->Parse("A00 , 17 {", "e.cht");
  // A list that ends at a bad token is still good with the codes read before it: the
  // group that follows then meets the "{".
  const std::vector<std::string> boxes = services.CallsStartingWith("ErrorBox");
  // One box comes from the first list, one from "A00 { 7 }" and two from "A00 , 17 {", where the
  // number ends the code list and the open brace then fails as well.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[1], "ErrorBox: } expected\n7\ne.cht");
  EXPECT_EQ(boxes[2], "ErrorBox: Identifier expected in ECOList\n");
  EXPECT_EQ(boxes[3], "ErrorBox: } expected\n{\ne.cht");
}

// C42 is 2 * 100 + 42, and small letters count like capitals, so e99 is 499. The name must have
// exactly three characters; "a-1" shows that a sign does not pass as a digit. Anything else gives
// -1.
TEST(EcoList, CodeFromNameAcceptsOnlyALetterAToEAndTwoDigits) {
  const std::pair<const char*, int> cases[] = {
      {"A00", 0}, {"e99", 499}, {"C42", 242}, {"A0Z", -1}, {"@9z", -1},
      {"F00", -1}, {"A1", -1}, {"A100", -1}, {"", -1}, {"a-1", -1}};
  for (const auto& [name, code] : cases) EXPECT_EQ(ECOList::CodeFromName(name), code) << name;
}

// The numbers after a talk text are joined with "/" as the entry's text, here "12/7", and
// `LookupTalk` turns each of them into the path of a wave file.
TEST(SoundParser, TalkItemsCapacityAndNonIntegerItems) {
  Fixture f;
  SoundParser parser(f.shared, std::string("/talk"));
  // Twenty-five numbers are five more than the item below can hold, so the lookup has to stop at
  // 20.wav.
  std::string many = "EV_TWO { \"long\", 1";
  for (int i = 2; i <= 25; ++i) many += ", " + std::to_string(i);
  parser.Parse("AUTHOR = \"t\"; EV_ONE { \"twelve seven\", 12, 7; } " + many +
                   "; } EV_THREE { \"odd\", 12, abc, 7; }",
               "talk.cht");
  ASSERT_EQ(parser.Entries().size(), 3u);
  EXPECT_EQ(parser.Entries()[0]->Texts()[0].text, "12/7");

  // One item serves all lookups, so each has to start it afresh: the counts go 2, 20, 2, and a
  // failed lookup leaves 0.
  TalkItem item(20, 0);
  ASSERT_TRUE(parser.LookupTalk(1, item));
  ASSERT_EQ(item.Count(), 2);
  EXPECT_EQ(item.At(0), "/talk/Chatter/12.wav");
  EXPECT_EQ(item.At(1), "/talk/Chatter/7.wav");
  ASSERT_TRUE(parser.LookupTalk(2, item));
  EXPECT_EQ(item.Count(), 20);
  EXPECT_EQ(item.At(19), "/talk/Chatter/20.wav");
  ASSERT_TRUE(parser.LookupTalk(3, item));
  // "abc" is no number and is left out, which leaves 12 and 7.
  EXPECT_EQ(item.Count(), 2);
  EXPECT_FALSE(parser.LookupTalk(0, item));
  EXPECT_EQ(item.Count(), 0);
  EXPECT_TRUE(f.Boxes().empty());

  // Talk-script errors end parsing without a box; "Unknown symbol" is still told.
  SoundParser broken(f.shared, std::string("/talk"));
  // The missing comma after "b" ends the parse in EV_TWO, so EV_THREE is not reached and only
  // EV_ONE remains.
  broken.Parse("EV_ONE { \"a\", 1; } EV_TWO { \"b\" 2; } EV_THREE { \"c\", 3; }", "talk.cht");
  EXPECT_EQ(broken.Entries().size(), 1u);
  EXPECT_TRUE(f.Boxes().empty());
  broken.Parse("EV_SEVEN { \"a\", 1; }", "talk.cht");
  EXPECT_EQ(f.Boxes(), std::vector<std::string>{"ErrorBox: Unknown symbol: EV_SEVEN\ntalk.cht"});
}

// An exact name wins over a longer one with the same beginning. Otherwise the name sharing the
// most first letters is taken, if these are more than half of the name asked for.
TEST(SoundParser, NameSoundsByExactOrLongestCommonBeginning) {
  Fixture f;
  test::TempDir dir;
  SoundParser parser(f.shared, dir.Path().string());
  parser.ChooseNameSound("Kalinor");
  EXPECT_EQ(parser.NameSound(), "");  // no file: unchanged
  WriteAll(dir / "namesnd.txt",
           "LAST = 2;\n\"Kalinor\" = \"kalinor.wav\";\n\"Kalin\" = \"kalin.wav\";\n\"Bo\" = \"bo.wav\";\n");
  const std::pair<const char*, const char*> cases[] = {
      {"Kalinor", "names/kalinor.wav"}, {"Kalin", "names/kalin.wav"},
      {"Kalix", "names/kalinor.wav"},   // 4 letters shared, more than 5 / 2
      {"Kaxxxx", ""},                   // 2 of 6: not more than half
      {"Zed", ""}};
  // The parser is reused, so the empty results also show that a name without a match clears the
  // earlier choice. "Kalix" shares four letters with both Kalinor and Kalin, and the first of them
  // in the file is taken.
  for (const auto& [name, sound] : cases) {
    parser.ChooseNameSound(name);
    EXPECT_EQ(parser.NameSound(), sound) << name;
  }
  // Sets a sound that is not empty, so that the check after the unreadable file can tell
  // "unchanged" from "cleared".
  parser.ChooseNameSound("Kalin");
  fs::remove(dir / "namesnd.txt");
  // A directory under the file's name exists but can't be read as text, which is a different case
  // from the missing file at the start.
  fs::create_directory(dir / "namesnd.txt");  // unreadable: the choice stays
  parser.ChooseNameSound("Zed");
  EXPECT_EQ(parser.NameSound(), "names/kalin.wav");
  EXPECT_EQ(ChooseNameSoundFromText("\"Kalin\" = \"kalin.wav\";", "Kalin"), "");  // no header
}

TEST(ChatEvents, TheGeneratedNumbersAreThePositionsOfTheSymbolFile) {
  // Numbers that the coach's remark rules name.
  static_assert(ev::EV_NONE == 0);
  // A number that no longer fits stops the build, before any test can run.
  static_assert(ev::EV_GAME_FEW_GAMES == 33 && ev::EV_GAME_MANY_GAMES == 35);
  static_assert(ev::EV_GAME_USER_RESIGNS_LATE == 39 && ev::EV_GAME_USER_RESIGNS_EARLY == 40);
  static_assert(ev::EV_GAME_ENGINE_MATES == 76 && ev::EV_GAME_USER_SLOW_DEVELOPMENT == 88);
  static_assert(ev::EV_GREET_FIRST_START == 111 && ev::EV_COACH_SWITCHED_OFF == 123);
  static_assert(ev::EV_GREET_MORNING == 127 && ev::EV_GREET_EVENING == 130);
  static_assert(ev::EV_ANAL_MATE == 163 && ev::EV_ANAL_MATE_IN == 164);
  static_assert(ev::EV_PROGRAM_NAME == 223 && ev::EV_WHITE == 224 && ev::EV_BLACK_FORM3 == 227);
  static_assert(ev::EV_PIECE_KING == 228 && ev::EV_THE_PIECE_KNIGHT == 242);
  static_assert(ev::EV_THE_PIECE_FORM3_KNIGHT == 248 && ev::EV_BLACK_PIECE_ROOK == 286);
  static_assert(ev::EV_PIECE_MOVE_PAWN == 305 && ev::kEventCount >= 306);

  test::RecordingServices services;
  const MessageSymbolTable file(std::string(ZH_SOURCE_DIR) + "/data/Chatter/ChatDefs.inc");
  ASSERT_EQ(file.GetStatus(), MessageSymbolTable::kLoaded);
  // An event added to or taken from the symbol file without renewing the header changes this
  // count.
  EXPECT_EQ(static_cast<int32_t>(file.Count()), ev::kEventCount);
  // A shift in the file moves all symbols after it, so a few names spread over the list are enough
  // to show one.
  const std::pair<const char*, int32_t> anchors[] = {
      {"EV_NONE", ev::EV_NONE}, {"EV_GREET_MORNING", ev::EV_GREET_MORNING},
      {"EV_PROGRAM_NAME", ev::EV_PROGRAM_NAME}, {"EV_PIECE_KING", ev::EV_PIECE_KING},
      {"EV_BLACK_PIECE_ROOK", ev::EV_BLACK_PIECE_ROOK}, {"EV_PIECE_MOVE_PAWN", ev::EV_PIECE_MOVE_PAWN}};
  for (const auto& [name, number] : anchors) EXPECT_EQ(file.IndexOf(name), number) << name;
  EXPECT_TRUE(services.calls.empty());
}

// The full analysis writes these events beside its marks: every wording of an event
// says what its mark says ("??" a blunder, a failing alternative no alternative worth
// a look, the first loss no loss "again"), and none what the opposite mark would.
TEST(ChatData, EveryAnalysisRemarkSaysWhatItsMarkSays) {
  test::RecordingServices services;
  ChatSymbolsHolder shared;
  shared.SetSymbols(MessageSymbolTable(std::string(ZH_SOURCE_DIR) + "/data/Chatter/ChatDefs.inc"));
  ChatParser parser(shared);
  // This is the plain source and not the built file, so it goes to `Parse` without descrambling.
  parser.Parse(ReadAll(fs::path(ZH_SOURCE_DIR) / "data/src/chat/English/analysis.cht.txt"), "analysis.cht");
  // A parse error would cut the list short, and the rules below would then be held against too few
  // texts.
  ASSERT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  // Texts are pooled by event number, so the wordings of a second entry for the same event are
  // checked as well.
  std::map<int32_t, std::vector<std::string>> texts;
  for (const auto& entry : parser.Entries())
    for (const ChatText& text : entry->Texts()) texts[entry->Code()].push_back(text.text);

  // These are parts of words, found anywhere in a text: "inaccura" covers both "inaccurate" and
  // "inaccuracy". The search minds capitals.
  const std::vector<std::string> blunder = {"blunder", "grave error", "throws", "oversight", "overlooks"};
  const std::vector<std::string> mild = {"inaccura", "imprecise", "small", "slight", "dubious"};
  const std::vector<std::string> again = {"again", "once more", "one more", "another", "as well"};
  // An empty `noneOf` forbids nothing. `oneOf` must not be empty, since no text could then pass.
  struct Rule {
    int32_t event;
    std::vector<std::string> oneOf;    // each wording holds one of these
    std::vector<std::string> noneOf;   // and none of these
  } rules[] = {
      // A mistake's remark beside "??".
      {137, blunder, mild}, {138, blunder, mild}, {139, blunder, mild},
      {144, blunder, mild}, {145, blunder, mild}, {173, blunder, mild},
      // Beside "?!" and "?".
      {140, {"dubious", "better options"}, {"blunder"}},
      {142, {"mistake", "not the best"}, {"blunder"}},
      // A mistake followed soon by an only move: no praise of the mistake.
      {172, {"only one"}, {"only move for"}},
      // An alternative that loses ("??"), the first time and again.
      {157, {"loses", "costs"}, again}, {158, again, {}},
      // The piece named is the one the alternative takes: taking it costs the mover.
      {159, {"costs", "poisoned"}, again}, {160, again, {"gives up", "is lost"}},
      {161, {"loses a pawn", "a pawn goes"}, again}, {162, again, {}},
      {165, {"does not work", "fails"}, {"interesting", "possible", "alternative"}},
      // An alternative short of the best move, and the words before a weaker one.
      {168, {"short of", "weaker"}, {"better was"}}, {169, {"short of", "weaker"}, {"better was"}},
      {214, {"weaker", "less good"}, {"no big change", "balance"}},
      // The better line, where the game stays level: the move played lost, not the line.
      {152, {"balance", "level"}, {"missed"}}, {153, {"balance", "level"}, {"missed"}},
      {154, {"balance", "level"}, {"missed"}},
      // A piece's route, not an answer.
      {209, {"manoeuvre", "route"}, {"answer"}},
      // Said before the move that makes the passed pawn: one that is still to come.
      {186, {"coming", "will", "about to"}, {"is now passed", "the passed pawn", "the new passed pawn"}},
      {187, {"coming", "will", "about to"}, {"is now passed", "the passed pawn", "the new passed pawn"}},
  };
  auto has = [](const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.event);
    // The index operator makes an empty list for an event without texts, and the loop over it
    // would pass without checking anything.
    ASSERT_FALSE(texts[rule.event].empty());
    for (const std::string& text : texts[rule.event]) {
      EXPECT_TRUE(std::any_of(rule.oneOf.begin(), rule.oneOf.end(), [&](const std::string& w) { return has(text, w); }))
          << text;
      for (const std::string& word : rule.noneOf) EXPECT_FALSE(has(text, word)) << text;
    }
  }
}

TEST(ChatData, TheBuiltTalkAndOpeningScriptsCoverEveryEventAndCode) {
  test::RecordingServices services;
  const std::string data = ZH_DATA_DIR;
  ChatSymbolsHolder shared;
  // This constructor loads at once. As the only parser of the holder it also builds the symbol
  // table, which the next line confirms.
  SoundParser talk(shared, data + "/Chatter/ChatDefs.inc", data + "/talk.cht");
  ASSERT_NE(shared.Symbols(), nullptr);
  TalkItem item(20, 0);
  for (int32_t event : kTalkEvents) {
    SCOPED_TRACE(event);
    ASSERT_TRUE(talk.LookupTalk(event, item));
    ASSERT_GT(item.Count(), 0);
    // The scripts are checked in each build, but the wave files they name only where the build has
    // the spoken notation.
    if (ZH_HAVE_SPOKEN_NOTATION) {
      for (int i = 0; i < item.Count(); ++i) EXPECT_TRUE(fs::is_regular_file(item.At(i))) << item.At(i);
    }
  }
  ECOList openings(data + "/ecosnd.cht");
  // Goes through all 500 codes, A00 to E99, so a gap in the script's ranges fails with its number.
  for (int code = 0; code < ECOList::kCodes; ++code) {
    const std::string file = openings.PickFile(code);
    ASSERT_FALSE(file.empty()) << code;
    if (ZH_HAVE_SPOKEN_NOTATION) {
      EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
  }
  talk.ChooseNameSound("Sophie");
  EXPECT_EQ(talk.NameSound(), "names/sophie.wav");
  if (ZH_HAVE_SPOKEN_NOTATION) {
    // The chosen name sound is relative to the data folder, unlike the talk and opening paths
    // above, which are used as they are.
    EXPECT_TRUE(fs::is_regular_file(fs::path(data) / talk.NameSound()));
  }
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
}

}  // namespace
}  // namespace zh
