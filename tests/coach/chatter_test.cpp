/*
 * Checks how the coach turns chess events into remark text and spoken wav files, from macro
 * expansion up to the adapter and host that hand those remarks to the analysis. The fixture builds
 * chatters on either the shipped scripts or numbered ones, whose texts and wav names carry the
 * event code, so a result shows which event was picked. Settings, wall time and reported error
 * boxes live in the fixture, and a chatter built there reads them while the test runs, so a test
 * can change the hour or a setting between two calls. Tests that speak need a sound manager passed
 * in; the others run with none.
 */
#include "coach/chatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "analysis/analysis_remarks.h"
#include "shell/message_reader.h"
#include "coach/chat_events.h"
#include "coach/chatter_host.h"
#include "coach/chatter_remarks.h"
#include "coach/recording_audio_sink.h"
#include "coach/sound_manager.h"
#include "coach/talk_item.h"
#include "core/temp_dir.h"
#include "database/eco_text.h"
#include "support/recording_services.h"
#include "coach/numbered_scripts.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using test::NumberedScripts;
using test::WriteScrambled;

class FixedSettings final : public ChatterSettings {
 public:
  std::string christName = "Ann", surName = "Vos", town = "Gent", talkFolder;
  bool male = true;
  std::string ChristName() const override { return christName; }
  std::string SurName() const override { return surName; }
  std::string Town() const override { return town; }
  bool Male() const override { return male; }
  std::string TalkFolder() const override { return talkFolder; }
};

// The random source always gives the same number, so that two coaches choose alike.
class SameRandom final : public RandomService {
 public:
  uint32_t Next() override { return 0; }
};

struct ChatterTest : ::testing::Test {
  test::RecordingServices services;
  FixedSettings settings;
  // Picks the error boxes out of the recorded calls. The record grows over a whole test, so an
  // empty result covers everything done so far, and a count that stays at 1 means nothing was
  // reported since.
  std::vector<std::string> Boxes() const { return services.CallsStartingWith("ErrorBox"); }

  // The wall time of today at hh:mm, local time.
  void SetTime(int hour, int minute) {
    // The day is fixed and just the hour and minute vary. The year field counts from 1900 and the
    // month field from 0.
    std::tm local{};
    local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 12, local.tm_hour = hour,
    local.tm_min = minute;
    // With -1 mktime works out itself whether summer time applies. A fixed 0 or 1 could shift the
    // hour on machines in some time zones and move a test across a greeting boundary.
    local.tm_isdst = -1;
    services.wallTime = std::mktime(&local);
  }
  // Builds a chatter on the real data folder without sound. The talk folder is set in the shared
  // settings before construction, so a later call to either builder changes it for chatters that
  // already exist too.
  std::unique_ptr<Chatter> Shipped(const std::string& language = "English") {
    settings.talkFolder = ZH_DATA_DIR;
    return std::make_unique<Chatter>(
        ChatterFolders{std::string(ZH_DATA_DIR) + "/Chatter", language}, settings, nullptr);
  }
  std::unique_ptr<Chatter> Numbered(const NumberedScripts& scripts, SoundManager* sound = nullptr) {
    settings.talkFolder = scripts.talk.string();
    return std::make_unique<Chatter>(ChatterFolders{scripts.chat.string(), "English"}, settings,
                                     sound);
  }
};

// Takes the expected word from the script itself, so the tests keep holding when the wording is
// edited. An absent code gives "missing", which shows up as a plain mismatch instead of a null
// dereference.
std::string WordOf(Chatter& chatter, int32_t code) {
  const ChatEntry* entry = chatter.Parser(ChatScript::General).Find(code);
  return entry ? entry->Texts()[0].text : "missing";
}

// Squares are numbered file by file, upwards within the file: b5 is 1 * 8 + 4 = 12 and c6 is 2 * 8
// + 5 = 21.
Move SomeMove() {
  Move move;
  move.from = 12;  // b5
  move.to = 21;    // c6
  return move;
}

