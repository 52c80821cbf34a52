/*
 * Lays a game's moves, variations and annotations out in lines of positioned entries, then turns
 * those entries back into text and paints them. Layout walks the cursor along a line through
 * LayPly, which hands variations to LayVariations, which calls LayPly again for their moves.
 * Entries gather in current_ while x_ runs along the line, and NewLine closes the line and moves
 * it to lines_. An entry holds no text, only an index into contexts_ or pieces_, from which
 * EntryText finds the place in the game and builds the text anew. Lines therefore need a Layout
 * before painting, and another one once the game or the options change.
 */
#include "database/notation_layout.h"

#include <algorithm>

#include "core/toolbox/code_pages.h"
#include "core/rules/eval_value.h"
#include "core/toolbox/packed_time.h"
#include "core/rules/symbols.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game/training_payload.h"

namespace zh {

namespace {

// NewContext cuts longer labels to this length, and LevelOf stops labelling before a label would
// outgrow it.
constexpr int kLabelField = 52;
constexpr int kLabelledDepth = 3;  // label characters before ")" in the labelled mode
constexpr uint32_t kStyleMask = 0x780;

// Works in whole characters so that piece positions cannot fall inside a UTF-8 sequence. The lead
// byte gives the number of bytes to follow: E2 99 94 starts with 2, becomes 0x99 and then 0x2654.
// A sequence cut off by the end of the text yields what was gathered so far.
std::u32string ToU32(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) cp = c & 7, extra = 3;
    else if (c >= 0xE0) cp = c & 15, extra = 2;
    else if (c >= 0xC0) cp = c & 31, extra = 1;
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (utf8[i] & 0x3F);
    out += cp;
  }
  return out;
}

// The reverse of ToU32, used when a piece is measured or painted. 0xBD needs two bytes: 0xC0 | 2
// gives C2, and 0x80 | 0x3D gives BD.
std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The characters of the display bytes the break and split rules name.
const char32_t kHalf = kDisplayToUnicode[0xBD];
const char32_t kSplitA = kDisplayToUnicode[4];
const char32_t kSplitB = kDisplayToUnicode[158];

// Brackets and labels: shifted by justification but taking no share of its space.
constexpr bool IsBracketOrLabel(uint32_t flags) { return flags & 0x4000002; }

// Icon index of an icon entry, -1 for others (the fold mark's is chosen when painting).
int IconOf(uint32_t flags) {
  // The medal also falls under -1; PaintLine draws it and the fold mark itself and does not ask
  // for their index here.
  switch (flags & kNotaIconMask) {
    case kNotaIconGame: return 5;
    case kNotaIconArrows: return 7;
    case kNotaIconPawns: return 6;
    case kNotaIconVideo: return 3;
    case kNotaIconAudio: return 2;
    case kNotaIconPicture: return 4;
    case kNotaIconContainer: return 8;
    default: return -1;
  }
}

constexpr uint32_t kNamedColours[5] = {0, 12, 10, 9, 5};

// A packed colour (red in the low byte, blue in the third) as 0xRRGGBB.
constexpr uint32_t RgbOf(uint32_t packed) {
  // For example, 0x332211 becomes 0x112233: the outer bytes change places and the middle one
  // stays.
  return (packed & 0xFF) << 16 | (packed & 0xFF00) | (packed >> 16 & 0xFF);
}

}  // namespace

// "good [%cal Ga1b2] move" becomes "good move". A command without its "]" stays as ordinary text.
// Trailing blanks go as well, so a text made only of commands comes out empty, and callers must
// expect that.
std::string WithoutBoardCommands(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool command = text.compare(i, 6, "[%cal ") == 0 || text.compare(i, 6, "[%csl ") == 0;
    const size_t end = command ? text.find(']', i) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i++];
      continue;
    }
    i = end + 1;
    // One blank stays between the words on either side.
    if (out.empty() || out.back() == ' ' || out.back() == '\n')
      while (i < text.size() && text[i] == ' ') ++i;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Both the layout and PieceText pass texts through here. Piece positions count characters of the
// result, so the two sides must apply the same filter.
std::string FullNota::Shown(const std::string& text) const {
  return options.hideBoardCommands ? WithoutBoardCommands(text) : text;
}

// The cursor is copied, so walking it leaves the caller's alone. The metrics are kept by pointer
// and must outlive this object.
FullNota::FullNota(NotationMetrics& metrics, const GameCursor& cursor)
    : metrics_(&metrics), cursor_(cursor) {
  cursor_.Rewind();
  formatter_.SetStart(cursor_.GetStartRecord());
}

