// Where the games of a PGN text begin, found in pieces: a file is read chunk by chunk
// and each chunk fed in turn, so that no more of the file than one chunk is held in
// memory and a file that another program cuts while it is read simply ends early.
//
// A game starts at its first tag (or at a comment before it), or, without tags, at its
// first movetext token after the previous result. Brace comments, ';' comments and
// lines starting with '%' are skipped, so tag-like text inside them starts nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zh {

class PgnGameFinder {
 public:
  // How the text fed so far ends. A game written after a text that ends inside a
  // comment or a variation, or inside a tag section, would be read as part of it.
  enum class Ending { kClosed, kInComment, kInVariation, kInTags };

  // The next bytes of the text. A text that starts with the UTF-8 byte-order mark has
  // it in its first piece (a first piece shorter than the mark is the whole text).
  void Feed(std::string_view bytes);
  // The starts found so far; then, once the text is complete, its size as the last
  // entry. The finder is spent afterwards.
  std::vector<uint64_t> Finish();
  Ending End() const;
  uint64_t Fed() const { return offset_; }

 private:
  enum class Mode : uint8_t { kSpace, kLine, kBrace, kToken };
  enum class Phase : uint8_t { kBetween, kTags, kMoves };
  static constexpr uint64_t kNone = ~uint64_t{0};

  // Scanning from position i of the piece; each answers where it stopped.
  size_t Space(std::string_view t, size_t i);
  size_t Element(std::string_view t, size_t i);
  size_t Token(std::string_view t, size_t i);
  void Open(uint64_t at, bool tag);
  void EndToken();

  std::vector<uint64_t> starts_;
  uint64_t offset_ = 0;                  // bytes fed before the current piece
  uint64_t pending_ = kNone;             // a comment that may open the next game
  uint64_t tokenStart_ = 0;
  uint64_t tokenLength_ = 0;
  char tokenHead_[3] = {};               // its first bytes, enough to tell a result
  Mode mode_ = Mode::kSpace;
  Phase phase_ = Phase::kBetween;
  bool lineStart_ = true;
  uint32_t depth_ = 0;                   // variations open in the current game
};

}  // namespace zh