TEST_F(ChatterTest, MacrosExpandFromTheShippedWords) {
  auto chatter = Shipped();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  // The hour has to be set before the first case, since _Greet follows the wall time; 9:30 falls
  // in the morning range.
  SetTime(9, 30);
  ChatContext none;
  ChatContext knight;
  knight.piece = 11;  // a black knight
  knight.square = 12;
  ChatContext rook;
  rook.piece = 13;
  ChatContext offSide;
  offSide.side = 5;
  struct Case {
    const char* text;
    // A reference, so the contexts above must outlive the table.
    const ChatContext& context;
    std::string expected;
  };
  // A closed form such as [A] is used up and picks another word: the same knight gives 248 with it
  // and 242 without. An unset piece gives "?0" and side 5, which is out of range, gives "?", so a
  // macro that cannot be filled leaves a visible mark. Spaces before punctuation and around
  // apostrophes and hyphens are closed up.
  const Case cases[] = {
      {"_Greet _ChristName !", none, WordOf(*chatter, ev::EV_GREET_MORNING) + " Ann!"},
      {"_Sq", knight, "b5"},
      {"_ThePiece [A]", knight, WordOf(*chatter, 248)},
      {"_ThePiece", knight, WordOf(*chatter, 242)},
      {"_TheColorPiece", rook, WordOf(*chatter, 286)},
      {"_Piece", none, "?0"},
      {"_Side", offSide, "?"},
      // An open bracket names the form and stays as text.
      {"_Side [A", none, WordOf(*chatter, 225) + " [ A"},
      {"don ' t", none, "don't"},
      {"well - known", none, "well-known"},
      {"_Zelko [A] says hi", none, WordOf(*chatter, 223) + " says hi"},
      {"Oh , _SurName .", none, "Oh, Vos."},
  };
  for (const Case& c : cases) EXPECT_EQ(chatter->Expand(c.text, c.context), c.expected) << c.text;

  // The greeting follows the hour; an empty setting expands to nothing.
  const std::pair<int, int32_t> hours[] = {{0, 128},  {1, 127},  {10, 127}, {11, 128}, {14, 128},
                                           {15, 129}, {17, 129}, {18, 130}, {23, 130}};
  // The hours sit on the edges of each range: 1 to 10 give 127, 11 to 14 give 128, 15 to 17 give
  // 129, and 18 to 23 give 130. Midnight shares 128 with noon, so hour 0 must not fall into the
  // range beside it.
  for (auto [hour, event] : hours) {
    SetTime(hour, 5);
    EXPECT_EQ(chatter->Expand("_Greet", none), WordOf(*chatter, event)) << hour;
  }
  // Cleared after the chatter was built, so this also shows that the town is read at expansion.
  // The space left by the empty word disappears before the full stop: "in _Town ." becomes "in .".
  settings.town.clear();
  EXPECT_EQ(chatter->Expand("in _Town .", none), "in .");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChatterTest, RemarksAreCapitalisedAsTheirEventsSay) {
  // The literals are split after the hex bytes because a hex escape takes in as many hex digits as
  // follow: the c of "clat" would otherwise become part of \xA9. The bytes are UTF-8, where C3 A9
  // is the small accented e and C3 89 its capital, so capitalising has to change the second byte
  // of the pair.
  NumberedScripts scripts({{ev::EV_TUTOR_LOOK_AT_SQUARE, "_Sq is the square"},
                           {ev::EV_GAME_SIDE_IN_CHECK,
                            "\xC3\xA9"
                            "clat for _Side"},
                           {ev::EV_ANAL_MISTAKE, "a mistake"},
                           {ev::EV_ANAL_COMMENT_222,
                            "\xC3\xA9"
                            "norme erreur"},
                           {ev::EV_TUTOR_LOOK_AT_THE_BOARD,
                            "\xC2\xBF"
                            "look"},
                           {ev::EV_ANAL_MUCH_BETTER_LINE, "_Notation is a real threat"}});
  auto chatter = Numbered(scripts);
  chatter->SayCoachEvent12or11(12);
  EXPECT_EQ(chatter->GetText(), "b5 is the square");
  // Side 1 takes its word from entry 226, which the numbered script spells "event 226". The small
  // e inside the remark stays, as capitalising touches the opening letter alone.
  chatter->SayGameEvent46(1);
  EXPECT_EQ(chatter->GetText(),
            "\xC3\x89"
            "clat for event 226");
  // This event is not one of the capitalised ones, so the text keeps its small a.
  chatter->SayAnalysisEvent142();
  EXPECT_EQ(chatter->GetText(), "a mistake");
  EXPECT_EQ(chatter->SayAnalysisEvent222(),
            "\xC3\x89"
            "norme erreur");
  // An inverted question mark is no letter: nothing after it is touched.
  chatter->SayCoachEvent12or11(255);
  // The script has no space after the mark; expansion puts one there.
  EXPECT_EQ(chatter->GetText(), "\xC2\xBF look");
  // Quotes are put around the text already held, without composing the remark again.
  chatter->QuoteText();
  EXPECT_EQ(chatter->GetText(), "\"\xC2\xBF look\"");
  // A capitalised remark that opens with a pawn move or a square keeps its small
  // letter; one that opens with a piece move or a word is capitalised as before.
  const std::pair<const char*, const char*> threats[] = {
      {"e4xf3", "e4xf3"}, {"exf3", "exf3"}, {"e2-e4", "e2-e4"}, {"e4", "e4"}, {"Nf3-g5", "Nf3-g5"},
      {"exchanging", "Exchanging"}, {"a piece", "A piece"}};
  // "exchanging" begins with "ex" followed by a file letter, much like "exf3", so the first
  // letters alone cannot tell a word from a pawn move; the rank digit is what sets them apart.
  for (const auto& [notation, opening] : threats)
    EXPECT_EQ(chatter->SayEvent198(0, notation), std::string(opening) + " is a real threat");
}