// The style bits are compared as one value, not tested singly: 0x280 contains the bits of 0x80 and
// 0x200 but selects slot 6. Without a known style the slot is 1.
int FullNota::SlotOf(uint32_t flags) {
  switch (flags & kStyleMask) {
    case 0x80: return 2;
    case 0x100: return 5;
    case 0x200: return 4;
    case 0x280: return 6;
    case 0x400: return 3;
    default: return 1;
  }
}

// Answers how many characters to keep, with the break character as the last one. "Ne4 wins" with
// length 8 gives 4, the blank included. The search starts at length - 2, so a break found is
// shorter than the input. The tests around "-" keep results such as 1-0 and signs such as -+ in
// one piece.
int FullNota::BreakPosition(const std::u32string& t, int length) {
  auto at = [&](int i) -> char32_t { return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : 0; };
  for (int i = length - 2; i >= 0; --i) {
    const char32_t c = at(i), next = at(i + 1), prev = at(i - 1);
    const bool brk = c == ' ' || c == ',' || c == '/' || c == ';' || (c == '.' && next != '.') ||
                     (c == '-' && next != '+' && next != '0' && next != '1' && next != kHalf &&
                      prev != '0' && prev != '1' && prev != kHalf);
    if (brk) return i + 1;
  }
  // Without a place to break, the cut is a hard one: 12 characters give 8, and 20 give 15. Up to 8
  // the length comes back unchanged, which LayText takes as a sign to stop cutting.
  return length < 13 ? std::min(length, 8) : length - 5;
}

// x_ has already been advanced past the entry when this is called for something with a width, so
// an entry's x is its right edge. PaintLine subtracts the width to find the left one.
void FullNota::AddEntry(int ply, int32_t ref, uint32_t flags) {
  current_.push_back(NotaEntry{static_cast<int16_t>(ply), x_, flags, ref});
}

// An entry that would just reach the edge wraps too: with lineWidth 300 and x_ 280, a width of 20
// starts a new line. LayText passes `wrap` false because it has already fitted its piece.
void FullNota::Advance(int width, int indent, bool wrap) {
  if (wrap && x_ + width >= lineWidth) NewLine(indent, true);
  x_ = static_cast<int16_t>(x_ + width);
}

void FullNota::Place(int, int width, int ply, int32_t ref, uint32_t flags, int indent) {
  Advance(width, indent, true);
  AddEntry(ply, ref, flags);
}

void FullNota::PlaceText(int slot, const std::string& text, int ply, int32_t ref, uint32_t flags,
                         int indent) {
  Place(slot, metrics_->TextWidth(slot, text), ply, ref, flags, indent);
}

void FullNota::Justify(std::vector<NotaEntry>& line) const {
  const int n = static_cast<int>(line.size());
  if (n < 2) return;  // a single entry stays where it is
  NotaEntry& last = line[n - 1];
  // The last entry is only the marker in front of a text, so the line is left as it is.
  if (last.flags & (kNotaTextBefore | kNotaTextAfter)) return;
  int movable = 0;
  for (int i = 0; i < n - 1; ++i)
    if (!IsBracketOrLabel(line[i].flags)) ++movable;
  if (movable == 0) return;  // nothing to spread the space over
  int free = lineWidth - last.x;
  if (!(last.flags & 0x3620007E) || (last.flags & (kNotaEval | kNotaTime))) free += spaceWidth_;
  if (free <= 0) return;
  // The last entry moves right by the free space: a move, an evaluation or a time ends
  // in a blank that may hang one space width past the line; a piece of text (measured
  // without its trailing blanks), a bracket or a label ends at the line's edge.
  last.x = static_cast<int16_t>(last.x + free);
  // With 34 free and 3 movable entries the share is 35 / 3 = 11. The entries then shift by 1, 12
  // and 23, and the last one by 34. Rounding up can use the space too early: 5 free over 3 gives
  // shares of 2 and shifts of 3, 1 and 0, where std::max stops it going negative.
  const int share = (free + movable / 2) / movable;
  int remaining = free;
  // Each movable entry widens the gap on its right by one share; brackets and labels
  // move with the entry after them.
  for (int i = n - 2; i >= 0; --i) {
    if (!IsBracketOrLabel(line[i].flags)) remaining = std::max(0, remaining - share);
    line[i].x = static_cast<int16_t>(line[i].x + remaining);
  }
}

