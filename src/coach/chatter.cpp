/*
 * Turns an event number into a written remark and, when a talk script is loaded, a spoken one.
 * SayEvent reads the event's table row, SayWithContext picks a raw line from one of the four
 * script parsers, and Expand replaces the macros in it, some with words picked from the general
 * script. The text stays in text_ until it is cleared or composed anew, and the talk is held in
 * talkItem_ until SpeakText hands it on. One macro scanner serves every expansion, so expansions
 * must not be nested.
 */
#include "coach/chatter.h"

#include <ctime>

#include "shell/locations.h"
#include "shell/text_case.h"
#include "coach/eco_list.h"
#include "coach/sound_manager.h"
#include "coach/talk_item.h"
#include "core/rules/board.h"
#include "core/services.h"
#include "core/toolbox/scanner.h"
#include "core/toolbox/utf8.h"

namespace zh {
namespace {

// Keywords of the macro scanner.
enum MacroKeyword : int32_t {
  // Expand treats every id from kGreet to kNotation as a macro, so a new macro must keep inside
  // that range. The brackets lie below it: outside ReadForm they are copied as plain text.
  kFormOpen = 20,
  kFormClose = 21,
  kGreet = 22,
  kZelko = 23,
  kChristName = 24,
  kSurName = 25,
  kTown = 26,
  kMr = 27,
  kDearMr = 28,
  kOldBoy = 29,
  kSq = 30,
  kSide = 31,
  kNotSide = 32,
  kPiece = 33,
  kThePiece = 34,
  kTheColorPiece = 35,
  kYourPiece = 36,
  kHisPiece = 37,
  kThreat = 38,
  kMove = 39,
  kPieceMove = 40,
  kFile = 41,
  kNotation = 42,
};

struct MacroName {
  const char* name;
  int32_t id;
};

constexpr MacroName kMacros[] = {
    {"[", kFormOpen},
    {"]", kFormClose},
    {"_Greet", kGreet},
    {"_Zelko", kZelko},
    {"_ChristName", kChristName},
    {"_SurName", kSurName},
    {"_Town", kTown},
    {"_Mr", kMr},
    {"_DearMr", kDearMr},
    {"_OldBoy", kOldBoy},
    {"_Sq", kSq},
    {"_Side", kSide},
    {"_NotSide", kNotSide},
    {"_Piece", kPiece},
    {"_ThePiece", kThePiece},
    {"_TheColorPiece", kTheColorPiece},
    {"_YourPiece", kYourPiece},
    {"_HisPiece", kHisPiece},
    {"_Threat", kThreat},
    {"_Move", kMove},
    {"_PieceMove", kPieceMove},
    {"_File", kFile},
    {"_Notation", kNotation},
};

constexpr uint16_t kMacroCapacity = 32;

// General events the macros insert.
constexpr int32_t kGreetMorning = 127, kGreetDay = 128, kGreetAfternoon = 129, kGreetEvening = 130;
constexpr int32_t kDearSir = 131, kMister = 132, kDearMadam = 133, kMadam = 134, kOldBoyWord = 135,
                  kOldGirlWord = 136;
// Each colour owns two event numbers, the plain word and the one for form 3 right after it: 224
// and 225 for White, 226 and 227 for Black.
constexpr int32_t kWhiteWord = 224, kBlackWord = 226;

std::string WithoutPadding(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A failed conversion gives 12, an hour that GreetingEvent maps to the neutral day greeting.
int LocalHour() {
  const std::time_t now = static_cast<std::time_t>(Clock().WallTime());
  std::tm local{};
  if (!localtime_r(&now, &local)) return 12;
  return local.tm_hour;
}

// The greeting's event for an hour of the day.
constexpr int32_t GreetingEvent(int hour) {
  // Hours 11 to 14 and hour 0 match none of the ranges and take the day greeting.
  if (hour >= 1 && hour <= 10) return kGreetMorning;
  if (hour >= 15 && hour <= 17) return kGreetAfternoon;
  if (hour >= 18 && hour <= 23) return kGreetEvening;
  return kGreetDay;
}

// Judges the token as it stands in the script line, not its expansion. Expand then leaves out the
// blank after it.
bool StartsWithGlue(const std::string& token) {
  return !token.empty() && (token[0] == '\'' || token[0] == '-');
}

// Upper-cases the first character when it is a letter.
std::string CapitaliseFirst(std::string text) {
  const Utf8Char first = DecodeUtf8(text, 0);
  if (first.length == 0 || !IsLetterChar(first.code)) return text;
  return CapitalizeFirstLetter(std::move(text));
}

// Fields the row does not list keep their defaults, so a macro that needs one shows "?" for a
// square, "?0" for a piece, and the word for White for a side.
ChatContext Masked(const ChatContext& context, uint8_t fields) {
  ChatContext out;
  if (fields & kFieldPiece) out.piece = context.piece;
  if (fields & kFieldSquare) out.square = context.square;
  if (fields & kFieldSide) out.side = context.side;
  if (fields & kFieldMove) out.threat = context.threat;
  if (fields & kFieldFile) out.file = context.file;
  if (fields & kFieldNotation) out.notation = context.notation;
  return out;
}

}  // namespace

// The settings are held by reference and the sound manager by plain pointer, so both must outlive
// this object. Names, town and gender are read at each expansion, but the talk folder only here,
// so a change of folder needs a new Chatter.
Chatter::Chatter(const ChatterFolders& folders, const ChatterSettings& settings,
                 SoundManager* sound)
    : settings_(settings), sound_(sound) {
  const std::string symbolFile = JoinPath(folders.chatFolder, "ChatDefs.inc");
  const std::string scriptFolder = JoinPath(
      folders.chatFolder, folders.language.empty() ? std::string("English") : folders.language);
  // Made and loaded one after another: the coach script's load, while it is the only
  // parser, makes the event symbols that the others use.
  auto load = [&](const char* name) {
    auto parser = std::make_unique<ChatParser>(shared_);
    const std::string path = JoinPath(scriptFolder, name);
    // When no file matches in any letter case, the path as built still goes to Load, which deals
    // with the missing script.
    parser->Load(symbolFile, FindPathIgnoringCase(path).value_or(path));
    return parser;
  };
  coach_ = load("coach.cht");
  general_ = load("general.cht");
  game_ = load("game.cht");
  analysis_ = load("analysis.cht");
  analysis_->leastUsed = true;

  const std::string talkFolder = settings_.TalkFolder();
  // Both talk files are optional and independent of each other. A pointer left null is what Talk
  // and TalkOpening test to stay silent.
  if (!talkFolder.empty()) {
    if (auto talk = FindPathIgnoringCase(JoinPath(talkFolder, "talk.cht")); talk && IsFile(*talk))
      talk_ = std::make_unique<SoundParser>(shared_, symbolFile, *talk);
    if (auto eco = FindPathIgnoringCase(JoinPath(talkFolder, "ecosnd.cht")); eco && IsFile(*eco))
      ecoSounds_ = std::make_unique<ECOList>(*eco, talkFolder);
  }

  macroScanner_ = std::make_unique<SymbolScanner>(std::string(), kMacroCapacity, false);
  macroScanner_->SetQuoteChar('"');
  for (const MacroName& macro : kMacros) macroScanner_->AddKeyword(macro.name, macro.id);
  // The talk methods use talkItem_ without testing it, so it has to exist from here on.
  talkItem_ = std::make_unique<TalkItem>(kTalkCapacity, 0);
}

// Defined here because the header only forward-declares the scanner, talk item and opening list,
// and unique_ptr needs the complete types to delete them.
Chatter::~Chatter() = default;

// ---- talk ----

void Chatter::SpeakText(uint16_t flags) {
  // The item is emptied even without a sound manager, so a remark prepared in silence does not
  // linger until one is set.
  talkItem_->SetFlags(flags);
  if (sound_ && talkItem_->Count() > 0) sound_->QueueTalk(*talkItem_);
  talkItem_->Clear();
}

void Chatter::Talk(int32_t code) {
  if (talk_) talk_->LookupTalk(code, *talkItem_);
}

void Chatter::ResetTalk() {
  talkItem_->Clear();
  Talk(0);
}

// ---- composition ----

ChatParser& Chatter::Parser(ChatScript script) {
  switch (script) {
    case ChatScript::Coach:
      return *coach_;
    case ChatScript::Game:
      return *game_;
    case ChatScript::Analysis:
      return *analysis_;
    case ChatScript::General:
      break;
  }
  // The general script also catches a value outside the enumeration.
  return *general_;
}

std::string Chatter::SayWithContext(int32_t code, ChatScript script, const ChatContext& context,
                                    bool capitalise) {
  ClearText();
  std::string picked;
  Parser(script).PickText(code, picked);
  // Tested on the raw line, since the macro is gone after expansion. Lines shorter than three
  // characters, even empty ones, simply compare unequal.
  const bool startsWithSquare = picked.compare(0, 3, "_Sq") == 0;
  text_ = Expand(picked, context);
  // A remark that opens with a move ("_Notation is a real threat" with e4xf3) keeps the
  // move's name as it is written, as one that opens with a square does.
  if (capitalise && !startsWithSquare && !StartsWithSquareName(text_)) text_ = CapitaliseFirst(text_);
  return text_;
}

std::string Chatter::Say(int32_t code, ChatScript script, bool capitalise) {
  return SayWithContext(code, script, ChatContext{}, capitalise);
}

// Bypasses the event table: always the game script, with a default context and no masking.
void Chatter::SayGameEvent(int32_t code) {
  Talk(code);
  Say(code, ChatScript::Game, true);
}

std::string Chatter::SayEvent(int32_t code, const ChatContext& context) {
  const ChatEventRow* row = FindChatEvent(code);
  // An event without a row gets no talk, and its context passes unmasked.
  if (!row) return SayWithContext(code, ChatScript::General, context, true);
  if (row->saying != kSayText) Talk(code);
  // Nothing is composed here, so the caller gets the text of the previous remark, unchanged.
  if (row->saying == kTalkOnly) return text_;
  return SayWithContext(code, row->script, Masked(context, row->fields), row->capitalise);
}

// ---- macro expansion ----

std::string Chatter::Expand(const std::string& text, const ChatContext& context) {
  SymbolScanner& scanner = *macroScanner_;
  // ExpandMacro must not call Expand, because setting a new text would lose the place in this
  // line. Words fetched by MacroEvent are therefore inserted as picked, with macros inside them
  // left alone.
  scanner.SetText(text);
  std::string out, token;
  bool first = true, glue = false;
  for (;;) {
    const int32_t kind = scanner.NextToken(token);
    if (kind == kTokenEnd) break;
    // Blanks are rebuilt between tokens rather than copied. With "-" scanned as an operator,
    // "well", "-", "known" become "well-known": no blank before the operator, and glue suppresses
    // the one after it.
    if (!first && !glue && kind != kTokenOperator) out += ' ';
    glue = StartsWithGlue(token);
    if (kind >= kGreet && kind <= kNotation)
      out += ExpandMacro(kind, scanner, context);
    else
      out += token;
    first = false;
  }
  return out;
}

namespace {

// Reads an optional form bracket "[A]" after a macro: 3 for a word beginning with A,
// else 0. A bracket that does not close is given back, keeping what it said.
int ReadForm(SymbolScanner& scanner) {
  const size_t start = scanner.Position();
  std::string token;
  int form = 0;
  if (scanner.NextToken(token) == kFormOpen && scanner.NextToken(token) == kTokenIdentifier) {
    if (token[0] == 'A' || token[0] == 'a') form = 3;
    if (scanner.NextToken(token) == kFormClose) return form;
  }
  // Also reached when no bracket follows at all, so the word read while looking ahead is scanned
  // again as ordinary text.
  scanner.SetPosition(start);
  return form;
}

}  // namespace

// Macro words come from the general script, whichever script the remark itself came from.
std::string Chatter::MacroEvent(int32_t code) {
  std::string word;
  general_->PickText(code, word);
  return word;
}

std::string Chatter::SideWord(int32_t side, int form) {
  if (side != 0 && side != 1) return "?";
  return MacroEvent((side == 0 ? kWhiteWord : kBlackWord) + (form == 3 ? 1 : 0));
}

// The low three bits are the piece type and bit 8 the colour. Types start at 1, so each base is
// one below its first word: piece 14, a black pawn, has type 6 and takes 227 + 6 = 233 for _Piece,
// or 233 + 6 = 239 with "[A]".
std::string Chatter::PieceWord(int32_t base, int32_t formBase, int piece, int form) {
  const int type = piece & 7;
  if (type < 1 || type > 6) return "?" + std::to_string(type);
  return MacroEvent((form == 3 ? formBase : base) + type);
}

std::string Chatter::ExpandMacro(int32_t keyword, SymbolScanner& scanner,
                                 const ChatContext& context) {
  const bool male = settings_.Male();
  switch (keyword) {
    case kGreet:
      return MacroEvent(GreetingEvent(LocalHour()));
    case kZelko:
      // The form has no effect here, but reading it keeps the bracket out of the remark.
      ReadForm(scanner);
      return MacroEvent(kProgramNameEvent);
    case kChristName:
      return settings_.ChristName();
    case kSurName:
      return settings_.SurName();
    case kTown:
      return settings_.Town();
    case kMr:
      return MacroEvent(male ? kMister : kMadam);
    case kDearMr:
      return MacroEvent(male ? kDearSir : kDearMadam);
    case kOldBoy:
      return MacroEvent(male ? kOldBoyWord : kOldGirlWord);
    case kSq:
      // A square off the board has no name.
      if (context.square < 0 || context.square > 63) return "?";
      // Square 28 gives 28 / 8 = 3, file d, and 28 % 8 = 4, rank 5, so "d5".
      return {static_cast<char>('a' + context.square / 8),
              static_cast<char>('1' + context.square % 8)};
    case kSide:
      return SideWord(context.side, ReadForm(scanner));
    case kNotSide: {
      // Read before the side is checked, so that the bracket is consumed even when "?" is
      // returned.
      const int form = ReadForm(scanner);
      if (context.side != 0 && context.side != 1) return "?";
      return SideWord(static_cast<int32_t>(OppositeSide(static_cast<uint32_t>(context.side))),
                      form);
    }
    case kPiece:
      return PieceWord(227, 233, context.piece, ReadForm(scanner));
    case kThePiece:
      return PieceWord(239, 245, context.piece, ReadForm(scanner));
    case kYourPiece:
      return PieceWord(251, 257, context.piece, ReadForm(scanner));
    case kHisPiece:
      return PieceWord(263, 269, context.piece, ReadForm(scanner));
    case kTheColorPiece: {
      const int form = ReadForm(scanner);
      const bool black = (context.piece & 8) != 0;
      // The blocks of the two colours interleave: plain words for White, then Black, then the form
      // 3 words in the same order. A black pawn takes 281 + 6 = 287, or 293 + 6 = 299 with "[A]".
      return black ? PieceWord(281, 293, context.piece, form)
                   : PieceWord(275, 287, context.piece, form);
    }
    case kPieceMove:
      // Has a single set of words and reads no form, so a bracket after this macro stays in the
      // text.
      return PieceWord(299, 299, context.piece, 0);
    // A piece move's long text is padded to seven characters for lists; in a
    // sentence the padding would stand before the punctuation.
    case kThreat:
      return WithoutPadding(context.threat.ToLongText());
    case kMove:
      return WithoutPadding(context.move.ToLongText());
    case kFile:
      if (context.file < 0 || context.file > 7) return "?";
      return std::string(1, "abcdefgh"[context.file]);
    case kNotation:
      return context.notation;
    default:
      return {};
  }
}

// ---- settings ----

void Chatter::SetUserName(std::string_view name) {
  // Affects only the spoken name; the written one comes from the settings.
  if (talk_) talk_->ChooseNameSound(name);
}

std::string Chatter::GetCoachAuthor() const {
  return coach_->Author();
}

// Returns the former value so that a caller can restore it. The flag sits in the state shared by
// all the parsers.
bool Chatter::SetTimeBasedChoice(bool on) {
  const bool before = shared_.timeBasedChoice;
  shared_.timeBasedChoice = on;
  return before;
}

// ---- the opening ----

bool Chatter::TalkOpening(int eco) {
  if (!ecoSounds_ || eco == 0) return false;
  // Values below 128 name no opening, and numbers past E99 are none either.
  const int number = eco / 128 - 1;
  if (number < 0 || number >= ECOList::kCodes) return false;
  const std::string file = ecoSounds_->PickFile(number);
  // An opening without a recording leaves the count and the last opening untouched.
  if (file.empty()) return false;
  if (number == lastEco_) {
    // After the report that makes an opening the last one, three more only count up and the next
    // reaches 4 and talks. Holding the count at 4 lets later reports pass too, without the counter
    // growing.
    if (++ecoRepeats_ < 4) return false;
    ecoRepeats_ = 4;
    talkItem_->Clear();
    talkItem_->Add(file);
    return true;
  }
  lastEco_ = static_cast<int16_t>(number);
  ecoRepeats_ = 0;
  return false;
}

}  // namespace zh
