/*
 * Judges a game against annotation criteria in stages, the cheap ones first. Match tests the
 * header's type, content flags and medals, and opens the game's annotation block only when a
 * criterion depends on single moves. It then reads the sets in block order and stops at the first
 * one MatchSet accepts. Text criteria go through a character-wise upper case search on decoded
 * UTF-8. Recompute must run after the criteria or the medal mask change, since Match relies on
 * `active`.
 */
#include "database/masks/annotation_mask.h"

#include <vector>

#include "core/toolbox/utf8.h"
#include "database/game/annotation_set.h"
#include "database/game/game_header.h"
#include "database/search_mask.h"
#include "database/storage/annotation_file.h"

namespace zh {

namespace {

// Content-flag bits that each criterion byte asks of the item; 0 for none.
constexpr uint32_t kItemBits[AnnotationMask::kCriteria] = {
    1u << 4 | 1u << 5,   // squares or arrows: coloured squares, or arrows
    7u << 16, 1u << 9, 1u << 0, 1u << 1,
    0,                   // type bit 7 is tested on the type word
    1u << 2, 1u << 3, 1u << 20, 1u << 21, 1u << 19,
    1u << 24, 1u << 24, 1u << 24,
    0,                   // whole words
};
// Bit 7 of the item's type word (the criterion of the same name asks for it).
constexpr int kTypeWordBit7 = 0x80;
// The key of the game-level set in a block.
constexpr int32_t kGameSetKey = 0xFFFFFF;

// Covers ASCII and Latin-1 only: above 0xFF nothing is a letter, and 0xD7 and 0xF7 are the
// multiplication and division signs amid the accented letters.
bool IsLatinLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  return c <= 0xFF && c != 0xD7 && c != 0xF7;
}

bool IsWordCharacter(char32_t c) {
  return IsLatinLetter(c) || (c >= '0' && c <= '9');
}

// Latin-1 small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. The capital of 0xFF
// lies outside Latin-1, and 0xDF stays as it is.
char32_t UpperCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  return c;
}

std::vector<char32_t> UpperCharacters(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text, i);
    out.push_back(UpperCase(c.code));
    i += c.length;
  }
  return out;
}

}  // namespace

bool ContainsUpperCase(std::string_view text, std::string_view needle, bool wholeWords) {
  const std::vector<char32_t> t = UpperCharacters(text), n = UpperCharacters(needle);
  if (n.empty()) return true;
  // Adding on the left avoids the unsigned wrap that t.size() - n.size() would give for a needle
  // longer than the text.
  for (size_t p = 0; p + n.size() <= t.size(); ++p) {
    size_t i = 0;
    while (i < n.size() && t[p + i] == n[i]) ++i;
    if (i < n.size()) continue;
    if (!wholeWords) return true;
    // An occurrence inside a longer word does not end the search: for MATE in "checkmate, mate"
    // the first is preceded by K, the second stands alone and matches.
    const bool before = p > 0 && IsWordCharacter(t[p - 1]);
    const bool after = p + n.size() < t.size() && IsWordCharacter(t[p + n.size()]);
    if (!before && !after) return true;
  }
  return false;
}

void AnnotationMask::Reset() {
  *this = AnnotationMask();
}

// The left-out criteria cannot call for a look at the block: three are settled by MatchFlags and
// whole words only modifies the text search.
void AnnotationMask::Recompute() {
  active = medalMask != 0;
  for (int c = 0; c < kCriteria; ++c)
    if (criteria[c] && c != kSetUpPosition && c != kContentBit1 && c != kTypeBit7 && c != kWholeWords)
      active = 1;
}

// Relies on the enum order from kTextAnnotations to kCriticalKind3. kSquaresOrArrows lies before
// that range, so Match asks for it separately.
bool AnnotationMask::AnyPerMoveCriterion() const {
  for (int c = kTextAnnotations; c <= kCriticalKind3; ++c)
    if (criteria[c] && c != kContentBit19) return true;
  return false;
}

// Each criterion set needs at least one of its bits: with squares or arrows wanted, bit 5 alone
// will do. The three critical kinds share bit 24, so only MatchSet can tell them apart.
bool AnnotationMask::ItemBitsPresent(uint32_t content) const {
  for (int c = 0; c < kCriteria; ++c)
    if (criteria[c] && kItemBits[c] && !(content & kItemBits[c])) return false;
  return true;
}