void FullNota::NewLine(int indent, bool justify) {
  // An opening bracket ending the line moves to the next one.
  NotaEntry carried;
  bool carry = false;
  int distance = 0;
  const int n = static_cast<int>(current_.size());
  // Two entries are needed, because the bracket's width is found as its right edge less that of
  // the entry before it. That distance places it again after the new indent.
  if (n >= 2 && (current_[n - 1].flags & 0x4000002) && !(current_[n - 1].flags & 0x2000)) {
    carried = current_[n - 1];
    distance = current_[n - 1].x - current_[n - 2].x;
    current_.pop_back();
    carry = true;
  }
  // An empty line is not stored, so two calls in a row leave no blank line. The end mark is added
  // after Justify, which must see the last real entry at the end.
  if (!current_.empty()) {
    if (options.justified && justify) Justify(current_);
    current_.push_back(NotaEntry{kNotaLineEnd, x_, 0, -1});
    lines_.push_back(std::move(current_));
  }
  current_.clear();
  x_ = static_cast<int16_t>(indent);
  if (carry) {
    x_ = static_cast<int16_t>(indent + distance);
    carried.x = x_;
    current_.push_back(carried);
  }
}

// The path is captured from cursor_ as it stands, so the cursor must already be inside the line
// whose entries will refer to this context. An index is returned because a later push_back may
// move the contexts in memory.
int FullNota::NewContext(const std::string& open, const std::string& close,
                         const std::string& label, int indent) {
  NotaContext c;
  c.path.Capture(cursor_);
  c.open = open;
  c.close = close;
  c.label = label.substr(0, kLabelField);
  c.indent = static_cast<int16_t>(indent);
  contexts_.push_back(std::move(c));
  return static_cast<int>(contexts_.size()) - 1;
}

void FullNota::LayText(const std::u32string& text, int from, int to, int textIndex, bool before,
                       int ply, int indent) {
  if (from >= to) return;
  // The marker has no width of its own; painting skips it. It refers to the context, while the
  // pieces that follow refer to pieces_.
  AddEntry(ply, context_, before ? kNotaTextBefore : kNotaTextAfter);
  // A piece holds at most three lines' worth of characters.
  const int ka = std::max(1, metrics_->TextWidth(3, "Ka"));
  // With lineWidth 300 and "Ka" 15 wide, a piece gets at most 60 characters. The lower bounds
  // prevent a division by zero and a piece of no characters, with which the loop below would never
  // advance.
  const int maxChars = std::max(1, 3 * lineWidth / ka);
  const int minRoom = metrics_->TextWidth(3, "ABCDEFGH");
  const uint32_t flags = kNotaSlot3 | (before ? kNotaPieceBefore : kNotaPieceAfter);
  auto widthOf = [&](int pos, int l) {
    while (l > 0 && text[pos + l - 1] == ' ') --l;  // trailing blanks do not count
    return metrics_->TextWidth(3, ToUtf8(std::u32string_view(text).substr(pos, l)));
  };
  int pos = from;
  while (pos < to) {
    if (text[pos] == '\n' || text[pos] == '\r') {
      // A break in the text ends its line unjustified, so a short last line is not stretched.
      // "\r\n" counts as one break.
      NewLine(indent, false);
      ++pos;
      if (pos < to && text[pos] == '\n' && text[pos - 1] == '\r') ++pos;
      continue;
    }
    // Starting a piece where fewer than about eight letters fit would only produce a tiny
    // fragment, so it moves to the next line.
    if (lineWidth - x_ < minRoom) NewLine(indent, true);
    int len = 0;
    while (pos + len < to && len < maxChars && text[pos + len] != '\n' && text[pos + len] != '\r')
      ++len;
    bool cut = false;
    // The piece is shortened at one break after another until it fits. At 8 characters or fewer it
    // is placed even if it hangs over the edge, so each round makes progress.
    while (len > 8 && x_ + widthOf(pos, len) > lineWidth) {
      const int shorter = BreakPosition(text.substr(pos), len);
      if (shorter >= len || shorter <= 0) break;
      len = shorter;
      cut = true;
    }
    pieces_.push_back(NotaTextPiece{static_cast<int16_t>(pos), static_cast<int16_t>(len),
                                    static_cast<int16_t>(textIndex), context_});
    Advance(widthOf(pos, len), indent, false);
    AddEntry(ply, static_cast<int32_t>(pieces_.size()) - 1, flags);
    pos += len;
    // After a cut the rest belongs on a new line. Without one the line stays open, and the next
    // move follows the text directly.
    if (cut || (pos < to && x_ >= lineWidth)) NewLine(indent, true);
  }
}

