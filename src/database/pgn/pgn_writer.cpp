/*
 * Turns a game record into PGN text with "\r\n" line ends: a tag section, an empty line, then
 * movetext closed by the result. RenderPgnGame fixes the notation settings, has WriteTags fill the
 * string, then lets MovetextWriter append to that same string through PgnOutput, which wraps the
 * lines. Moves are written by a recursion that carries the position and ply along, so that a
 * variation restarts from the place of the move it replaces. Tag values and comments pass through
 * PgnAsciiText first. RenderPgnGameInPlace compares such texts with each other and splits them at
 * the first empty line, so layout changes here affect it too.
 */
#include "database/pgn/pgn_writer.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/notation.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/utf8.h"
#include "database/eco_text.h"
#include "database/game/annotation_set.h"
#include "database/game/embedded_game.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"

namespace zh {

namespace {

// Display symbols and letters that export spells out in ASCII.
std::string_view SymbolSpelling(uint8_t c) {
  // An empty result means "no spelling", and PgnAsciiText then tries its fold table. That table is
  // indexed from 0x80, so 0x04 has to be answered here.
  switch (c) {
    case 0x04:
    case 0x9E:
      return "#";
    case 0x81:
      return "\\/";
    case 0x82:
      return "->";
    case 0x83:
      return "|^";
    case 0x84:
      return "<=>";
    case 0x85:
      return "/\\";
    case 0x86:
      return "()";
    case 0x87:
      return "(.)";
    case 0x89:
      return "@";
    case 0x91:
      return "<->";
    case 0x92:
      return "/^";
    case 0x93:
      return "(+)";
    case 0x94:
      return "[+]";
    case 0x95:
      return "o";
    case 0x99:
      return "[]";
    case 0xA2:
      return "K";
    case 0xA3:
      return "Q";
    case 0xA4:
      return "N";
    case 0xA5:
      return "B";
    case 0xA6:
      return "R";
    case 0xA7:
      return "P";
    case 0xA8:
      return "..";
    case 0xAA:
      return "|_";
    case 0xAB:
      return "<<";
    case 0xAC:
      return "_|_";
    case 0xAD:
      return "^^";
    case 0xAE:
      return "^-";
    case 0xAF:
      return "^=";
    case 0xB0:
      return "~/=";
    case 0xB1:
      return "+/-";
    case 0xB2:
      return "+/=";
    case 0xB3:
      return "=/+";
    case 0xB5:
      return "-/+";
    case 0xB9:
      return ">=";
    case 0xBA:
      return "_|";
    case 0xBB:
      return ">>";
    case 0xBC:
      return "1/4";
    case 0xBD:
      return "1/2";
    case 0xBE:
      return "3/4";
    case 0xD7:
      return "><";
    case 0xDE:
      return "o/o";
    case 0xF7:
      return "~~";
    case 0xFE:
      return "o^";
    // Umlauts and the sharp s become two letters here, before the fold table is asked, as that
    // gives one character per byte.
    case 0xC4:
      return "Ae";
    case 0xD6:
      return "Oe";
    case 0xDC:
      return "Ue";
    case 0xDF:
      return "ss";
    case 0xE4:
      return "ae";
    case 0xF6:
      return "oe";
    case 0xFC:
      return "ue";
    default:
      return {};
  }
}

constexpr int kLineLimit = 80;

// Movetext as words on lines of at most 79 characters: a word is joined to the line
// by a blank (none at a line start or after an opening bracket) and goes to the next
// line when it would not fit. No line starts with '%', which readers skip.
class PgnOutput {
 public:
  // The line length starts at 0, so the string handed over must end at a line start, as it does
  // after WriteTags.
  explicit PgnOutput(std::string& out) : out_(out) {}

