// The talking coach: composes a remark for a numbered event from the chat scripts of
// the current language, expands its macros (greeting, the user's name, squares, sides,
// pieces, moves) and prepares its spoken form for the sound manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "coach/chat_event_table.h"
#include "coach/chat_scripts.h"
#include "core/rules/move.h"

namespace zh {

class ECOList;
class SoundManager;
class SymbolScanner;
class TalkItem;

// What a remark may name: the fields its macros expand.
struct ChatContext {
  int piece = 0;     // piece code as on the board (1 king .. 6 pawn, +8 black), 0 none
  int square = 255;  // file * 8 + rank, 255 none
  int32_t side = 0;  // 0 white, 1 black
  Move threat{};
  Move move{};
  int16_t file = 0;  // 0 (a) .. 7 (h)
  std::string notation;
};

// The settings the coach reads; the program's view reads them from its settings.
class ChatterSettings {
 public:
  virtual ~ChatterSettings() = default;
  virtual std::string ChristName() const = 0;
  virtual std::string SurName() const = 0;
  virtual std::string Town() const = 0;
  virtual bool Male() const = 0;
  // The folder of the talk file ("talk.cht", "ecosnd.cht"); empty when none is set.
  virtual std::string TalkFolder() const = 0;
};

// Where the coach's scripts live.
struct ChatterFolders {
  std::string chatFolder;  // holds "ChatDefs.inc" and one folder per language
  std::string language;    // the language's folder name, "English" by default
};

class Chatter {
 public:
  // Capacity of the remark's talk item.
  static constexpr int16_t kTalkCapacity = 20;

  // Loads the four remark scripts (coach first, so that its load makes the event
  // symbols), then the talk script and the spoken opening names when the talk folder
  // holds them. A missing remark script is reported and says "NOTEXT: n" from then on.
  Chatter(const ChatterFolders& folders, const ChatterSettings& settings, SoundManager* sound);
  ~Chatter();
  Chatter(const Chatter&) = delete;
  Chatter& operator=(const Chatter&) = delete;

  // The sound manager that spoken remarks go to; none keeps them silent.
  void SetSoundManager(SoundManager* sound) { sound_ = sound; }

  // ---- the composed remark ----
  void ClearText() { text_.clear(); }
  std::string GetText() const { return text_; }
  void QuoteText() { text_ = "\"" + text_ + "\""; }
  // Hands the prepared talk to the sound manager with `flags` and empties it. An empty
  // talk (nothing prepared, or no talk script) queues nothing.
  void SpeakText(uint16_t flags);
  // Prepares the talk of event `code` when there is a talk script.
  void Talk(int32_t code);
  // Empties the prepared talk and prepares that of event 0 (the talk file's sample).
  void ResetTalk();

  // ---- composition ----
  std::string SayWithContext(int32_t code, ChatScript script, const ChatContext& context,
                             bool capitalise);
  std::string Say(int32_t code, ChatScript script, bool capitalise);
  // Prepares the talk of a game event and composes it, capitalised.
  void SayGameEvent(int32_t code);
  // The family's core: composes event `code` as its row in the event table says
  // (script, capitalisation, talk), with the context fields of that row.
  std::string SayEvent(int32_t code, const ChatContext& context);
  // Expands the macros of `text` with `context` (the expansion alone, as composing does).
  std::string Expand(const std::string& text, const ChatContext& context);

  // ---- settings and scripts ----
  void SetUserName(std::string_view name);
  std::string GetCoachAuthor() const;
  bool SetTimeBasedChoice(bool on);
  ChatParser& Parser(ChatScript script);
  SoundParser* TalkScript() { return talk_.get(); }
  const TalkItem& PreparedTalk() const { return *talkItem_; }
  int16_t EcoRepeats() const { return ecoRepeats_; }