int FullNota::LayBefore(AnnotationSet* set, int ply, int indent) {
  if (!set) return 0;
  TrainingPayload* question = set->GetTraining();
  if (question && !options.noIcons) {
    uint32_t flags = kNotaSlot6 | kNotaTraining;
    if (question->ItemCount() > 0) flags |= question->IsAnswered() ? kNotaColour2 : kNotaColour1;
    PlaceText(6, " *** ", ply, context_, flags, indent);
  }
  // The mark is already placed at this point, so the reader sees that a question stands here, but
  // neither the texts before the move nor the move itself.
  if (question && options.stopAtQuestion && !question->IsAnswered()) return kStopped;
  for (int i = 0;; ++i) {
    const std::string t = set->DisplayText(kTextBefore, i, Settings().displayLanguages);
    if (t.empty()) break;
    const std::u32string text = ToU32(Shown(t));
    // A text that the filter emptied is passed over but keeps its index, because PieceText later
    // asks for texts by the same number. Only an empty display text ends the loop.
    if (text.empty()) continue;
    LayText(text, 0, static_cast<int>(text.size()), i, true, ply, indent);
  }
  return 0;
}

void FullNota::LayAfter(AnnotationSet* set, int ply, int indent, std::vector<Deferred>& rest) {
  if (!set) return;
  const uint32_t colour = options.colours ? 1 : 0;
  if (set->HasEngineEval()) {
    const EvalValue e = set->GetEngineEval();
    if (e.kind != kEvalNone)
      PlaceText(1, " " + e.ToText() + "/" + std::to_string(e.extra) + " ", ply, context_,
                kNotaEval | colour * kNotaColour3, indent);
  }
  if (set->HasTime()) {
    PackedTime t;
    t.value = static_cast<uint32_t>(set->GetTime());
    PlaceText(1, " " + t.ToText(false) + " ", ply, context_, kNotaTime | colour * kNotaColour4,
              indent);
  }
  if (!options.noIcons) {
    // One blank on either side of the icon. PaintLine relies on this when it draws at the right
    // edge less the icon and one blank.
    const int icon = iconWidth_ + 2 * spaceWidth_;
    const bool kinds[] = {set->HasArrows() || set->HasSquares(),
                          set->HasPawnStructure() || set->HasPiecePath(),
                          set->HasVideo(),
                          set->HasAudio(),
                          set->HasPicture(),
                          set->HasGame(),
                          set->HasContainer()};
    // Matched with `kinds` by position: the two lists must keep the same order and length.
    constexpr uint32_t kIcons[] = {kNotaIconArrows, kNotaIconPawns,  kNotaIconVideo,
                                   kNotaIconAudio,  kNotaIconPicture, kNotaIconGame,
                                   kNotaIconContainer};
    for (int k = 0; k < 7; ++k)
      if (kinds[k]) Place(1, icon, ply, context_, kIcons[k], indent);
    // The medal is 1.4 times sizeUnit wide, rounded: 12 gives 173 / 10 = 17. PaintLine repeats the
    // formula, and the two must agree.
    if (set->HasMedal() && set->GetMedal() != 0)
      Place(1, (sizeUnit * 14 + 5) / 10 + 2 * spaceWidth_, ply, context_, kNotaIconMedal, indent);
  }
  int i = 0;
  for (;; ++i) {
    const std::string t = set->DisplayText(kTextAfter, i, Settings().displayLanguages);
    if (t.empty()) break;
    const std::u32string text = ToU32(Shown(t));
    if (text.empty()) continue;
    int end = static_cast<int>(text.size());
    if (options.splitTexts) {
      const size_t mark = text.find_first_of(std::u32string{kSplitA, kSplitB});
      if (mark != std::u32string::npos) {
        end = static_cast<int>(mark);
        // With the mark at position 4, characters 0 to 3 are laid now and the text from 5 on waits
        // in `rest`. The caller lays it with LayDeferred once the variations are done.
        rest.push_back(Deferred{ply, i, end + 1});  // the mark itself is not shown
      }
    }
    LayText(text, 0, end, i, false, ply, indent);
  }
  if (EmbeddedGame* game = set->GetGame()) {
    // The description takes the index after the last display text, and PieceText recognises it by
    // that.
    const std::u32string text = ToU32(game->Description());
    LayText(text, 0, static_cast<int>(text.size()), i, false, ply, indent);
  }
}

void FullNota::LayDeferred(const std::vector<Deferred>& rest, int indent) {
  for (const Deferred& d : rest) {
    // The text is fetched again through the same filter as in LayAfter, so d.start still fits.
    // cursor_ must be back on the line that holds d.ply, as it is after LayVariations has ended
    // its lines.
    const std::u32string text = PieceText(SetOf(cursor_, d.ply), false, d.textIndex);
    LayText(text, d.start, static_cast<int>(text.size()), d.textIndex, false, d.ply, indent);
  }
}