  void Word(std::string_view word) {
    const bool blank = length_ > 0 && !glue_;
    // With 75 characters on the line, a 3-character word makes 75 + 1 + 3 = 79 and stays; a
    // 4-character word makes 80 and moves down. The test for a non-empty line keeps an overlong
    // word from producing empty lines. Lengths are bytes, so a kept UTF-8 character counts more
    // than once.
    if (length_ > 0 && length_ + blank + word.size() >= kLineLimit) {
      out_ += "\r\n";
      length_ = 0;
    } else if (blank) {
      out_ += ' ';
      ++length_;
    }
    if (length_ == 0 && !word.empty() && word[0] == '%') {
      out_ += ' ';
      ++length_;
    }
    out_ += word;
    length_ += word.size();
    glue_ = false;
  }
  // The next word follows without a blank ("(" then the variation's first number).
  void Glue() { glue_ = true; }
  // Appended to the last word (")" after a variation).
  void Attach(std::string_view text) {
    out_ += text;
    // Counted although nothing is wrapped here, so that the next Word measures the true line.
    length_ += text.size();
  }
  void EndLine() {
    out_ += "\r\n";
    length_ = 0;
  }

 private:
  std::string& out_;
  size_t length_ = 0;
  bool glue_ = false;
};

std::string TagValue(const std::string& utf8) {
  std::string v;
  // Escaping has to follow the conversion, because a spelling can itself bring in a backslash:
  // display byte 0x81 becomes \/ and is written as \\/.
  for (char c : PgnAsciiText(utf8)) {
    if (c == '"' || c == '\\') v += '\\';
    v += c;
  }
  return v;
}

// One tag takes exactly one line: PgnAsciiText has turned line breaks inside the value into
// blanks.
void Tag(std::string& out, std::string_view name, const std::string& value) {
  out += '[';
  out += name;
  out += " \"";
  out += TagValue(value);
  out += "\"]\r\n";
}

std::string DateText(uint32_t date) {
  // The date is packed with the day in the low 5 bits, the month in the next 4 and the year above.
  // 1036389 is 2024 * 512 + 3 * 32 + 5 and gives "2024.03.05"; a part that is 0 is written as
  // question marks.
  const unsigned year = date >> 9, month = (date >> 5) & 15, day = date & 31;
  char buffer[32];
  std::string y = year ? std::to_string(year) : "????";
  std::snprintf(buffer, sizeof buffer, "%s.", y.c_str());
  std::string t = buffer;
  if (month) {
    std::snprintf(buffer, sizeof buffer, "%02u", month);
    t += buffer;
  } else {
    t += "??";
  }
  t += '.';
  if (day) {
    std::snprintf(buffer, sizeof buffer, "%02u", day);
    t += buffer;
  } else {
    t += "??";
  }
  return t;
}

std::string PlayerText(const TQPlayer& p) {
  if (p.IsEmpty()) return "?";
  if (p.LastName().empty() || p.FirstName().empty()) return p.LastName() + p.FirstName();
  // True when the first character spans the whole first name, counted in bytes so that an accented
  // letter qualifies too: "J" becomes "J.", "Jan" stays.
  const bool initial = DecodeUtf8(p.FirstName(), 0).length == p.FirstName().size();
  return p.LastName() + ", " + p.FirstName() + (initial ? "." : "");
}

const char* ResultText(int result) {
  switch (result) {
    case kBlackWon:
      return "0-1";
    case kDraw:
      return "1/2-1/2";
    case kWhiteWon:
      return "1-0";
    default:
      return "*";
  }
}

void WriteTags(std::string& out, const TQGame& game) {
  const GameHeader& h = game.header;
  const std::string event = h.EventText(), site = h.SiteText();
  Tag(out, "Event", event.empty() ? "?" : event);
  Tag(out, "Site", site.empty() ? "?" : site);
  Tag(out, "Date", DateText(h.GetDate()));
  std::string round = h.GetRound() ? std::to_string(h.GetRound()) : "?";
  // Round 3 with subround 2 gives "3.2"; an unknown round keeps its subround as "?.2".
  if (h.GetSubRound()) round += "." + std::to_string(h.GetSubRound());
  Tag(out, "Round", round);
  Tag(out, "White", PlayerText(h.white));
  Tag(out, "Black", PlayerText(h.black));
  Tag(out, "Result", ResultText(h.GetResult()));
  if (h.GetEco() >= 128) Tag(out, "ECO", EcoToText(h.GetEco()));
  if (h.GetWhiteElo()) Tag(out, "WhiteElo", std::to_string(h.GetWhiteElo()));
  if (h.GetBlackElo()) Tag(out, "BlackElo", std::to_string(h.GetBlackElo()));
  if (!h.annotator.Name().empty()) Tag(out, "Annotator", h.annotator.Name());
  if (game.body.IsSetUp()) {
    Tag(out, "SetUp", "1");
    Tag(out, "FEN", FormatFen(game.body.start));
  }
  Tag(out, "PlyCount", std::to_string(game.body.mainLine.Count()));
  // The shift leaves only the year, so a date without a year writes no tag, even if it has a month
  // or day.
  if (h.tournament.date >> 9) Tag(out, "EventDate", DateText(h.tournament.date));
  if (!h.source.Second().empty()) Tag(out, "Source", h.source.Second());
  if (static_cast<uint32_t>(h.source.value1) >> 9)
    Tag(out, "SourceDate", DateText(static_cast<uint32_t>(h.source.value1)));
  for (const auto& [name, value] : h.extraTags) Tag(out, name, value);
  // This empty line ends the tag section; readers of the text and Split in the write-back code
  // look for it.
  out += "\r\n";
}

// The comment of a move (text before: type 130, else the text after with the
// evaluation, clock time and embedded game), in export characters.
std::string CommentText(AnnotationSet& set, int type) {
  std::string text;
  // Empty parts are skipped, so a separator only ever stands between two texts.
  auto add = [&text](const std::string& part, const char* separator = " ") {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
  };
  for (int i = 0; i < set.Count(); ++i) {
    const AnnotationEntry& e = set.EntryAt(i);
    if (e.type == type) add(e.Text());
  }
  if (type == kTextAfter) {
    if (set.HasEngineEval()) {
      const EvalValue eval = set.GetEngineEval();
      if (eval.kind != -1) add(eval.ToText() + "/" + std::to_string(eval.extra));
    }
    if (set.HasTime()) {
      const int64_t t = set.GetTime();
      // The time is packed as decimal digits, hours then two each for minutes, seconds and
      // hundredths, and is written as whole seconds, rounded. 1234550 is 1 h 23 min 45.50 s: 3600
      // + 1380 + 45 + 1 = 5026.
      const int64_t hundredths = t % 100, seconds = (t / 100) % 100, minutes = (t / 10000) % 100,
                    hours = t / 1000000;
      add(std::to_string(hours * 3600 + minutes * 60 + seconds + (hundredths >= 50 ? 1 : 0)));
    }
    if (EmbeddedGame* g = set.GetGame()) add(g->Description(), ";");
  }
  std::string ascii = PgnAsciiText(text);
  // A brace comment ends at its first '}', so one inside the text would turn the rest into
  // movetext. RenderPgnGameInPlace also relies on this when it cuts out the game comment.
  for (char& c : ascii)
    if (c == '}') c = ')';
  return ascii;
}

class MovetextWriter {
 public:
  MovetextWriter(std::string& out, const TQGame& game) : out_(out), formatter_(&game.body.start) {
    formatter_.promotionSeparator = '=';
    formatter_.longCastling = {'O', '-', 'O', '-', 'O'};
    formatter_.shortCastling = {'O', '-', 'O'};
  }

