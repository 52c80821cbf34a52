/*
 * Converts annotations between in-memory entries and stored records, with one table, RuleOf,
 * steering both directions. Encoding picks a helper by the type's layout; it fills the payload
 * behind the header and answers the record's length, or 0 for no record. Decoding checks the size
 * against the same rule, and a record of unknown type or unreadable payload is kept as raw bytes
 * that a later encode writes back under a new key. No state is shared: the caller owns the buffer,
 * and each encode starts at its first byte. Two further functions tell what storing a text would
 * cut or replace.
 */
#include "database/storage/annotation_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/toolbox/big_endian.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/utf8.h"
#include "database/game/annotation_set.h"
#include "database/game/embedded_game.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/storage/shared_tables.h"
#include "database/game/training_payload.h"

namespace zh {

namespace {

constexpr int kMaxPayload = kRecordBufferSize - kRecordHeaderSize;
constexpr int kTextHeaderSize = 8;

// How a type's payload is stored and which record lengths are well formed.
enum class Layout : uint8_t {
  kUnknown,  // kept whole as type 127
  kText,     // sub-kind, language letter, display-set text
  kMedia,    // display-set file name
  kBytes,    // raw bytes
  kSymbols,  // up to three symbol bytes
  kNone,     // bare header
  kByte,     // one value byte
  kLong,     // 32-bit value
  kTraining,
  kGame,
};

struct Rule {
  Layout layout;
  uint16_t minLength;
  uint16_t maxLength;   // 0: no limit
  uint16_t writeLimit;  // payload bytes written at most
};

constexpr Rule kUnknownRule = {Layout::kUnknown, kRecordHeaderSize, 0, kMaxPayload};

// The minimum lengths let DecodeKnown read fixed bytes without further checks: 8 covers a text's
// sub-kind and language letter, 7 a value byte, 10 a 32-bit value. A new type needs only a row
// here if an existing layout fits it.
constexpr Rule RuleOf(int type) {
  switch (type) {
    case kTextAfter:
    case kText32:
    case kTextBefore: return {Layout::kText, kTextHeaderSize, 0, kMaxRecordTextBytes};
    case kSymbolsAnnotation: return {Layout::kSymbols, 6, 0, kMaxSymbolBytes};
    case kSquaresAnnotation:
    case kArrowsAnnotation:
    case kPiecePathAnnotation: return {Layout::kBytes, 6, 0, kMaxPayload};
    case kEngineEvalAnnotation: return {Layout::kBytes, 6, 0, kMaxShortTextBytes};
    case kAudioAnnotation:
    case kPictureAnnotation:
    case kVideoAnnotation: return {Layout::kMedia, 6, 0, kMaxShortTextBytes};
    case kDiagramAnnotation: return {Layout::kNone, 6, 6, 0};
    case kPawnStructureAnnotation:
    case kCriticalPosAnnotation: return {Layout::kByte, 7, 7, 1};
    case kClockTimeAnnotation:
    case kDateAnnotation:
    case kMClassAnnotation:
    case kEClassAnnotation:
    case kMedalAnnotation:
    case kColourAnnotation: return {Layout::kLong, 10, 0, 4};
    case kTrainingAnnotation: return {Layout::kTraining, 6, 0, kMaxPayload};
    case kGameAnnotation: return {Layout::kGame, 6, 0, kMaxPayload};
    default: return kUnknownRule;
  }
}

// Value types written only when their value is not zero.
constexpr bool SkipsZero(int type) {
  return type == kSymbolsAnnotation || type == kDateAnnotation || type == kMedalAnnotation ||
         type == kColourAnnotation;
}

// The payload must already be in place and no longer than kMaxPayload, or the 16-bit length would
// wrap. A payload of 4 bytes gives length 10.
uint16_t Finish(uint8_t* buffer, uint32_t key, int type, size_t payload) {
  AnnoRec header{key & 0xFFFFFF, static_cast<uint16_t>(type),
                 static_cast<uint16_t>(kRecordHeaderSize + payload)};
  header.Write(buffer);
  return header.length;
}

uint16_t PutBytes(uint8_t* buffer, uint32_t key, int type, std::string_view bytes, size_t limit) {
  // Longer input is cut without notice: a media name of 300 stored bytes keeps 254, and the
  // record's length is 260.
  const size_t n = std::min(bytes.size(), limit);
  std::memcpy(buffer + kRecordHeaderSize, bytes.data(), n);
  return Finish(buffer, key, type, n);
}

uint16_t EncodeText(const AnnotationEntry& e, uint8_t* buffer, uint32_t key) {
  // Converted before it is measured, because the limit counts stored bytes and not UTF-8 bytes.
  const std::string stored = Utf8ToDisplay(e.Text());
  const size_t n = std::min(stored.size(), size_t{kMaxRecordTextBytes});
  // The entry's key packs both header bytes of a text: 0x020001 puts 2 in byte 6 and the letter of
  // language 1 in byte 7. The record's own key is the separate `key` argument.
  buffer[6] = static_cast<uint8_t>(e.key >> 16);
  buffer[7] = static_cast<uint8_t>(LetterOfLanguage(static_cast<int>(e.key & 0xFFFF)));
  std::memcpy(buffer + kTextHeaderSize, stored.data(), n);
  // The 2 counts the sub-kind and the language letter, which belong to the payload, so the largest
  // text record is 6 + 2 + 65520 = 65528 bytes.
  return Finish(buffer, key, e.type, 2 + n);
}

uint16_t EncodeSymbols(uint32_t value, uint8_t* buffer, uint32_t key) {
  // High zero bytes are dropped, but a zero below a used byte stays, since a symbol's position
  // carries meaning on reading. Value 0x000500 gives n = 2, the bytes 00 05 and a record of 8
  // bytes.
  int n = kMaxSymbolBytes;
  while (n > 0 && ((value >> (8 * (n - 1))) & 0xFF) == 0) --n;
  // Lowest byte first, unlike the big-endian numbers elsewhere in the record; DecodeKnown puts
  // them back in the same order.
  for (int i = 0; i < n; ++i) buffer[kRecordHeaderSize + i] = static_cast<uint8_t>(value >> (8 * i));
  return Finish(buffer, key, kSymbolsAnnotation, static_cast<size_t>(n));
}

uint16_t EncodeObject(const std::vector<uint8_t>& payload, uint8_t* buffer, uint32_t key, int type) {
  // An object too large for one record makes none rather than a cut one.
  if (payload.empty() || payload.size() > size_t{kMaxPayload}) return 0;
  std::memcpy(buffer + kRecordHeaderSize, payload.data(), payload.size());
  return Finish(buffer, key, type, payload.size());
}

uint16_t EncodeTraining(const AnnotationEntry& e, uint8_t* buffer, uint32_t key) {
  const TrainingPayload* holder = e.Training();
  if (!holder) return 0;
  std::string out;
  holder->Write(out);
  return EncodeObject(std::vector<uint8_t>(out.begin(), out.end()), buffer, key, e.type);
}

uint16_t EncodeGame(const AnnotationEntry& e, uint8_t* buffer, uint32_t key) {
  const EmbeddedGame* game = e.Game();
  // An EmbeddedGame without a game still writes a four-byte payload, so without this test it would
  // become a record of 10 bytes.
  if (!game || !game->Game()) return 0;
  std::vector<uint8_t> payload;
  game->Write(payload);
  return EncodeObject(payload, buffer, key, e.type);
}

// A kept record: its bytes as read, with the key it is written under now and its own
// size as length.
uint16_t EncodeKept(const AnnotationEntry& e, uint8_t* buffer, uint32_t key) {
  const std::string& bytes = e.Text();
  // A shorter string has no full header to patch, and a longer one fits neither the buffer nor the
  // length field.
  if (bytes.size() < size_t{kRecordHeaderSize} || bytes.size() > size_t{kRecordBufferSize}) return 0;
  std::memcpy(buffer, bytes.data(), bytes.size());
  // Only bytes 0-2 and 4-5 are replaced. Byte 3 keeps the type that was read, so the in-memory
  // type 127 does not reach the disk.
  PutBigEndian(buffer, 3, key & 0xFFFFFF);
  PutBigEndian(buffer + 4, 2, static_cast<uint32_t>(bytes.size()));
  return static_cast<uint16_t>(bytes.size());
}

bool IsString(const AnnotationEntry& e) {
  return std::holds_alternative<std::string>(e.payload);
}

std::string Bytes(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The key of a kept record belongs to the set that holds it and is given again when
// it is written, so it is kept as 0, like a length that disagrees with the size.
void KeepWhole(AnnotationEntry& entry, const uint8_t* record, size_t size) {
  std::string bytes = Bytes(record, size);
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  PutBigEndian(b, 3, 0);
  // The clamp keeps the field from wrapping, as 65536 would become 0. The string still holds every
  // byte, and EncodeKept goes by its size.
  PutBigEndian(b + 4, 2, static_cast<uint32_t>(std::min(size, size_t{0xFFFF})));
  entry = AnnotationEntry(kUnknownAnnotation, 0, std::move(bytes));
}

// Fills the entry from a well-formed record; false when the payload does not read.
bool DecodeKnown(AnnotationEntry& entry, int type, Layout layout, const uint8_t* record, size_t size) {
  const uint8_t* payload = record + kRecordHeaderSize;
  const size_t n = size - kRecordHeaderSize;
  // The entry is overwritten before the payload is known to read, so after a false answer the
  // caller must replace it, as DecodeAnnotationEntry does with KeepWhole. The zero key is also
  // what the symbol bytes are or-ed into.
  entry = AnnotationEntry(static_cast<uint16_t>(type), 0, {});
  switch (layout) {
    case Layout::kText:
      entry.key = TextKey(record[6], LanguageFromLetter(static_cast<char>(record[7])));
      entry.payload = DisplayToUtf8(std::string_view(reinterpret_cast<const char*>(record + 8), size - 8));
      return true;
    case Layout::kMedia:
      entry.payload = DisplayToUtf8(std::string_view(reinterpret_cast<const char*>(payload), n));
      return true;
    case Layout::kBytes: entry.payload = Bytes(payload, n); return true;
    case Layout::kSymbols:
      // The bytes 00 05 give key 0x0500. A bare header is accepted too and leaves key 0, which
      // makes no record when encoded again.
      for (size_t i = 0; i < std::min(n, size_t{kMaxSymbolBytes}); ++i)
        entry.key |= uint32_t{payload[i]} << (8 * i);
      return true;
    case Layout::kNone: return true;
    case Layout::kByte: entry.key = payload[0]; return true;
    case Layout::kLong: entry.key = GetBigEndian(payload, 4); return true;
    case Layout::kTraining: {
      auto holder = CreateTrainingPayload();
      // Without a holder the payload cannot be represented, so the answer false has the record
      // kept whole.
      if (!holder) return false;
      holder->Read(std::string_view(reinterpret_cast<const char*>(payload), n));
      entry.payload = std::move(holder);
      return true;
    }
    case Layout::kGame: {
      auto game = std::make_unique<EmbeddedGame>();
      // Only a payload that the game writes back byte for byte is taken as a game;
      // any other is kept whole, so that saving loses nothing.
      if (game->Read(payload, static_cast<int>(n)) != static_cast<int>(n)) return false;
      std::vector<uint8_t> again;
      // Reading to the end is not enough, because Read can normalise values: a result byte of 5 is
      // read as 5 & 3 = 1 and could not be written back as 5.
      game->Write(again);
      // The sizes are compared first, since std::equal takes the length from `again` alone and
      // would otherwise run past the payload.
      if (again.size() != n || !std::equal(again.begin(), again.end(), payload)) return false;
      entry.payload = std::move(game);
      return true;
    }
    case Layout::kUnknown: break;
  }
  return false;
}

}  // namespace

// Needs six readable bytes. 00 00 2A 52 00 0A gives key 42, type 82 and length 10.
AnnoRec AnnoRec::Read(const uint8_t* bytes) {
  return {GetBigEndian(bytes, 3), bytes[3], static_cast<uint16_t>(GetBigEndian(bytes + 4, 2))};
}

void AnnoRec::Write(uint8_t* bytes) const {
  PutBigEndian(bytes, 3, key & 0xFFFFFF);
  bytes[3] = static_cast<uint8_t>(type);
  PutBigEndian(bytes + 4, 2, length);
}

int AnnoProlog::Read(const uint8_t* bytes) {
  const AnnoRec header = AnnoRec::Read(bytes);
  // Tested before any field is assigned, so a refused prolog leaves the object as it was. The
  // caller must supply kPrologSize readable bytes, as the length tested is only what the header
  // claims.
  if (header.type != kPrologType || header.length < kPrologSize) return 1;
  game = header.key;
  recordCount = GetBigEndian(bytes + 7, 3);
  blockLength = GetBigEndian(bytes + 10, 4);
  return 0;
}

void AnnoProlog::Write(uint8_t* bytes) const {
  AnnoRec{game, kPrologType, kPrologSize}.Write(bytes);
  // Byte 6 repeats the prolog's size, 14; Read passes over it.
  bytes[6] = kPrologSize;
  PutBigEndian(bytes + 7, 3, recordCount);
  PutBigEndian(bytes + 10, 4, blockLength);
}

bool TextIsCut(const AnnotationEntry& e) {
  if (e.type == kUnknownAnnotation || RuleOf(e.type).layout != Layout::kText || !IsString(e)) return false;
  constexpr size_t kLimit = kMaxRecordTextBytes;
  // The UTF-8 size is compared first to spare most texts the conversion; only the stored size
  // decides whether the record cuts a longer one.
  return e.Text().size() > kLimit && Utf8ToDisplay(e.Text()).size() > kLimit;
}

namespace {

// Adds to `lost` the characters of the set's texts that have no display byte.
void CollectLost(const AnnotationSet* set, std::string& lost) {
  if (!set) return;
  for (int i = 0; i < set->Count(); ++i) {
    const AnnotationEntry& e = set->EntryAt(i);
    if (e.type == kUnknownAnnotation || RuleOf(e.type).layout != Layout::kText || !IsString(e)) continue;
    const std::string& text = e.Text();
    bool lossy = false;
    // One conversion of the whole text settles the common case; the walk by character runs only
    // when something was lost.
    Utf8ToDisplay(text, &lossy);
    if (!lossy) continue;
    for (size_t pos = 0; pos < text.size();) {
      const Utf8Char c = DecodeUtf8(text, pos);
      // A sequence that does not decode counts as one byte, so the loop still advances.
      const size_t length = c.length ? c.length : 1;
      const std::string_view one = std::string_view(text).substr(pos, length);
      pos += length;
      if (static_cast<uint8_t>(one[0]) < 0x80) continue;
      bool charLossy = false;
      Utf8ToDisplay(one, &charLossy);
      // A substring search is enough to find repeats: in valid UTF-8 a character's first byte
      // cannot occur inside another character.
      if (!charLossy || lost.find(one) != std::string::npos) continue;
      if (!lost.empty()) lost += ' ';
      lost += one;
    }
  }
}

// Follows reading order: a move's own annotations, then its variations to any depth, then the next
// move. This fixes the order of the characters reported.
void CollectLost(const MoveLine& line, std::string& lost) {
  for (const GameMove& m : line) {
    CollectLost(m.annotations, lost);
    if (m.variations)
      for (int i = 0; i < m.variations->Count(); ++i)
        if (const MoveLine* variation = m.variations->GetLine(i)) CollectLost(*variation, lost);
  }
}

}  // namespace

std::string TextCharactersLost(const TQGame& game) {
  std::string lost;
  CollectLost(game.body.GameAnnotations(), lost);
  CollectLost(game.body.mainLine, lost);
  return lost;
}

uint16_t EncodeAnnotationEntry(const AnnotationEntry& e, uint8_t* buffer, uint32_t key) {
  // Kept records go first because their string is a complete record, header included, and not a
  // payload for RuleOf to lay out.
  if (e.type == kUnknownAnnotation) return IsString(e) ? EncodeKept(e, buffer, key) : 0;
  const Rule rule = RuleOf(e.type);
  switch (rule.layout) {
    case Layout::kText: return IsString(e) ? EncodeText(e, buffer, key) : 0;
    case Layout::kMedia:
      // The converted name lives until PutBytes returns, so the view taken of it stays valid
      // during the copy.
      return IsString(e) ? PutBytes(buffer, key, e.type, Utf8ToDisplay(e.Text()), rule.writeLimit) : 0;
    case Layout::kBytes: return IsString(e) ? PutBytes(buffer, key, e.type, e.Text(), rule.writeLimit) : 0;
    case Layout::kSymbols:
      // Only the 24 bits that can be stored are tested; a key of 0x01000000 would otherwise leave
      // a record with no symbols.
      return (e.key & 0xFFFFFF) ? EncodeSymbols(e.key, buffer, key) : 0;
    case Layout::kNone: return Finish(buffer, key, e.type, 0);
    case Layout::kByte:
      buffer[kRecordHeaderSize] = static_cast<uint8_t>(e.key);
      return Finish(buffer, key, e.type, 1);
    case Layout::kLong:
      // A zero date, medal or colour makes no record, while a zero clock time or class value is
      // written with its four zero bytes.
      if (SkipsZero(e.type) && e.key == 0) return 0;
      PutBigEndian(buffer + kRecordHeaderSize, 4, e.key);
      return Finish(buffer, key, e.type, 4);
    case Layout::kTraining: return EncodeTraining(e, buffer, key);
    case Layout::kGame: return EncodeGame(e, buffer, key);
    case Layout::kUnknown: break;
  }
  return 0;
}

int DecodeAnnotationEntry(AnnotationEntry& entry, const uint8_t* record, size_t size) {
  // Too short even to hold the type byte, so there is nothing to keep and the entry is reset.
  if (size < size_t{kRecordHeaderSize}) {
    entry = AnnotationEntry();
    return 1;
  }
  // Only the text before a move has bit 7 of the type set.
  const int type = record[3];
  const Rule rule = RuleOf(type);
  if (rule.layout == Layout::kUnknown) {
    KeepWhole(entry, record, size);
    // An unknown type is not an error: it answers 0, though the entry has the same form as a
    // malformed record, which answers 1.
    return 0;
  }
  // Judged by the real size, not the header's length field. A text of 7 bytes misses its minimum
  // of 8, and a diagram of 7 exceeds its exact 6; both are kept whole.
  const bool fits = size >= rule.minLength && (rule.maxLength == 0 || size <= rule.maxLength);
  if (fits && DecodeKnown(entry, type, rule.layout, record, size)) return 0;
  KeepWhole(entry, record, size);
  return 1;
}

}  // namespace zh