bool FullNota::IsComplex() {
  const int ply = cursor_.Ply();
  const int count = cursor_.VariationCount(ply);
  for (int i = 0; i < count; ++i) {
    // Works on a copy, so cursor_ stays put. Each line is searched from its second move on,
    // because the list at its first move holds the line itself and its siblings.
    GameCursor probe = cursor_;
    if (probe.BeginLine(i) != 0 || probe.Forward() != 0) continue;
    for (; probe.Ply() < probe.LineEnd(); probe.Forward())
      if (probe.VariationCount(probe.Ply()) > 0 && ShowsVariationsOf(probe)) return true;
  }
  return false;
}

// Bit 1 of the list's flags marks it as folded. Without the folding option the bit is ignored and
// the variations are shown.
bool FullNota::ShowsVariationsOf(const GameCursor& at) const {
  const GameMove* m = at.GetVariationsAt(at.Ply());
  return !(options.folding && m && m->variations && (m->variations->flags & 1));
}

FullNota::Level FullNota::LevelOf(int level, bool complex, int count,
                                  const std::string& parentLabel) const {
  Level lv;
  lv.open = level == 1 ? "[" : "(";
  lv.separator = ";";
  lv.close = level == 1 ? "]" : ")";
  lv.style = level == 1 ? 0u : uint32_t{kNotaSlot5};
  if (options.labelled) {
    // A single variation, or a list without further branching, keeps its brackets.
    if (count < 2 || !complex) return lv;
    // The parent label without its ")" and blank, one character longer.
    std::string base = parentLabel.size() >= 2 ? parentLabel.substr(0, parentLabel.size() - 2) : "";
    if (static_cast<int>(base.size()) >= kLabelledDepth) return lv;
    lv.labels = true;
    lv.labelBase = base;
    // A list at the top gets "a) ", "b) ". Below "a) " the base is "a", which gives "a1) ", or
    // "aA) " from ten variations on. Below "a11) " the base has reached three characters and
    // brackets take over.
    lv.labelFirst = base.empty() ? 'a' : count <= 9 ? '1' : 'A';
    lv.style = 0;
    return lv;
  }
  // In this mode a label repeats its parent's in full: below "A) " comes "A) 1) ". Each level adds
  // three characters, which must still fit the label field.
  if (level > 1 && complex && static_cast<int>(parentLabel.size()) + 3 <= kLabelField) {
    lv.labels = true;
    lv.labelBase = parentLabel;
    lv.labelFirst = level == 2 ? 'A' : level == 4 ? 'a' : (count >= 10 ? 'a' : '1');
    lv.style = 0;
  }
  return lv;
}

// Lays one move with everything that belongs to it and answers false when an unanswered question
// stops the layout. The caller moves the cursor on. forceNext asks for a number on the following
// move, since variations have come between the two.
bool FullNota::LayPly(int level, int slot, uint32_t style, bool forceNumber, bool ownList,
                      const std::string& label, int indent, bool& forceNext) {
  forceNext = false;
  const int ply = cursor_.Ply();
  const GameMove& move = *cursor_.GetMove(ply);
  AnnotationSet* set = move.annotations;
  if (LayBefore(set, ply, indent) == kStopped) return false;
  const bool hasList = ownList && cursor_.VariationCount(ply) > 0;
  const bool shown = hasList && ShowsVariationsOf(cursor_);
  // The fold mark is placed for a folded list too; otherwise nothing in the line would show that
  // variations exist.
  if (hasList && options.folding) Place(slot, 2 * spaceWidth_ + iconWidth_, ply, context_, kNotaIconFold, indent);

  uint32_t flags = style | (forceNumber ? uint32_t{kNotaMoveNumber} : 0u);
  int ref = context_;
  if (options.colours && set) {
    if (set->HasColour() && set->GetColour() > 0) {
      // The colour is stored in a context, so a coloured move gets one to itself. context_ stays
      // as it was, and the entries after the move keep the line's own context. This colour takes
      // precedence over the critical-position one.
      ref = NewContext("", "", "", indent);
      contexts_[ref].colour = static_cast<int32_t>(set->GetColour());
    } else {
      constexpr uint32_t kCritical[4] = {0, kNotaColour3, kNotaColour1, kNotaColour2};
      const int critical = set->GetCriticalPos();
      if (critical >= 1 && critical <= 3) flags |= kCritical[critical];
    }
  }
  const DisplayText text = formatter_.FormatGameMove(move.Text(), GetSymbols(move), ply, forceNumber);
  PlaceText(slot, " " + text.ToUtf8() + " ", ply, ref, flags, indent);

  std::vector<Deferred> rest;
  LayAfter(set, ply, indent, rest);
  if (set && set->FindType(kDiagramAnnotation) >= 0) AddEntry(ply, context_, kNotaDiagram);
  if (shown) {
    const int laid = LayVariations(level + 1, label, indent);
    if (laid == kStopped) return false;
    forceNext = true;
    if (laid == kOwnLines) NewLine(indent, false);  // the line goes on below them
  }
  // Comes after the variations, so the second part of a split text stands below or behind them.
  LayDeferred(rest, indent);
  return true;
}