int32_t AnnotationMask::MatchFlags(const GameHeader& header) const {
  const uint32_t content = header.GetContentFlags();
  if ((criteria[kTextAnnotations] && !(content & 4)) || (criteria[kSetUpPosition] && !(content & 1)) ||
      (criteria[kContentBit1] && !(content & 2)) ||
      (criteria[kTypeBit7] && !(header.record.type & kTypeWordBit7)))
    return kNoMatchingPly;
  return 0;
}

// One of the two texts is enough. The empty one must be skipped, as an empty needle is found in
// every text.
bool AnnotationMask::MatchText(std::string_view text) const {
  if (text1.empty() && text2.empty()) return true;
  const bool whole = criteria[kWholeWords] != 0;
  return (!text1.empty() && ContainsUpperCase(text, text1, whole)) ||
         (!text2.empty() && ContainsUpperCase(text, text2, whole));
}

// One equal slot of the three is enough, and a zero on either side never counts. Different codes
// also agree when they have the same non-empty symbol bytes.
bool AnnotationMask::MatchSymbols(uint32_t packed) const {
  if (symbols.Pack() == 0) return true;
  const MoveSymbols have = MoveSymbols::Unpack(packed);
  const auto same = [](int want, int got) {
    if (want == 0 || got == 0) return false;
    if (want == got) return true;
    const std::string_view a = SymbolBytes(want), b = SymbolBytes(got);
    return !a.empty() && a == b;
  };
  return same(symbols.move, have.move) || same(symbols.position, have.position) ||
         same(symbols.prefix, have.prefix);
}

// One hit is enough here, although the header had to show the bits of all criteria. Critical
// positions and medals come last, so a set that also has a text hit is not late.
bool AnnotationMask::MatchSet(const AnnotationSet& set, bool& late) const {
  late = false;
  if (criteria[kTextAnnotations]) {
    for (uint16_t type : {uint16_t{kTextAfter}, uint16_t{kTextBefore}})
      for (int i = 0; i < set.Count(); ++i) {
        const AnnotationEntry& e = set.EntryAt(i);
        if (e.type == type && MatchText(e.Text())) return true;
      }
  }
  if (criteria[kSymbolAnnotations] && set.HasSymbols() && MatchSymbols(set.GetSymbols())) return true;
  if (criteria[kPawnStructures] && set.HasPawnStructure()) return true;
  if (criteria[kPiecePaths] && set.HasPiecePath()) return true;
  if (criteria[kSquaresOrArrows] && (set.HasSquares() || set.HasArrows())) return true;
  if (set.HasCriticalPos()) {
    const int kind = set.GetCriticalPos();
    if (kind >= 1 && kind <= 3 && criteria[kCriticalKind1 + kind - 1]) return late = true;
  }
  if (medalMask && set.HasMedal() && (set.GetMedal() & medalMask)) return late = true;
  return false;
}

int32_t AnnotationMask::Match(const GameHeader& header, int number, FileTqa* annotations) const {
  if (!header.IsGame()) return kNoMatchingPly;
  if (MatchFlags(header) == kNoMatchingPly) return kNoMatchingPly;
  const uint32_t content = header.GetContentFlags();
  const bool medalsMet = (header.GetMedals() & medalMask) != 0;
  if (medalMask && !medalsMet) return kNoMatchingPly;
  if (!active && !medalMask) return 0;

  const int64_t offset = header.GetTqaOffset();
  if (annotations && offset > 0) {
    if (!ItemBitsPresent(content)) return kNoMatchingPly;
    // What remains are criteria the content flags have already answered, so the game matches as a
    // whole without reading its block.
    if (!AnyPerMoveCriterion() && !medalMask && !criteria[kSquaresOrArrows]) return 0;
    if (annotations->BeginRead(static_cast<uint32_t>(offset), static_cast<uint32_t>(number)) == 0) {
      AnnotationSet set;
      for (;;) {
        set.Clear();
        int32_t key = -1;
        if (annotations->ReadNextSet(set, key) != 0 || key < 0) break;
        if (key == kGameSetKey) continue;
        bool late = false;
        // A critical position in the set with key 12 gives ply 13, a text there gives 12.
        if (MatchSet(set, late)) return late ? key + 1 : key;
      }
    }
  }
  // Reached without a file or block, after a read error, or when no set matched. The header's
  // medals then still carry the game as a whole.
  return medalsMet ? 0 : kNoMatchingPly;
}

}  // namespace zh
