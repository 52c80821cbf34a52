/*
 * Translates between the big-endian bytes of a record and the unpacked HeaderRecord, and limits
 * field access to the kinds that have the field. Unpack picks a reader from the low seven bits of
 * byte 0; Pack makes the same choice from the type field and writes to the same offsets, so a
 * change to one layout must be made in both, and in the spots of packed_header_record.h. A reader
 * stores only the fields of its own kind, so a reused object keeps older values in the others
 * until Clear. The accessors check the kind first and so hide such leftovers.
 */
#include "database/storage/header_record.h"

#include <algorithm>
#include <cstring>

namespace zh {

namespace {

// Shifts the value so far up one byte before adding the next: 01 02 03 gives 0x010203. A width
// above 4 would push the first bytes out of the result.
uint32_t Get(const uint8_t* p, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | p[i];
  return v;
}

// Fills from the last byte backwards, taking the low byte of v each time. Bits that do not fit are
// dropped silently: 0x1234567 in 3 bytes becomes 23 45 67.
void Put(uint8_t* p, int width, uint32_t v) {
  for (int i = width - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

}  // namespace

void HeaderRecord::Clear() {
  // The assignment of a fresh record also resets the type to kEmptyRecord, so the type has to be
  // saved before it.
  const uint16_t t = type;
  *this = HeaderRecord();
  type = t;
}

int HeaderRecord::Unpack(const uint8_t* b) {
  // The mask removes the deleted bit, so a deleted game, 0x81, is still read as a game.
  switch (b[0] & 0x7F) {
    case kGameRecord: return UnpackGame(b);
    case kTextRecord: return UnpackText(b);
    case kFileHeaderRecord: return UnpackFileHeader(b);
    default: type = b[0]; return 1;
  }
}

int HeaderRecord::UnpackGame(const uint8_t* b) {
  if ((b[0] & 0x7F) != kGameRecord) return 1;
  // The whole byte is kept, with bit 7, so that IsDeleted can answer and Pack writes the mark
  // back.
  type = b[0];
  tqgOffset = Get(b + 1, 4);
  tqaOffset = Get(b + 5, 4);
  white = Get(b + 9, 3);
  black = Get(b + 12, 3);
  tournament = Get(b + 15, 3);
  annotator = Get(b + 18, 3);
  source = Get(b + 21, 3);
  date = Get(b + 24, 3);
  resultByte = b[27];
  evalByte = b[28];
  round = b[29];
  subRound = b[30];
  whiteElo = static_cast<uint16_t>(Get(b + 31, 2));
  blackElo = static_cast<uint16_t>(Get(b + 33, 2));
  eco = static_cast<uint16_t>(Get(b + 35, 2));
  medals = static_cast<uint16_t>(Get(b + 37, 2));
  contentFlags = Get(b + 39, 4);
  word43 = static_cast<uint16_t>(Get(b + 43, 2));
  moveCount = b[45];
  return 0;
}

int HeaderRecord::UnpackText(const uint8_t* b) {
  if ((b[0] & 0x7F) != kTextRecord) return 1;
  type = b[0];
  tqgOffset = Get(b + 1, 4);
  textWord5 = static_cast<uint16_t>(Get(b + 5, 2));
  tournament = Get(b + 7, 3);
  source = Get(b + 10, 3);
  annotator = Get(b + 13, 3);
  round = b[16];
  textByte17 = b[17];
  contentFlags = Get(b + 18, 4);
  textWord22 = static_cast<uint16_t>(Get(b + 22, 2));
  textNumber24 = Get(b + 24, 3);
  textNumber27 = Get(b + 27, 3);
  return 0;
}

int HeaderRecord::UnpackFileHeader(const uint8_t* b) {
  if ((b[0] & 0x7F) != kFileHeaderRecord) return 1;
  type = b[0];
  header16[0] = static_cast<uint16_t>(Get(b + 1, 2));
  header16[1] = static_cast<uint16_t>(Get(b + 3, 2));
  header16[2] = static_cast<uint16_t>(Get(b + 5, 2));
  header32[0] = Get(b + 7, 3);
  header16[3] = static_cast<uint16_t>(Get(b + 10, 2));
  // Three 4-byte numbers at 12, 16 and 20, then four 3-byte numbers at 24, 27, 30 and 33; the last
  // one ends at byte 35.
  for (int i = 0; i < 3; ++i) header32[1 + i] = Get(b + 12 + 4 * i, 4);
  for (int i = 0; i < 4; ++i) header32[4 + i] = Get(b + 24 + 3 * i, 3);
  return 0;
}

int HeaderRecord::Pack(uint8_t* b) const {
  const int kind = Kind();
  if (kind != kGameRecord && kind != kTextRecord && kind != kFileHeaderRecord) return 1;
  if (type == kEmptyRecord) return 1;
  // Checking the largest library number covers them all. A file header has none, so its 0 passes.
  const uint32_t widest = kind == kGameRecord ? std::max({white, black, tournament, annotator, source})
                          : kind == kTextRecord ? std::max({tournament, source, annotator})
                                                : 0;
  // Put would store 0x1000000 in three bytes as 0, which is a different entry. The test stands
  // before the memset so that a refused record leaves the buffer as it was.
  if (widest > kMaxLibraryNumber) return 1;
  // Clears the full 64 bytes, so the bytes a kind does not use, such as 30 to 45 of a text, come
  // out as zero.
  std::memset(b, 0, kHeaderRecordBuffer);
  b[0] = static_cast<uint8_t>(type);
  if (kind == kGameRecord) {
    Put(b + 1, 4, tqgOffset);
    Put(b + 5, 4, tqaOffset);
    Put(b + 9, 3, white);
    Put(b + 12, 3, black);
    Put(b + 15, 3, tournament);
    Put(b + 18, 3, annotator);
    Put(b + 21, 3, source);
    Put(b + 24, 3, date);
    b[27] = static_cast<uint8_t>(resultByte);
    b[28] = static_cast<uint8_t>(evalByte);
    b[29] = static_cast<uint8_t>(round);
    b[30] = static_cast<uint8_t>(subRound);
    Put(b + 31, 2, whiteElo);
    Put(b + 33, 2, blackElo);
    Put(b + 35, 2, eco);
    Put(b + 37, 2, medals);
    Put(b + 39, 4, contentFlags);
    Put(b + 43, 2, word43);
    // A bare cast would turn 300 moves into 44; the minimum makes it 255.
    b[45] = static_cast<uint8_t>(std::min<uint16_t>(moveCount, 255));
  } else if (kind == kTextRecord) {
    Put(b + 1, 4, tqgOffset);
    Put(b + 5, 2, textWord5);
    Put(b + 7, 3, tournament);
    Put(b + 10, 3, source);
    Put(b + 13, 3, annotator);
    b[16] = static_cast<uint8_t>(round);
    b[17] = static_cast<uint8_t>(textByte17);
    Put(b + 18, 4, contentFlags);
    Put(b + 22, 2, textWord22);
    Put(b + 24, 3, textNumber24);
    Put(b + 27, 3, textNumber27);
  } else {
    Put(b + 1, 2, header16[0]);
    Put(b + 3, 2, header16[1]);
    Put(b + 5, 2, header16[2]);
    Put(b + 7, 3, header32[0]);
    Put(b + 10, 2, header16[3]);
    for (int i = 0; i < 3; ++i) Put(b + 12 + 4 * i, 4, header32[1 + i]);
    for (int i = 0; i < 4; ++i) Put(b + 24 + 3 * i, 3, header32[4 + i]);
  }
  return 0;
}

// In a text, textWord5 follows the offset at bytes 5 and 6 and is cleared with it. Records of
// other kinds stay unchanged.
void HeaderRecord::ClearOffsets() {
  if (IsGame()) {
    tqgOffset = tqaOffset = 0;
  } else if (IsText()) {
    tqgOffset = 0;
    textWord5 = 0;
  }
}

// IsGame and IsText ignore the deleted bit, so a deleted item still answers with its real values.
uint32_t HeaderRecord::GetTournament() const { return IsGame() || IsText() ? tournament : 0; }
uint32_t HeaderRecord::GetWhite() const { return IsGame() ? white : 0; }
uint32_t HeaderRecord::GetBlack() const { return IsGame() ? black : 0; }
uint32_t HeaderRecord::GetAnnotator() const { return IsGame() || IsText() ? annotator : 0; }
uint32_t HeaderRecord::GetSource() const { return IsGame() || IsText() ? source : 0; }
uint32_t HeaderRecord::GetTqgOffset() const { return IsGame() || IsText() ? tqgOffset : 0; }
uint32_t HeaderRecord::GetTqaOffset() const { return IsGame() ? tqaOffset : 0; }
void HeaderRecord::SetTournament(uint32_t v) { if (IsGame() || IsText()) tournament = v; }
void HeaderRecord::SetWhite(uint32_t v) { if (IsGame()) white = v; }
void HeaderRecord::SetBlack(uint32_t v) { if (IsGame()) black = v; }
void HeaderRecord::SetAnnotator(uint32_t v) { if (IsGame() || IsText()) annotator = v; }
void HeaderRecord::SetSource(uint32_t v) { if (IsGame() || IsText()) source = v; }
void HeaderRecord::SetTqgOffset(uint32_t v) { if (IsGame() || IsText()) tqgOffset = v; }
void HeaderRecord::SetTqaOffset(uint32_t v) { if (IsGame()) tqaOffset = v; }

// The number comes last, so two items with equal fields still get different keys. The 64-bit
// elements hold both the full unsigned 32-bit range and the -1 of a text. Whatever is not a text
// takes the game form.
HeaderRecord::TournamentOrder HeaderRecord::TournamentKey(int32_t number) const {
  if (IsText()) return {1, tournament, round, 255, 0, -1, -1, -1, number};
  return {0, tournament, round, subRound, date, white, black, eco, number};
}

}  // namespace zh