TEST_F(ChatterTest, EventBoundariesPickTheirCodes) {
  NumberedScripts scripts;
  auto chatter = Numbered(scripts);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  // Gives the event code of the first prepared wav, read from its file name, or "none". The count
  // is tested first, so At(0) is not reached on an empty talk.
  auto talked = [&] {
    const TalkItem& item = chatter->PreparedTalk();
    return item.Count() ? fs::path(item.At(0)).stem().string() : std::string("none");
  };
  struct Case {
    std::function<void()> say;
    std::string text, talk;
  };
  // Values lie on both sides of a threshold: 6 games give 33, 7 and 19 give 34, 20 gives 35. Text
  // and talk are chosen separately, which 20001 shows with text 73 but wav 76. Square 255 means no
  // square and turns event 6 into event 5. A lower-case "event" comes from a remark that is not
  // capitalised.
  const Case cases[] = {
      {[&] { chatter->SayGameCount(6); }, "Event 33", "33"},
      {[&] { chatter->SayGameCount(7); }, "Event 34", "34"},
      {[&] { chatter->SayGameCount(19); }, "Event 34", "34"},
      {[&] { chatter->SayGameCount(20); }, "Event 35", "35"},
      {[&] { chatter->SayEngineBetter(250); }, "Event 72", "72"},
      {[&] { chatter->SayEngineBetter(251); }, "Event 73", "73"},
      {[&] { chatter->SayEngineBetter(20001); }, "Event 73", "76"},
      {[&] { chatter->SayResignation(50, 0); }, "Event 40", "40"},
      {[&] { chatter->SayResignation(51, 0); }, "Event 39", "39"},
      {[&] { chatter->SayMateIn(3); }, "event 164 in 3", "none"},
      {[&] { chatter->SayMateIn(5); }, "event 163", "none"},
      {[&] { chatter->SayEvent5or6(3, 255); }, "Event 5", "none"},
      {[&] { chatter->SayEvent5or6(3, 12); }, "Event 6", "none"},
      {[&] { chatter->SayLongMoveBack(6, true); }, "Event 65", "65"},
      {[&] { chatter->SayLongMoveForward(5, false); }, "Event 52", "52"},
      {[&] { chatter->SayQueenNearKing(2, true); }, "Event 97", "97"},
      {[&] { chatter->SayUserBetter(101); }, "Event 56", "56"},
      {[&] { chatter->SaySwing(251); }, "Event 70", "70"},
      {[&] { chatter->SayEvent160or159(0, 3, 1); }, "event 160", "none"},
      {[&] { chatter->SayAnalysisEvent212or213(0, false); }, "Event 213", "none"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each case has to start with no prepared talk. Otherwise the wav of the case before, such as
    // 39 ahead of SayMateIn(3), could pass for its own.
    chatter->ResetTalk();
    chatter->SpeakText(0);  // empties the prepared talk
    cases[i].say();
    EXPECT_EQ(chatter->GetText(), cases[i].text) << i;
    EXPECT_EQ(talked(), cases[i].talk) << i;
  }
  // Talk-only events leave the text alone.
  chatter->ClearText();
  // The last case left "Event 213" behind, so the text is cleared first; an empty text then proves
  // that this call wrote none. False selects 74.
  chatter->TalkGameEvent75or74(false);
  EXPECT_EQ(chatter->GetText(), "");
  EXPECT_EQ(talked(), "74");
}

TEST_F(ChatterTest, TheOpeningIsSpokenFromItsFifthReportOn) {
  NumberedScripts scripts;
  auto chatter = Numbered(scripts);
  const int b20 = MakeEco(120, 0), c42 = MakeEco(242, 5);
  std::vector<bool> said;
  // The first four reports of B20 are silent, while the fifth and sixth speak. The single C42
  // breaks the run, so the five B20 after it count from one again and just the last of them
  // speaks. MakeEco is given the opening's place in the list, 100 to a letter: B20 is 100 + 20 and
  // C42 is 200 + 42.
  for (int eco : {b20, b20, b20, b20, b20, b20, c42, b20, b20, b20, b20, b20})
    said.push_back(chatter->TalkOpening(eco));
  EXPECT_EQ(said, (std::vector<bool>{false, false, false, false, true, true, false, false, false,
                                     false, false, true}));
  // The last report returned true, so its wav is still waiting in the prepared talk.
  EXPECT_EQ(fs::path(chatter->PreparedTalk().At(0)).filename(), "7.wav");
  // A new game starts the count again.
  chatter->SayGameCount(1);
  EXPECT_FALSE(chatter->TalkOpening(b20));
  // Values that name no opening: none, below A00, past E99.
  for (int eco : {0, 1, 127, 64128, 65535, -128}) EXPECT_FALSE(chatter->TalkOpening(eco)) << eco;
}

TEST_F(ChatterTest, SpokenRemarksReachTheSoundManagerWithTheirFlags) {
  NumberedScripts scripts;
  // The test compares nothing but the names of the files started, so four bytes of content are
  // enough.
  for (int n : {0, 36}) test::WriteAll(scripts.talk / "Chatter" / (std::to_string(n) + ".wav"), "RIFF");
  // Order matters: the manager refers to the sink and the chatter to the manager, and locals are
  // destroyed in reverse, so each outlives its user.
  test::RecordingAudioSink sink;
  SoundManager manager(sink);
  auto chatter = Numbered(scripts, &manager);
  chatter->SayGameEvent36();
  chatter->SpeakText(kTalkInterrupt | kTalkOpenQueue);
  ASSERT_EQ(sink.started.size(), 1u);
  EXPECT_EQ(fs::path(sink.started[0]).filename(), "36.wav");
  EXPECT_EQ(manager.Queue()->Flags(), kTalkInterrupt | kTalkOpenQueue);
  // Speaking hands the talk over and empties it, so a second SpeakText would not repeat the
  // remark.
  EXPECT_EQ(chatter->PreparedTalk().Count(), 0);

  chatter->ResetTalk();
  // ResetTalk leaves wav 0 as the talk to speak. The sink's list keeps growing, which is why this
  // start is found at index 1.
  chatter->SpeakText(3);
  ASSERT_EQ(sink.started.size(), 2u);
  EXPECT_EQ(fs::path(sink.started[1]).filename(), "0.wav");
  EXPECT_TRUE(Boxes().empty());

  // Without a talk script nothing is prepared, queued or reported.
  NumberedScripts silent({}, true, false);
  auto quiet = Numbered(silent, &manager);
  // The second chatter shares the manager and thus the sink, whose calls pile up. An unchanged
  // total shows that it sent nothing, while its text still works.
  const size_t calls = sink.calls.size();
  quiet->SayGameEvent36();
  quiet->ResetTalk();
  quiet->SpeakText(3);
  EXPECT_EQ(sink.calls.size(), calls);
  EXPECT_EQ(quiet->GetText(), "Event 36");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChatterTest, WithoutTheCoachScriptEveryRemarkIsNoText) {
  NumberedScripts scripts({}, false);
  auto chatter = Numbered(scripts);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Fatal: "), std::string::npos);
  EXPECT_NE(Boxes()[0].find("coach.cht not found"), std::string::npos);
  // One missing script silences all four: remarks from the general, game and analysis scripts come
  // back as NOTEXT with their code too. The box count at the end is still 1, so these lookups
  // report nothing themselves.
  for (ChatScript script :
       {ChatScript::Coach, ChatScript::General, ChatScript::Game, ChatScript::Analysis})
    for (int32_t code = 0; code < ev::kEventCount; ++code)
      EXPECT_EQ(chatter->Say(code, script, true), "NOTEXT: " + std::to_string(code));
  chatter->SayGameEvent36();
  chatter->SpeakText(3);  // the talk script was not read either: nothing to speak
  EXPECT_EQ(chatter->PreparedTalk().Count(), 0);
  EXPECT_EQ(chatter->GetCoachAuthor(), "");
  EXPECT_EQ(Boxes().size(), 1u);
}

// Every event a method composes has shipped alternatives, every alternative expands
// on the context its callers give without a macro failing, and every language builds.
TEST_F(ChatterTest, TheShippedScriptsAnswerEveryEvent) {
  for (const char* language :
       {"English", "Deutsch", "Francais", "Espanol", "Italiano", "Nederlnd", "Slovenia"}) {
    // Building is the whole check, so the chatter is dropped at once. Boxes pile up over the loop,
    // so the first language named in a failure is the one to look at.
    Shipped(language);
    EXPECT_TRUE(Boxes().empty()) << language;
  }
  auto chatter = Shipped();
  SetTime(20, 0);
  // One context for each side, holding a value for each field that the masks below can pass on.
  ChatContext full[2];
  for (int side : {0, 1}) {
    full[side].piece = side ? 11 : 5;
    full[side].square = 12;
    full[side].side = side;
    full[side].threat = SomeMove();
    full[side].file = 3;
    full[side].notation = "Nf3";
  }
  // A failed macro leaves a question mark, but a remark may contain its own. Counting them before
  // and after expansion tells the two apart.
  auto count = [](const std::string& text) { return std::count(text.begin(), text.end(), '?'); };
  for (const ChatEventRow& row : ChatEventRows()) {
    if (row.saying == kTalkOnly) continue;
    for (int32_t code = row.first; code <= row.last; ++code) {
      const ChatEntry* entry = chatter->Parser(row.script).Find(code);
      ASSERT_NE(entry, nullptr) << code;
      EXPECT_GE(entry->Texts().size(), 2u) << code;
      for (const ChatText& alternative : entry->Texts())
        for (const ChatContext& context : full) {
          // Starts empty and receives just the fields its row declares. An alternative using a
          // macro that the row does not provide for then expands to a question mark and fails,
          // even though the full context has the value.
          ChatContext given;
          if (row.fields & kFieldPiece) given.piece = context.piece;
          if (row.fields & kFieldSquare) given.square = context.square;
          if (row.fields & kFieldSide) given.side = context.side;
          if (row.fields & kFieldMove) given.threat = context.threat;
          if (row.fields & kFieldFile) given.file = context.file;
          if (row.fields & kFieldNotation) given.notation = context.notation;
          // Events 5 and 12 are the ones raised without a square.
          if (code == 5 || code == 12) given.square = 255;
          const std::string text = chatter->Expand(alternative.text, given);
          EXPECT_EQ(text.find("NOTEXT"), std::string::npos) << code << ": " << text;
          EXPECT_EQ(count(text), count(alternative.text)) << code << ": " << text;
          EXPECT_FALSE(text.empty()) << code;
        }
    }
  }
  // These are the words the macros insert. A single text for each keeps an expansion predictable,
  // and WordOf relies on it by taking the first. The codes strictly between the last address event
  // and the program name are skipped.
  for (int32_t code = kFirstMacroEvent; code <= kLastPieceWordEvent; ++code) {
    if (code > kLastAddressEvent && code < kProgramNameEvent) continue;
    const ChatEntry* entry = chatter->Parser(ChatScript::General).Find(code);
    ASSERT_NE(entry, nullptr) << code;
    EXPECT_EQ(entry->Texts().size(), 1u) << code;
  }
  EXPECT_EQ(chatter->GetCoachAuthor(), "ZelkoHome");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChatterTest, TheAnalysisRemarksSayWhatTheEventMethodsSay) {
  SameRandom random;
  // Installed before either chatter is built and declared after the random source, which it points
  // to and which must therefore live longer.
  ScopedServices installed(Services{.random = &random});
  auto direct = Shipped();
  auto viaRemarks = Shipped();
  ChatterRemarks remarks(*viaRemarks);
  RemarkContext context;
  context.piece = 11;
  context.square = 12;
  context.side = 1;
  context.threat = SomeMove();
  context.file = 3;
  context.notation = "Nf3";
  auto said = [&](RemarkScript script, int event) {
    remarks.Say(script, event, context);
    return remarks.GetText();
  };
  // Both chatters go through the same events in the same order, so they must still agree in later
  // rounds, when an event has been said before. The two sides of a comparison may run in either
  // order, which is harmless: they are separate chatters and the shared random source is constant.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(said(RemarkScript::Analysis, 143), direct->SayEvent143(1));
    remarks.SayMateIn(3);
    direct->SayMateIn(3);
    EXPECT_EQ(remarks.GetText(), direct->GetText());
    remarks.SayMateIn(6);
    direct->SayMateIn(6);
    EXPECT_EQ(remarks.GetText(), direct->GetText());
    EXPECT_EQ(said(RemarkScript::Analysis, 196), direct->SayEvent196(1, "Nf3"));
    EXPECT_EQ(said(RemarkScript::Analysis, 197), direct->SayEvent197(1, "Nf3"));
    EXPECT_EQ(said(RemarkScript::Analysis, 198), direct->SayEvent198(1, "Nf3"));
    // Here and in the next two the remark is made first and read back through GetText, where the
    // neighbouring methods hand back their text directly.
    direct->SayAnalysisEvent199(1, "Nf3");
    EXPECT_EQ(said(RemarkScript::Analysis, 199), direct->GetText());
    direct->SayAnalysisEvent200(1);
    EXPECT_EQ(said(RemarkScript::Analysis, 200), direct->GetText());
    direct->SayAnalysisEvent201(1);
    EXPECT_EQ(said(RemarkScript::Analysis, 201), direct->GetText());
    EXPECT_EQ(said(RemarkScript::Analysis, 202), direct->SayEvent202(11, 12));
    EXPECT_EQ(said(RemarkScript::Analysis, 203), direct->SayEvent203(11, 12));
    EXPECT_EQ(said(RemarkScript::Analysis, 204), direct->SayEvent204(11, 12));
    EXPECT_EQ(said(RemarkScript::Analysis, 205), direct->SayAnalysisEvent205());
    EXPECT_EQ(said(RemarkScript::Analysis, 206), direct->SayAnalysisEvent206(1));
    EXPECT_EQ(said(RemarkScript::Analysis, 207), direct->SayAnalysisEvent207(1, 12));
    EXPECT_EQ(said(RemarkScript::Analysis, 208), direct->SayAnalysisEvent208(1));
    EXPECT_EQ(said(RemarkScript::Analysis, 209), direct->SayEvent209(1, "Nf3"));
    EXPECT_EQ(said(RemarkScript::Analysis, 210), direct->SayAnalysisEvent210(11, 1));
    EXPECT_EQ(said(RemarkScript::Analysis, 211), direct->SayAnalysisEvent211(11, 12, 1));
    // The flag selects the event: true gives 212 and false gives 213.
    EXPECT_EQ(said(RemarkScript::Analysis, 212), direct->SayAnalysisEvent212or213(1, true));
    EXPECT_EQ(said(RemarkScript::Analysis, 213), direct->SayAnalysisEvent212or213(1, false));
    EXPECT_EQ(said(RemarkScript::Analysis, 214), direct->SayAnalysisEvent214());
    EXPECT_EQ(said(RemarkScript::Analysis, 215), direct->SayAnalysisEvent215(11));
    EXPECT_EQ(said(RemarkScript::Analysis, 216), direct->SayAnalysisEvent216(11));
    EXPECT_EQ(said(RemarkScript::Analysis, 217), direct->SayAnalysisEvent217());
    EXPECT_EQ(said(RemarkScript::Analysis, 218), direct->SayAnalysisEvent218());
    EXPECT_EQ(said(RemarkScript::Analysis, 219), direct->SayAnalysisEvent219());
    EXPECT_EQ(said(RemarkScript::Analysis, 220), direct->SayAnalysisEvent220());
    EXPECT_EQ(said(RemarkScript::Analysis, 221), direct->SayAnalysisEvent221());
    EXPECT_EQ(said(RemarkScript::Analysis, 222), direct->SayAnalysisEvent222());
  }
  // Events 5 and 12 are absent because they are raised without a square, while the shared context
  // has square 12; with it the same methods give 6 and 11. The arguments repeat the values in that
  // context, or the texts would differ.
  const std::pair<int, std::function<void()>> coach[] = {
      {1, [&] { direct->SayEvent1(11, 1); }},
      {2, [&] { direct->SayCoachEvent2(11, 12); }},
      {3, [&] { direct->SayEvent3(SomeMove()); }},
      {4, [&] { direct->SayCoachEvent4(12); }},
      {6, [&] { direct->SayEvent5or6(11, 12); }},
      {7, [&] { direct->SayCoachEvent7(11); }},
      {8, [&] { direct->SayCoachEvent8(12); }},
      {9, [&] { direct->SayCoachEvent9(); }},
      {10, [&] { direct->SayCoachEvent10(); }},
      {11, [&] { direct->SayCoachEvent12or11(12); }},
      {13, [&] { direct->SayCoachEvent13(); }},
      {14, [&] { direct->SayCoachEvent14(11); }},
      {15, [&] { direct->SayCoachEvent15(11); }},
      {16, [&] { direct->SayCoachEvent16(12); }},
      {17, [&] { direct->SayCoachEvent17(11); }},
      {18, [&] { direct->SayCoachEvent18(11, 12); }},
      {19, [&] { direct->SayEvent19(SomeMove(), 1); }},
      {20, [&] { direct->SayEvent20(SomeMove(), 1); }},
      {21, [&] { direct->SayEvent21(SomeMove()); }},
      {22, [&] { direct->SayEvent22(SomeMove()); }},
      {23, [&] { direct->SayEvent23(SomeMove()); }},
      {24, [&] { direct->SayEvent24(SomeMove(), 1); }},
      {25, [&] { direct->SayEvent25(SomeMove(), 1); }},
      {26, [&] { direct->SayCoachEvent26(11); }},
      {27, [&] { direct->SayCoachEvent27(11); }},
      {28, [&] { direct->SayCoachEvent28(11, 12); }},
      {29, [&] { direct->SayCoachEvent29(12); }},
      {30, [&] { direct->SayCoachEvent30(1); }},
      {31, [&] { direct->SayCoachEvent31(11, 12); }},
  };
  for (const auto& [event, say] : coach) {
    say();
    EXPECT_EQ(said(RemarkScript::Coach, event), direct->GetText()) << event;
  }
  direct->SayGameEvent46(1);
  EXPECT_EQ(said(RemarkScript::Game, 46), direct->GetText());
  remarks.ClearText();
  EXPECT_EQ(remarks.GetText(), "");
}

