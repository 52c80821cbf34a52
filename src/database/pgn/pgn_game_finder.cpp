/*
 * Scans PGN text fed in pieces and collects the absolute byte offsets at which games begin. Feed
 * dispatches on the current mode: Space passes blanks and hands the next character to Element,
 * which starts a tag line, a comment or a token. EndToken and tag lines move the phase between
 * tags, moves and the gap after a result, and Open records a start when a new game begins. Mode,
 * phase and token head persist between calls, so a piece may end anywhere; Finish comes last
 * because it moves the starts out.
 */
#include "database/pgn/pgn_game_finder.h"

#include <algorithm>
#include <cstring>

namespace zh {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

bool IsDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '{' ||
         c == '}' || c == '(' || c == ')' || c == ';' || c == '[' || c == ']' || c == '$';
}

}  // namespace

void PgnGameFinder::Feed(std::string_view t) {
  // The skipped mark still counts in offset_, so starts are offsets into the whole text.
  size_t i = offset_ == 0 && t.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  while (i < t.size()) {
    switch (mode_) {
      case Mode::kSpace:
        i = Space(t, i);
        break;
      case Mode::kLine: {
        const char* end = std::find_if(t.data() + i, t.data() + t.size(), IsLineEnd);
        i = static_cast<size_t>(end - t.data());
        // The line end itself is left for Space, which needs it to set lineStart_.
        if (i < t.size()) mode_ = Mode::kSpace;
        break;
      }
      case Mode::kBrace: {
        const size_t close = t.find('}', i);
        i = close == std::string_view::npos ? t.size() : close + 1;
        if (close != std::string_view::npos) mode_ = Mode::kSpace;
        break;
      }
      case Mode::kToken:
        i = Token(t, i);
        break;
    }
  }
  offset_ += t.size();
}

size_t PgnGameFinder::Space(std::string_view t, size_t i) {
  while (i < t.size()) {
    const char c = t[i];
    if (IsLineEnd(c)) {
      lineStart_ = true;
      ++i;
    } else if (c == ' ' || c == '\t') {
      // Blanks leave lineStart_ set, so an indented '[' or '%' still counts as first on its line.
      ++i;
    } else if (lineStart_ && c == '%') {
      mode_ = Mode::kLine;
      return i + 1;
    } else {
      return Element(t, i);
    }
  }
  return i;
}

size_t PgnGameFinder::Element(std::string_view t, size_t i) {
  const char c = t[i];
  const uint64_t at = offset_ + i;
  const bool atLineStart = lineStart_;
  lineStart_ = false;
  if (c == '[' && atLineStart) {
    // Only the first tag of a section opens a game; later ones find the phase already kTags.
    if (phase_ != Phase::kTags) Open(at, true);
    phase_ = Phase::kTags;
    mode_ = Mode::kLine;
  } else if (c == '{' || c == ';') {
    if (phase_ == Phase::kBetween && pending_ == kNone) pending_ = at;
    mode_ = c == '{' ? Mode::kBrace : Mode::kLine;
  } else {
    tokenStart_ = at;
    tokenLength_ = 1;
    tokenHead_[0] = c;
    if (IsDelimiter(c)) {
      EndToken();
    } else {
      mode_ = Mode::kToken;
    }
  }
  return i + 1;
}

size_t PgnGameFinder::Token(std::string_view t, size_t i) {
  const size_t from = i;
  while (i < t.size() && !IsDelimiter(t[i])) ++i;
  // Fills the head across pieces: "1/2-1/2" cut after "1" puts '/' and '2' in slots 1 and 2, and
  // the length ends at 7.
  for (size_t k = from; k < i && tokenLength_ + (k - from) < sizeof tokenHead_; ++k)
    tokenHead_[tokenLength_ + (k - from)] = t[k];
  tokenLength_ += i - from;
  if (i < t.size()) {
    EndToken();
    mode_ = Mode::kSpace;
  }
  return i;
}

namespace {

// The full length matters because the head holds three bytes: "1-0x" has head "1-0" but length 4,
// so it is no result.
bool IsResult(const char* head, uint64_t length) {
  const std::string_view h(head, static_cast<size_t>(std::min<uint64_t>(length, 3)));
  return (length == 3 && (h == "1-0" || h == "0-1")) || (length == 1 && h == "*") || h == "1/2";
}

}  // namespace

void PgnGameFinder::EndToken() {
  const char c = tokenHead_[0];
  if (c == ')') {
    if (depth_ > 0) --depth_;
  } else if (c != '}' && c != ']') {
    if (phase_ == Phase::kBetween) Open(tokenStart_, false);
    phase_ = IsResult(tokenHead_, tokenLength_) ? Phase::kBetween : Phase::kMoves;
    if (c == '(') ++depth_;
  }
  mode_ = Mode::kSpace;
}

void PgnGameFinder::Open(uint64_t at, bool tag) {
  // A comment before a game's first tag belongs to no game; one before a game without
  // tags is its first comment.
  starts_.push_back(pending_ != kNone && !tag ? pending_ : at);
  pending_ = kNone;
  depth_ = 0;
}

std::vector<uint64_t> PgnGameFinder::Finish() {
  // A last token with no delimiter after it may still open a game.
  if (mode_ == Mode::kToken) EndToken();
  starts_.push_back(offset_);
  return std::move(starts_);
}

PgnGameFinder::Ending PgnGameFinder::End() const {
  if (mode_ == Mode::kBrace) return Ending::kInComment;
  // A token cut by the end is a move or a result once a line end follows.
  Phase phase = phase_;
  if (mode_ == Mode::kToken) phase = IsResult(tokenHead_, tokenLength_) ? Phase::kBetween : Phase::kMoves;
  if (phase == Phase::kTags) return Ending::kInTags;
  if (phase == Phase::kMoves && depth_ > 0) return Ending::kInVariation;
  return Ending::kClosed;
}

}  // namespace zh