  // ---- the events ----
  // Coach events (the tutor and the hints).
  void SayEvent1(int piece, int32_t side);
  void SayCoachEvent2(int piece, int square);
  void SayEvent3(const Move& move);
  void SayCoachEvent4(int square);
  void SayEvent5or6(int piece, int square);
  void SayCoachEvent7(int piece);
  void SayCoachEvent8(int square);
  void SayCoachEvent9();
  void SayCoachEvent10();
  void SayCoachEvent12or11(int square);
  void SayCoachEvent13();
  void SayCoachEvent14(int piece);
  void SayCoachEvent15(int piece);
  void SayCoachEvent16(int square);
  void SayCoachEvent17(int piece);
  void SayCoachEvent18(int piece, int square);
  void SayEvent19(const Move& move, int32_t side);
  void SayEvent20(const Move& move, int32_t side);
  void SayEvent21(const Move& move);
  void SayEvent22(const Move& move);
  void SayEvent23(const Move& move);
  void SayEvent24(const Move& move, int32_t side);
  void SayEvent25(const Move& move, int32_t side);
  void SayCoachEvent26(int piece);
  void SayCoachEvent27(int piece);
  void SayCoachEvent28(int piece, int square);
  void SayCoachEvent29(int square);
  void SayCoachEvent30(int32_t side);
  void SayCoachEvent31(int piece, int square);

  // Game events (the live commentator, the game window).
  void SayGameEvent32();
  void SayGameCount(int n);
  void SayGameEvent36();
  void SayGameEvent37();
  void SayGameEvent38();
  void SayResignation(int plies, int32_t side);
  void SayGameEvent41();
  void SayGameEvent42();
  void SayGameEvent43();
  void SayGameEvent44();
  void SayGameEvent45();
  void SayGameEvent46(int32_t side);
  void SayGameEvent61or48(bool flag);
  void SayGameEvent62or47(bool flag);
  void SayGameEvent63or49(bool flag);
  void SayLongMoveBack(int distance, bool flag);
  void SayLongMoveForward(int distance, bool flag);
  void SayGameEvent68or54(bool flag);
  void SaySwing(int n);
  void SayUserBetter(int n);
  void SayEngineBetter(int n);
  void SayGameEvent58();
  void SayGameEvent78();
  void SayGameEvent79or59(bool flag);
  void SayGameEvent80or60(bool flag);
  void SayGameEvent81();
  void SayGameEvent88();
  void SayGameEvent82or83(bool flag);
  void SayGameEvent84or85(bool flag);
  void SayGameEvent86or87(bool flag);
  void SayGameEvent89or90(bool flag);
  void SayGameEvent91or92(bool flag);
  void SayGameEvent93or94(bool flag);
  void SayQueenNearKing(int distance, bool flag);
  void SayGameEvent100or99(bool flag);
  void SayGameEvent102or101(bool flag);
  void SayGameEvent104or103(bool flag);
  void SayGameEvent107();
  void SayGameEvent108();
  void SayGameEvent109();
  void SayGameEvent110();
  void SayGameEvent117();
  void SayGameEvent118();
  void SayGameEvent119();
  void TalkGameEvent75or74(bool flag);
  void TalkGameEvent77();
  // The spoken opening name for a 16-bit ECO value: true from the fifth consecutive
  // report of the same opening on (the talk is then prepared).
  bool TalkOpening(int eco);

  // General events.
  void SayGeneralEvent111();
  void SayGeneralEvent112();
  void SayGeneralEvent113();
  void SayGeneralEvent114();
  void SayGeneralEvent116();
  void SayGeneralEvent123();
  void SayGeneralEvent124();
  void SayGeneralEvent125();
  void SayGeneralEvent126();