int FullNota::LayVariations(int level, const std::string& parentLabel, int indent) {
  const int ply = cursor_.Ply();
  const int count = cursor_.VariationCount(ply);
  const bool complex = IsComplex();
  const Level lv = LevelOf(level, complex, count, parentLabel);
  const int slot = SlotOf(lv.style);
  // With the indented option, level 1 and labelled lists start each variation on a line of its
  // own. Unlabelled level 1 variations then also get a bracket pair each, where other unlabelled
  // lists share one.
  const bool ownLines = options.indented && (level == 1 || lv.labels);
  const bool ownBrackets = options.indented && level == 1 && !lv.labels;
  int inner = indent;
  if (ownLines)
    inner = std::min(3 * spaceWidth_ * (complex ? level : level - 1), lineWidth / 2);
  const int saved = context_;
  for (int i = 0; i < count; ++i) {
    if (cursor_.BeginLine(i) != 0) continue;
    if (ownLines) NewLine(inner, false);
    std::string label = parentLabel;
    if (lv.labels) {
      // The variation's number is added to the first character: 'A' + 1 makes "B) ".
      label = lv.labelBase + static_cast<char>(lv.labelFirst + i) + ") ";
      context_ = NewContext("", lv.separator, label, inner);
      const uint32_t flags = kNotaLabel | (options.labelled && options.colours ? uint32_t{kNotaColour4} : 0u);
      PlaceText(6, contexts_[context_].label, ply, context_, flags, inner);
    } else {
      // In a shared pair, three variations end in ";", ";" and the closing bracket, and only the
      // first one opens it.
      const std::string close = ownBrackets || i + 1 == count ? lv.close : lv.separator;
      context_ = NewContext(lv.open, close, "", inner);
      if (i == 0 || ownBrackets) PlaceText(slot, lv.open, ply, context_, lv.style | kNotaBracket, inner);
    }
    const int start = cursor_.Ply();
    bool force = true;
    while (cursor_.Ply() < cursor_.LineEnd()) {
      bool next = false;
      // At the line's first move the list there holds this line and its siblings.
      if (!LayPly(level, slot, lv.style, force, cursor_.Ply() > start, label, inner, next))
        return kStopped;
      force = next;
      cursor_.Forward();
    }
    cursor_.EndLine();
    // Nested variations restore context_ before they return, so this is still the context made for
    // this line, even if contexts_ has grown since.
    PlaceText(slot, contexts_[context_].close, ply, context_, lv.style | kNotaClosing, inner);
  }
  context_ = saved;
  return ownLines ? kOwnLines : 0;
}