TEST_F(ChatterTest, TheHostInstallsTheCoachAsTheAnalysisRemarks) {
  FixedSettings host;
  host.talkFolder = ZH_DATA_DIR;
  ChatterHost chatter(host);
  // Casting a pointer yields null for another type, where casting a reference would throw. Before
  // the first Rebuild the silent remarks are in place.
  EXPECT_EQ(dynamic_cast<NullAnalysisRemarks*>(&InstalledAnalysisRemarks()) != nullptr, true);
  chatter.Rebuild(std::string(ZH_DATA_DIR) + "/Deutsch");
  ASSERT_NE(chatter.Get(), nullptr);
  // Goes through the installed remarks rather than the host's own chatter, which proves the
  // installation. The number is looked for without the words around it, so the check holds in
  // German and English alike.
  InstalledAnalysisRemarks().SayMateIn(2);
  EXPECT_NE(InstalledAnalysisRemarks().GetText().find(" in 2"), std::string::npos);
  // The accessor is called anew after each change, since a reference kept from before could point
  // to remarks that have been replaced.
  chatter.Rebuild(std::string(ZH_DATA_DIR) + "/English");
  InstalledAnalysisRemarks().SayMateIn(2);
  EXPECT_NE(InstalledAnalysisRemarks().GetText().find(" in 2"), std::string::npos);
  // Deleting must also put the silent remarks back, or the analysis would go on calling a coach
  // that is gone.
  chatter.Delete();
  EXPECT_EQ(chatter.Get(), nullptr);
  EXPECT_NE(dynamic_cast<NullAnalysisRemarks*>(&InstalledAnalysisRemarks()), nullptr);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace zh