  // "{" and the words of the text and "}", broken only at blanks.
  void Comment(const std::string& text) {
    // Runs of blanks yield no words, so a text of blanks alone writes nothing, not even empty
    // braces.
    std::vector<std::string_view> words;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) words.push_back(std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
    for (size_t i = 0; i < words.size(); ++i) {
      std::string word = i == 0 ? "{" + std::string(words[i]) : std::string(words[i]);
      if (i + 1 == words.size()) word += '}';
      out_.Word(word);
    }
  }

  // `position` is the one before the line's first move and `ply` counts half-moves from the game's
  // start. `force` asks for a move number before a Black move too: at the start of a line and
  // after a comment or variation has interrupted it.
  void Line(const MoveLine& line, Position position, int ply) {
    bool force = true;
    for (const GameMove& m : line) {
      if (m.annotations && m.annotations->HasTextBefore()) {
        const std::string before = CommentText(*m.annotations, kTextBefore);
        if (!before.empty()) {
          Comment(before);
          force = true;
        }
      }
      // With startSide 1, ply 0 is already a Black move.
      const bool black = (ply + formatter_.startSide) % 2 != 0;
      if (!black || force) out_.Word(formatter_.FormatMovePrefix(ply).Bytes());
      force = false;
      // The move is played on a copy, because the variations below still need the position before
      // it.
      Position after = position;
      after.DoGameMove(m);
      out_.Word(formatter_.FormatMove(after, m).Bytes());
      const MoveSymbols s = GetSymbols(m);
      // Zero means no glyph; move 1 with position 14 gives "$1 $14".
      for (int v : {int(s.prefix), int(s.move), int(s.position)})
        if (v) out_.Word("$" + std::to_string(v));
      if (m.annotations) {
        const std::string text = CommentText(*m.annotations, kTextAfter);
        if (!text.empty()) {
          Comment(text);
          force = true;
        }
      }
      // The move's own alternatives, also at a variation's first move.
      if (m.variations && m.variations->Count()) {
        for (int i = 0; i < m.variations->Count(); ++i) {
          out_.Word("(");
          out_.Glue();
          // An alternative replaces this move, hence the old position and the same ply. Deeper
          // variations nest through the same call.
          Line(*m.variations->GetLine(i), position, ply);
          out_.Attach(")");
        }
        force = true;
      }
      position = after;
      ++ply;
    }
  }