int FullNota::Layout(bool fromStart) {
  spaceWidth_ = static_cast<int16_t>(metrics_->TextWidth(1, " "));
  int w = 20, h = 20;
  metrics_->IconSize(w, h);
  const int lineHeight = metrics_->FontHeight(1) + metrics_->TextHeight();
  // Icons taller than a line are shrunk to a square of the line's height. Smaller ones are
  // centred: a 20 high icon in a 24 high line gets an offset of 2.
  if (lineHeight < h) w = h = lineHeight;
  iconWidth_ = static_cast<int16_t>(w);
  iconHeight_ = static_cast<int16_t>(h);
  iconOffset_ = static_cast<int16_t>((lineHeight - h) / 2);
  if (fromStart) {
    lines_.clear();
    contexts_.clear();
    pieces_.clear();
    current_.clear();
    cursor_.Rewind();
    formatter_.SetStart(cursor_.GetStartRecord());
    x_ = 0;
  } else {
    // The rest of the line, after a move-number column.
    current_.clear();
    x_ = static_cast<int16_t>(metrics_->TextWidth(2, "1234"));
  }
  context_ = NewContext("", "", "", 0);
  if (fromStart && options.startEntry) AddEntry(kNotaGameLevel, context_, 0);
  // Annotations of the game itself come before the first move. They use kNotaGameLevel in place of
  // a ply, which SetOf translates back.
  if (fromStart && cursor_.Game()) {
    if (AnnotationSet* game = cursor_.Game()->body.GameAnnotations()) {
      x_ = spaceWidth_;
      std::vector<Deferred> rest;
      LayAfter(game, kNotaGameLevel, 0, rest);
      LayDeferred(rest, 0);
      if (game->FindType(kDiagramAnnotation) >= 0) AddEntry(kNotaGameLevel, context_, kNotaDiagram);
    }
  }
  // Inside a variation the list at its first move holds the line and its siblings.
  const int lineStart = cursor_.Lines().Count() ? cursor_.Lines().Top().position.ply : -1;
  bool force = true;
  while (cursor_.Ply() < cursor_.LineEnd()) {
    bool next = false;
    if (!LayPly(0, 2, kNotaSlot2, force, cursor_.Ply() > lineStart, "", 0, next)) {
      // Stores the unfinished line, so the question mark placed by LayBefore is among the stored
      // lines.
      NewLine(0, false);
      return kStopped;
    }
    force = next;
    cursor_.Forward();
  }
  if (options.resultAtEnd && cursor_.Game()) {
    const GameResult r = cursor_.Game()->header.GetGameResult();
    if (r.result != kNoResult) {
      PlaceText(2, " " + r.ToText().ToUtf8(), cursor_.Ply(), context_, kNotaResult | kNotaSlot2, 0);
      NewLine(0, false);
    }
  }
  NewLine(0, false);
  return 0;
}

// Reading entries back.

AnnotationSet* FullNota::SetOf(const GameCursor& at, int ply) {
  // A ply is looked up on the line the cursor is in, so the cursor must have been restored to the
  // entry's line first.
  if (ply == kNotaGameLevel) return at.Game() ? at.Game()->body.GameAnnotations() : nullptr;
  return at.GetMove(ply)->annotations;
}

std::u32string FullNota::PieceText(AnnotationSet* set, bool before, int index) const {
  if (!set) return {};
  const std::string t = set->DisplayText(before ? kTextBefore : kTextAfter, index,
                                         Settings().displayLanguages);
  if (!t.empty() || before) return ToU32(Shown(t));
  // One past the display texts: the embedded game's description.
  if (EmbeddedGame* game = set->GetGame())
    if (set->DisplayText(kTextAfter, index - 1, Settings().displayLanguages).size() || index == 0)
      return ToU32(game->Description());
  return {};
}

// Moves `at` to the line in which the entry was laid. A piece reaches its context through pieces_,
// other entries hold it directly. An index out of range, such as the -1 of a line end, answers
// false.
bool FullNota::CursorOn(const NotaEntry& entry, GameCursor& at) const {
  const bool piece = entry.flags & (kNotaPieceBefore | kNotaPieceAfter);
  int context = entry.ref;
  if (piece) {
    if (entry.ref < 0 || entry.ref >= static_cast<int>(pieces_.size())) return false;
    context = pieces_[entry.ref].context;
  }
  if (context < 0 || context >= static_cast<int>(contexts_.size())) return false;
  const CursorPath& path = contexts_[context].path;
  return path.Restore(at, path.steps.empty() ? 0 : path.steps.back().ply) == 0;
}