  // Analysis events (never capitalised below 195).
  void SayAnalysisEvent137(int32_t side);
  void SayAnalysisEvent138(int32_t side);
  void SayAnalysisEvent139(int32_t side);
  void SayAnalysisEvent140(int32_t side);
  void SayAnalysisEvent144(int32_t side);
  void SayAnalysisEvent145(int32_t side);
  void SayAnalysisEvent149(int32_t side);
  void SayAnalysisEvent150(int32_t side);
  void SayAnalysisEvent151(int32_t side);
  void SayAnalysisEvent153(int32_t side);
  void SayAnalysisEvent172(int32_t side);
  void SayAnalysisEvent174(int32_t side);
  void SayAnalysisEvent175(int32_t side);
  void SayAnalysisEvent176(int32_t side);
  void SayAnalysisEvent177(int32_t side);
  void SayAnalysisEvent179(int32_t side);
  void SayAnalysisEvent180(int32_t side);
  void SayAnalysisEvent181(int32_t side);
  void SayAnalysisEvent182(int32_t side);
  void SayAnalysisEvent183(int32_t side);
  void SayAnalysisEvent200(int32_t side);
  void SayAnalysisEvent201(int32_t side);
  void SayAnalysisEvent142();
  void SayAnalysisEvent146();
  void SayAnalysisEvent147();
  void SayAnalysisEvent148();
  void SayAnalysisEvent152();
  void SayAnalysisEvent154();
  void SayAnalysisEvent155();
  void SayAnalysisEvent156();
  void SayAnalysisEvent165();
  void SayAnalysisEvent166();
  void SayAnalysisEvent167();
  void SayAnalysisEvent168();
  void SayAnalysisEvent169();
  void SayAnalysisEvent170();
  void SayAnalysisEvent171();
  void SayAnalysisEvent173();
  void SayAnalysisEvent178();
  void SayAnalysisEvent186(int square);
  void SayAnalysisEvent187(int square);
  void SayAnalysisEvent188(int square);
  void SayAnalysisEvent189(int square);
  void SayAnalysisEvent190(int square);
  void SayAnalysisEvent191(int square);
  void SayAnalysisEvent192(int square);
  void SayAnalysisEvent193(int square);
  std::string SayAnalysisEvent205();
  std::string SayAnalysisEvent214();
  std::string SayAnalysisEvent217();
  std::string SayAnalysisEvent218();
  std::string SayAnalysisEvent219();
  std::string SayAnalysisEvent220();
  std::string SayAnalysisEvent221();
  std::string SayAnalysisEvent222();
  std::string SayEvent143(int32_t side);
  void SayAnalysisEvent158or157(int32_t side, int again);
  void SayAnalysisEvent162or161(int32_t side, int again);
  void SayEvent160or159(int32_t side, int piece, int again);
  // Event 164 followed by " in " and n for n < 5, else event 163.
  void SayMateIn(int n);
  void SayAnalysisEvent195(int piece, int square);
  void SayAnalysisEvent184(int32_t side, int file);
  void SayAnalysisEvent185(int32_t side, int file);
  void SayAnalysisEvent194(int32_t side, int square);
  std::string SayEvent196(int32_t side, const std::string& notation);
  std::string SayEvent197(int32_t side, const std::string& notation);
  std::string SayEvent198(int32_t side, const std::string& notation);
  std::string SayEvent209(int32_t side, const std::string& notation);
  void SayAnalysisEvent199(int32_t side, const std::string& notation);
  // The side is the colour of the piece.
  std::string SayEvent202(int piece, int square);
  std::string SayEvent203(int piece, int square);
  std::string SayEvent204(int piece, int square);
  std::string SayAnalysisEvent206(int32_t side);
  std::string SayAnalysisEvent207(int32_t side, int square);
  std::string SayAnalysisEvent208(int32_t side);
  std::string SayAnalysisEvent210(int piece, int32_t side);
  std::string SayAnalysisEvent211(int piece, int square, int32_t side);
  std::string SayAnalysisEvent212or213(int32_t side, bool flag);
  std::string SayAnalysisEvent215(int piece);
  std::string SayAnalysisEvent216(int piece);

 private:
  std::unique_ptr<ChatParser> LoadScript(const std::string& name);
  // One macro's expansion; `scanner` stands after the macro's keyword.
  std::string ExpandMacro(int32_t keyword, SymbolScanner& scanner, const ChatContext& context);
  std::string MacroEvent(int32_t code);
  std::string SideWord(int32_t side, int form);
  std::string PieceWord(int32_t base, int32_t formBase, int piece, int form);

  const ChatterSettings& settings_;
  SoundManager* sound_;
  ChatSymbolsHolder shared_;
  // Declared so that the parsers go before the symbols they share.
  std::unique_ptr<ChatParser> coach_, general_, game_, analysis_;
  std::unique_ptr<SoundParser> talk_;
  std::unique_ptr<ECOList> ecoSounds_;
  std::string text_;
  std::unique_ptr<TalkItem> talkItem_;
  std::unique_ptr<SymbolScanner> macroScanner_;
  int16_t ecoRepeats_ = 0;
  int16_t lastEco_ = 0;
};

}  // namespace zh