  void Result(int result) {
    out_.Word(ResultText(result));
    // The first call ends the result's line, the second adds the empty line that separates this
    // game from a following one.
    out_.EndLine();
    out_.EndLine();
  }

 private:
  PgnOutput out_;
  NotationFormatter formatter_;
};

}  // namespace

std::string PgnAsciiText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto ascii = [&out](char c) {
    const uint8_t b = static_cast<uint8_t>(c);
    // Line breaks and tabs become blanks so that words stay apart; the other control characters
    // are dropped.
    if (b == '\r' || b == '\n' || b == '\t')
      out += ' ';
    else if (b >= 0x20 && b < 0x7F)
      out += c;
  };
  for (size_t pos = 0; pos < utf8.size();) {
    if (static_cast<uint8_t>(utf8[pos]) < 0x80) {
      ascii(utf8[pos++]);
      continue;
    }
    const Utf8Char ch = DecodeUtf8(utf8, pos);
    // At least one byte is taken, otherwise a decoded length of 0 would loop forever.
    const std::string_view whole = std::string_view(utf8).substr(pos, ch.length ? ch.length : 1);
    pos += whole.size();
    // A length of 1 marks a broken byte; a real U+FFFD in the text is three bytes long and goes on
    // below.
    if (ch.code == kReplacementChar && ch.length == 1) {
      out += '?';
      continue;
    }
    // A display character is spelled or folded to ASCII; one that would fold to
    // nothing, or that the display set lacks, keeps its UTF-8 bytes: the game's text is
    // then UTF-8 throughout, as the reader takes it.
    uint8_t byte;
    if (UnicodeToDisplayByte(ch.code, byte)) {
      if (const std::string_view spelled = SymbolSpelling(byte); !spelled.empty()) {
        out += spelled;
        continue;
      }
      const char folded = static_cast<char>(kAccentFoldTable[byte - 0x80]);
      // A blank in the table means no ASCII counterpart, except for 0xA0, the no-break space,
      // where a blank is the right answer.
      if (folded != ' ' || byte == 0xA0) {
        ascii(folded);
        continue;
      }
    }
    out += whole;
  }
  return out;
}

std::string RenderPgnGame(const TQGame& game, bool gameComment) {
  // Starting from a copy of the current settings, the fields that PGN prescribes are overridden.
  // The scope is opened before the writer exists and lasts until the return, so it covers every
  // formatted move.
  NotationSettings settings = GetNotationSettings();
  settings.mode = kAlgebraic;
  settings.SetEnglishLetters();
  settings.captureChar = 'x';
  settings.numberSuffix = '.';
  settings.checkChar = '+';
  ScopedNotationSettings scoped(settings);

  std::string out;
  WriteTags(out, game);
  MovetextWriter writer(out, game);
  if (AnnotationSet* set = gameComment ? game.body.GameAnnotations() : nullptr) {
    std::string text = CommentText(*set, kTextBefore);
    const std::string after = CommentText(*set, kTextAfter);
    // Both texts of the game go into a single pair of braces, so the first '}' of the movetext
    // closes the whole game comment.
    if (!after.empty()) text = text.empty() ? after : text + " " + after;
    if (!text.empty()) writer.Comment(text);
  }
  writer.Line(game.body.mainLine, game.body.start.start.position, 0);
  writer.Result(game.header.GetResult());
  return out;
}

}  // namespace zh