std::string FullNota::EntryText(const NotaEntry& entry) const {
  const uint32_t f = entry.flags;
  if (entry.ply == kNotaLineEnd || (f & (kNotaIconMask | kNotaDiagram | kNotaTextBefore | kNotaTextAfter)))
    return {};
  if (entry.ply == kNotaGameLevel && f == 0) return {};  // the start entry
  const bool piece = f & (kNotaPieceBefore | kNotaPieceAfter);
  const NotaContext* context =
      !piece && entry.ref >= 0 && entry.ref < static_cast<int>(contexts_.size()) ? &contexts_[entry.ref] : nullptr;
  // All label bits must be set; an entry with only some of them goes on to the tests below.
  // Whatever passes every test down to the end is a move.
  if ((f & kNotaLabel) == kNotaLabel) return context ? context->label : "";
  if (f & kNotaBracket) return context ? context->open : "";
  if (f & kNotaClosing) return context ? context->close : "";
  if (f & kNotaTraining) return " *** ";
  GameCursor at = cursor_;
  if (f & kNotaResult) {
    const TQGame* game = cursor_.Game();
    return game ? " " + game->header.GetGameResult().ToText().ToUtf8() : "";
  }
  if (!CursorOn(entry, at)) return {};
  AnnotationSet* set = SetOf(at, entry.ply);
  if (piece) {
    const NotaTextPiece& p = pieces_[entry.ref];
    const std::u32string text = PieceText(set, f & kNotaPieceBefore, p.textIndex);
    // The text may have become shorter since the layout. Without this test substr would throw for
    // a start beyond its end.
    if (p.start >= static_cast<int>(text.size())) return {};
    return ToUtf8(std::u32string_view(text).substr(p.start, p.length));
  }
  if (f & kNotaEval) {
    const EvalValue e = set ? set->GetEngineEval() : EvalValue{};
    // Must stay the same string as in LayAfter, as must the time below: the layout reserved its
    // width, and PaintLine measures it again to find the left edge.
    return " " + e.ToText() + "/" + std::to_string(e.extra) + " ";
  }
  if (f & kNotaTime) {
    PackedTime t;
    t.value = set ? static_cast<uint32_t>(set->GetTime()) : 0;
    return " " + t.ToText(false) + " ";
  }
  const GameMove& move = *at.GetMove(entry.ply);
  NotationFormatter formatter;
  formatter.SetStart(at.GetStartRecord());
  return " " + formatter.FormatGameMove(move.Text(), GetSymbols(move), entry.ply, f & kNotaMoveNumber).ToUtf8() + " ";
}

void FullNota::PaintLine(NotationPainter& painter, int line, int y, int offsetIndex) const {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  const int shift = offsetIndex * metrics_->Offsets().first;
  // Neither start value is one an entry can have, so the first entry sets both font and colour.
  // After that the painter is called only on a change.
  int slot = -1;
  uint32_t colour = 0xFFFFFFFF;
  for (const NotaEntry& e : lines_[line]) {
    if (e.ply == kNotaLineEnd) break;
    if (e.flags & (kNotaDiagram | kNotaTextBefore | kNotaTextAfter)) continue;
    const int entrySlot = SlotOf(e.flags);
    if (entrySlot != slot) painter.SetFont(entrySlot);
    slot = entrySlot;
    uint32_t entryColour = kNamedColours[std::min<uint32_t>((e.flags & kNotaColourMask) >> 16, 4)];
    const bool piece = e.flags & (kNotaPieceBefore | kNotaPieceAfter);
    const int ctx = piece ? (e.ref >= 0 && e.ref < static_cast<int>(pieces_.size()) ? pieces_[e.ref].context : -1)
                          : e.ref;
    // A colour stored in the context outranks the named one. kNotaRgb tells the painter that the
    // value is a colour and not an index.
    if (ctx >= 0 && ctx < static_cast<int>(contexts_.size()) && contexts_[ctx].colour > 0)
      entryColour = kNotaRgb | RgbOf(static_cast<uint32_t>(contexts_[ctx].colour));
    if (entryColour != colour) painter.SetColour(entryColour);
    colour = entryColour;
    const int right = e.x - shift;
    switch (e.flags & kNotaIconMask) {
      case 0:
        break;
      case kNotaIconMedal: {
        GameCursor at = cursor_;
        AnnotationSet* set = CursorOn(e, at) ? SetOf(at, e.ply) : nullptr;
        const int width = (sizeUnit * 14 + 5) / 10;
        painter.DrawMedals(right - width - spaceWidth_, y + iconOffset_, width, sizeUnit,
                           static_cast<uint16_t>(set ? set->GetMedal() : 0));
        // Goes on to the next entry of the line, so an icon does not reach the text drawing below.
        continue;
      }
      case kNotaIconFold: {
        GameCursor at = cursor_;
        const GameMove* m = CursorOn(e, at) ? at.GetVariationsAt(e.ply) : nullptr;
        // The state is read from the game while painting, and so is the choice between icon 0 for
        // folded and 1 for open.
        const bool folded = m && m->variations && (m->variations->flags & 1);
        painter.DrawIcon(right - iconWidth_ - spaceWidth_, y + iconOffset_, folded ? 0 : 1);
        continue;
      }
      default:
        painter.DrawIcon(right - iconWidth_ - spaceWidth_, y + iconOffset_, IconOf(e.flags));
        continue;
    }
    std::string text = EntryText(e);
    // A piece of text was laid out by its width without trailing blanks: measured with
    // them it would start over the blank that ends the move before it.
    if (piece)
      while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) painter.DrawText(right - metrics_->TextWidth(entrySlot, text), y, text);
  }
}

}  // namespace zh
