/*
 * Rules out games that cannot match a search by testing a small fixed-size record per game, so
 * that fewer games need a full look. Criteria become bit patterns in Prepare, which has to run
 * before Matches, Scan or Candidates. SearchBooster tests material, counts and square sets and
 * remembers its last scan in verdicts_; OpeningsBooster tests one structure class bit.
 * CollectBoosterCandidates chains the two, the second refining the first one's list. In both, a
 * record that cannot be read admits its game, so a positive answer means "possible", not "found".
 * Slot 0 of either file is the header, and count_ includes it.
 */
#include "database/keys/search_booster.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "core/toolbox/big_endian.h"
#include "core/services.h"

namespace zh {

namespace {

uint32_t GetLittleEndian(const uint8_t* p, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void PutLittleEndian(uint8_t* p, int width, uint32_t v) {
  for (int i = 0; i < width; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

uint32_t SwapNibbles(uint32_t byte) { return (byte & 0x0F) << 4 | (byte & 0xF0) >> 4; }

// Exchanges halves, then pairs, then single bits: 0x12 becomes 0x21, 0x84 and finally 0x48.
uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Bits are reversed inside each byte while the bytes keep their places: 0x00000102 becomes
// 0x00008040.
uint32_t MirrorWord(uint32_t w) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= uint32_t{ReverseBits(static_cast<uint8_t>(w >> (8 * i)))} << (8 * i);
  return out;
}

// The two sides exchanged: material bytes 0 and 1, count nibbles, the groups and the
// square sets of the two sides, the halves of the placement word.
BoosterRecord ReverseColours(const BoosterRecord& r) {
  BoosterRecord out = r;
  const uint32_t w0 = r.words[0];
  // Byte 2 belongs to neither side and stays; the top byte holds one count nibble for each side,
  // so its nibbles change places.
  out.words[0] = (w0 & 0xFF) << 8 | (w0 >> 8 & 0xFF) | (w0 & 0xFF0000) | SwapNibbles(w0 >> 24) << 24;
  const uint32_t w1 = r.words[1];
  out.words[1] = (w1 & 0xFFFF0000) | SwapNibbles(w1 & 0xFF) | SwapNibbles(w1 >> 8 & 0xFF) << 8;
  out.words[6] = r.words[6] << 16 | r.words[6] >> 16;
  // Exchanges words 2 and 4, 3 and 5, 8 and 10, 9 and 11, 12 and 14, 13 and 15. Word 7 is left as
  // it is. Applying the whole function twice gives the original record.
  for (int w : {2, 3, 8, 9, 12, 13}) std::swap(out.words[w], out.words[w + 2]);
  return out;
}

// The square sets start at word 8; material, counts and the other words below it are copied
// unchanged.
BoosterRecord MirrorSets(const BoosterRecord& r) {
  BoosterRecord out = r;
  for (int w = 8; w < kBoosterWords; ++w) out.words[w] = MirrorWord(r.words[w]);
  return out;
}

// A count nibble: 7 - count (capped) and the exact flag.
uint32_t CountNibble(uint8_t minimum, bool exact) {
  // A minimum of 2 gives 5, or 13 when exact; 0 gives 7; 7 and more all give 0. Because the count
  // is subtracted, a larger count has a smaller nibble, which Matches relies on.
  return (7u - std::min<uint32_t>(minimum, 7)) | (exact ? 8u : 0u);
}

// Nibbles 0 and 1 lie in the top byte of word 0, nibbles 2 to 5 in the low half of word 1. The
// order is group by group, two sides each, as FromCriteria fills them.
uint32_t Nibble(const BoosterRecord& r, int i) {
  return i < 2 ? r.words[0] >> (24 + 4 * i) & 0xF : r.words[1] >> (4 * (i - 2)) & 0xF;
}

}  // namespace

// Matches answers from verdicts_ without looking at the file, so verdicts must not outlive the
// records they were made from.
void SearchBooster::RecordsChanged() { verdicts_.clear(); }

// Translates criteria into bits a record must contain and bits it must overlap. Criteria without
// material get count nibbles of 7, meaning "at least 0", and no material bits, so that part passes
// for every record. The two test flags let Matches skip comparisons that have nothing to ask.
BoosterPattern BoosterPattern::FromCriteria(const BoosterCriteria& c) {
  BoosterPattern p;
  uint32_t nibbles[6];
  for (int group = 0; group < 3; ++group)
    for (int side = 0; side < 2; ++side)
      nibbles[group * 2 + side] = c.material ? CountNibble(c.minimum[side][group], c.exact[side][group])
                                             : 7u;
  p.containment.words[0] = (c.material ? c.materialWord & 0xFFFFFF : 0) | nibbles[0] << 24 |
                           nibbles[1] << 28;
  p.containment.words[1] = nibbles[2] | nibbles[3] << 4 | nibbles[4] << 8 | nibbles[5] << 12;
  // The classes by overlap with the first pair of words (the record holds them in both).
  const uint32_t classes = c.material ? c.classes & 0xFFFF : 0xFFFF;
  // All 16 bits set means that any class will do, so no test is needed.
  if (classes != 0xFFFF) {
    p.overlap.words[kAlternativePairs[0][0]] = classes;
    p.testOverlap = true;
  }
  // Placement and alternatives count only for a motif or manoeuvre search; otherwise the pattern
  // ends with material and classes.
  if (!c.motif && !c.manoeuvre) return p;
  // Words without bits are contained in every record: only others are tested.
  for (int w = 2; w < kBoosterWords; ++w) {
    p.containment.words[w] = c.placement[w - 2];
    p.testPlacement |= c.placement[w - 2] != 0;
  }
  for (int k = 0; k < 6; ++k) {
    // An empty pair asks for nothing. Skipping it also leaves the classes stored above in place
    // when the first pair is empty.
    if ((c.alternatives[k][0] | c.alternatives[k][1]) == 0) continue;
    p.overlap.words[kAlternativePairs[k][0]] = c.alternatives[k][0];
    p.overlap.words[kAlternativePairs[k][1]] = c.alternatives[k][1];
    p.testOverlap = true;
  }
  return p;
}

// Turning the pattern once saves turning each record. The copy carries the test flags over, and
// both the containment and the overlap words are exchanged.
BoosterPattern BoosterPattern::ColourReversed() const {
  BoosterPattern p = *this;
  p.containment = ReverseColours(containment);
  p.overlap = ReverseColours(overlap);
  return p;
}

BoosterPattern BoosterPattern::Mirrored() const {
  BoosterPattern p = *this;
  p.containment = MirrorSets(containment);
  p.overlap = MirrorSets(overlap);
  return p;
}

// True when no test could reject a record. A nibble of 15 is no free pass: it asks for exactly 0,
// while 7 asks for at least 0.
bool BoosterPattern::AdmitsAll() const {
  if (testPlacement || testOverlap || (containment.words[0] & 0xFFFFFF) != 0) return false;
  for (int i = 0; i < 6; ++i)
    if (Nibble(containment, i) != 7) return false;
  return true;
}

bool BoosterPattern::Matches(const BoosterRecord& r) const {
  const uint32_t material = containment.words[0] & 0xFFFFFF;
  if ((r.words[0] & material) != material) return false;
  for (int i = 0; i < 6; ++i) {
    const uint32_t want = Nibble(containment, i), have = Nibble(r, i) & 7;
    // With nibbles of 7 - count, "at least 2" is 5: a record with 3 has nibble 4 and passes, one
    // with 1 has 6 and fails. "Exactly 2" is 13, whose low bits must equal the record's nibble,
    // here 5.
    if ((want & 8) ? have != (want & 7) : have > want) return false;
  }
  if (testPlacement)
    for (int w = 2; w < kBoosterWords; ++w)
      if ((r.words[w] & containment.words[w]) != containment.words[w]) return false;
  if (testOverlap) {
    for (const auto& pair : kAlternativePairs) {
      const uint32_t first = overlap.words[pair[0]], second = overlap.words[pair[1]];
      // One common bit in either word of the pair is enough. Pairs are joined by "and": the first
      // pair without a common bit rejects the record.
      if ((first | second) != 0 && !(first & r.words[pair[0]]) && !(r.words[pair[1]] & second))
        return false;
    }
  }
  return true;
}

BoosterPatternSet BoosterPatternSet::FromCriteria(const BoosterCriteria& criteria) {
  BoosterPatternSet set;
  set.patterns[0] = BoosterPattern::FromCriteria(criteria);
  if (criteria.reversedColours) set.patterns[set.count++] = set.patterns[0].ColourReversed();
  if (criteria.mirrored) set.patterns[set.count++] = set.patterns[0].Mirrored();
  // The colour-reversed pattern was appended first and so stands at index 1; mirroring it gives
  // the fourth combination. Moving the mirrored line above the reversed one would break this.
  if (criteria.reversedColours && criteria.mirrored)
    set.patterns[set.count++] = set.patterns[1].Mirrored();
  return set;
}

// The patterns are alternatives, so a single one that admits everything makes the whole set
// useless as a filter.
bool BoosterPatternSet::AdmitsAll() const {
  for (int i = 0; i < count; ++i)
    if (patterns[i].AdmitsAll()) return true;
  return false;
}

// When true, Matches looks only at words 0 and 1, which come from the first six bytes of a record.
// Scan uses this to skip repeated work.
bool BoosterPatternSet::MaterialOnly() const {
  for (int i = 0; i < count; ++i)
    if (patterns[i].testPlacement || patterns[i].testOverlap) return false;
  return true;
}

bool BoosterPatternSet::Matches(const BoosterRecord& record) const {
  for (int i = 0; i < count; ++i)
    if (patterns[i].Matches(record)) return true;
  return false;
}

// On false, status_ already holds the reason. An empty file passes, and the constructors decide by
// their create flag whether it may be filled.
bool BoosterFile::OpenFile(const std::string& databasePath, const std::string& extension,
                           bool create, uint32_t bufferSize, uint32_t lookBack) {
  file_ = PagedFileForExtension(databasePath, extension, create, bufferSize, lookBack);
  const int state = file_->State();
  if (state == PagedFile::kMissing || state == PagedFile::kCannotOpen) {
    status_ = state;
    return false;
  }
  return true;
}

int BoosterFile::ReadRecord(uint32_t game, uint8_t* bytes) {
  // Slot 0 is the header and count_ includes it: with count_ 101 the valid games are 1 to 100.
  if (status_ != 0 || game == 0 || game >= count_) return kReadError;
  return file_->Read(bytes, uint64_t{game} * recordSize_, recordSize_) ? kReadError : 0;
}

// Overwrites or appends a run of records starting at game first. Verdicts are dropped before
// anything can fail, so they are gone even when the write does not succeed.
int BoosterFile::WriteRecords(uint32_t first, uint32_t count, const uint8_t* records) {
  RecordsChanged();
  if (status_ != 0 || first == 0 || uint64_t{first} + count > 0xFFFFFFFFu) return kWriteError;
  // The records go first and the header's count after them, so that a file without a
  // journal (the old format's) never counts a record that is not there. The header is
  // announced ahead of the records: a journal then saves its old bytes with what the
  // records need in one write, not in a second one between the two writes.
  if (file_->AnnounceWrite(0, static_cast<uint64_t>(recordSize_)) != 0) return kWriteError;
  if (file_->Write(records, uint64_t{first} * recordSize_,
                   static_cast<int32_t>(uint64_t{count} * recordSize_)) != 0)
    return kWriteError;
  // Appending 5 records at 101 raises a count of 101 to 106; rewriting records 50 to 54 leaves it
  // at 101.
  count_ = std::max(count_, first + count);
  return WriteHeader();
}

int BoosterFile::LowerRecordCount(uint32_t count) {
  RecordsChanged();
  if (status_ != 0) return status_;
  // The header's own slot always counts, so 0 is raised to 1, the count of a file without records.
  count = std::max<uint32_t>(count, 1);
  if (count_ <= count) return 0;
  count_ = count;
  // Called before the header is written, so that header state changed by it goes into the same
  // write.
  if (count_ == 1) RecordsDropped();
  return WriteHeader();
}

SearchBooster::SearchBooster(const std::string& databasePath, const std::string& extension,
                             bool create, int kind) {
  std::string lower = extension;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Files with the extension "cgi" store the material bits as they are; with other extensions they
  // are stored inverted, and Unpack and Pack turn them.
  complemented_ = lower != "cgi";
  if (!OpenFile(databasePath, lower, create, kBufferSize, kLookBack)) return;
  const uint64_t size = file_->GetSize();
  if (size == 0) {
    if (!create) {
      status_ = kBadHeader;
    } else if (kind < 0 || kind > 3) {
      status_ = kBadKind;
    } else {
      kind_ = kind;
      // The record size must be known before WriteHeader, which writes a whole slot of that size.
      recordSize_ = kRecordSizes[kind];
      classesMarked_ = true;
      status_ = WriteHeader();
    }
    return;
  }
  uint8_t header[8];
  if (file_->Read(header, 0, 8) != 0) {
    status_ = kReadError;
    return;
  }
  count_ = GetBigEndian(header, 4);
  kind_ = static_cast<int>(GetBigEndian(header + 4, 2));
  recordSize_ = static_cast<int>(GetBigEndian(header + 6, 2));
  // The range test comes first because kind_ is the index into kRecordSizes.
  if (kind_ > 3 || recordSize_ != kRecordSizes[kind_]) {
    status_ = kBadKind;
  } else if (count_ < 1 || count_ > size / static_cast<uint64_t>(recordSize_)) {
    status_ = kBadHeader;
  } else {
    uint8_t mark[sizeof kClassesMark];
    if (file_->Read(mark, kMarkOffset, sizeof mark) != 0) {
      status_ = kReadError;
      return;
    }
    // A file without records has none from another writer, so it counts as marked, and the next
    // header write adds the mark.
    classesMarked_ = count_ == 1 || std::equal(mark, mark + sizeof mark, kClassesMark);
  }
}

int SearchBooster::WriteHeader() {
  // The vector starts zeroed, so the unused rest of the slot is written as zeros, and so is the
  // place of the mark when classesMarked_ is false.
  std::vector<uint8_t> header(static_cast<size_t>(recordSize_));
  PutBigEndian(header.data(), 4, count_);
  PutBigEndian(header.data() + 4, 2, static_cast<uint32_t>(kind_));
  PutBigEndian(header.data() + 6, 2, static_cast<uint32_t>(recordSize_));
  if (classesMarked_) std::copy(std::begin(kClassesMark), std::end(kClassesMark), header.begin() + kMarkOffset);
  if (file_->Write(header.data(), 0, recordSize_) != 0) return kWriteError;
  return file_->WriteBack() ? kWriteError : 0;
}

// The mark tells Prepare whether the class bits in the records can be tested, so it has to go with
// the records. It is stored at once, by rewriting the header.
int SearchBooster::TakeMarkFrom(const SearchBooster& source) {
  if (status_ != 0) return kWriteError;
  classesMarked_ = source.classesMarked_;
  return WriteHeader();
}

// Spreads the packed bytes over whole words. Bits the file does not store, such as all of word 7
// and the upper half of word 1, are set to 1, so a containment test cannot fail on them. Pack is
// the inverse and drops these filler bits.
BoosterRecord SearchBooster::Unpack(const uint8_t* b) const {
  BoosterRecord r;
  const uint32_t material = GetLittleEndian(b, 3) ^ (complemented_ ? 0xFFFFFFu : 0u);
  r.words[0] = material | uint32_t{b[3]} << 24;
  r.words[1] = GetLittleEndian(b + 4, 2) | 0xFFFF0000u;
  r.words[2] = GetLittleEndian(b + 6, 4);
  r.words[3] = b[10] | 0xFFFFFF00u;
  r.words[4] = GetLittleEndian(b + 11, 4);
  r.words[5] = b[15] | 0xFFFFFF00u;
  r.words[6] = GetLittleEndian(b + 16, 4);
  r.words[7] = 0xFFFFFFFFu;
  for (int w = 8; w < kBoosterWords; ++w) r.words[w] = GetLittleEndian(b + 20 + 4 * (w - 8), 4);
  return r;
}

void SearchBooster::Pack(const BoosterRecord& r, uint8_t* b) const {
  PutLittleEndian(b, 3, (r.words[0] & 0xFFFFFF) ^ (complemented_ ? 0xFFFFFFu : 0u));
  b[3] = static_cast<uint8_t>(r.words[0] >> 24);
  PutLittleEndian(b + 4, 2, r.words[1]);
  PutLittleEndian(b + 6, 4, r.words[2]);
  b[10] = static_cast<uint8_t>(r.words[3]);
  PutLittleEndian(b + 11, 4, r.words[4]);
  b[15] = static_cast<uint8_t>(r.words[5]);
  PutLittleEndian(b + 16, 4, r.words[6]);
  for (int w = 8; w < kBoosterWords; ++w) PutLittleEndian(b + 20 + 4 * (w - 8), 4, r.words[w]);
}

// The caller has checked the range. A failed read answers true, since a game may be excluded only
// on the evidence of its record.
bool SearchBooster::RecordMatches(uint32_t game) {
  uint8_t bytes[52];
  if (file_->Read(bytes, uint64_t{game} * recordSize_, recordSize_) != 0) return true;
  return patterns_.Matches(Unpack(bytes));
}

void SearchBooster::Prepare(const BoosterCriteria& criteria) {
  BoosterCriteria tested = criteria;
  // Another writer's records hold placement bits where ours hold the classes.
  if (!classesMarked_) tested.classes = 0xFFFF;
  patterns_ = BoosterPatternSet::FromCriteria(tested);
  admitsAll_ = patterns_.AdmitsAll();
  materialOnly_ = patterns_.MaterialOnly();
  // The verdicts belong to the previous criteria.
  verdicts_.clear();
}

// False means that the record excludes the game; true also covers the cases where the booster has
// nothing to say. After a stopped scan verdicts_ is shorter than the file, and games past its end
// are read one by one.
bool SearchBooster::Matches(uint32_t game) {
  if (admitsAll_ || status_ != 0 || kind_ != kScanKind || game == 0 || game >= count_) return true;
  if (game < verdicts_.size()) return verdicts_[game] != 0;
  return RecordMatches(game);
}

// Spot check of the booster against its database: the number of records, then the first and last
// record compared with freshly made ones from actual. It can prove a mismatch but not full
// agreement.
bool SearchBooster::AgreesWith(uint32_t games,
                               const std::function<bool(uint32_t, BoosterRecord&)>& actual) {
  if (status_ != 0) return true;  // it answers every game
  // One slot is the header, so 100 games allow a count of at most 101. Fewer records are accepted.
  if (count_ > uint64_t{games} + 1) return false;
  if (kind_ != kScanKind || count_ <= 1) return true;
  for (const uint32_t game : {1u, count_ - 1}) {
    uint8_t bytes[52];
    BoosterRecord truth;
    if (ReadRecord(game, bytes) != 0) return false;
    // There is no truth to compare with for this game, so it does not count against the booster.
    if (!actual(game, truth)) continue;
    // If the game's count is 3 its nibble is 4. A stored 5 stands for 2 and would exclude the game
    // from a search for at least 3; a stored 3 only admits more.
    const BoosterRecord stored = Unpack(bytes);
    // A count nibble holds 7 - count: the stored one may not be above the game's; the
    // stored material classes of a marked booster hold the game's.
    for (int i = 0; i < 6; ++i)
      if (Nibble(stored, i) % 8 > Nibble(truth, i) % 8) return false;
    if (classesMarked_ && (truth.words[2] & ~stored.words[2] & 0xFFFF) != 0) return false;
  }
  return true;
}

// With candidates, returns those that pass, in their order, and leaves verdicts_ alone. Without
// them, it tests all records, fills verdicts_ and returns the matches, or null when a list would
// not help. After a stop the result covers only the games reached.
std::unique_ptr<SortedLONGArr> SearchBooster::Scan(const SortedLONGArr* candidates,
                                                   bool* stopped) {
  if (stopped) *stopped = false;
  // All would match: a full search is cheaper.
  if (!candidates && (status_ != 0 || kind_ != kScanKind || admitsAll_)) return nullptr;
  auto result = std::make_unique<SortedLONGArr>(1000);
  if (candidates) {
    for (uint32_t i = 0; i < candidates->Count(); ++i) {
      const int32_t game = candidates->Get(i);
      // Numbers of 0 and below name no record here and are kept untested.
      if (game <= 0 || Matches(static_cast<uint32_t>(game))) result->Append(game);
      if ((i + 1) % kListStep == 0) {
        StepFeedback(i + 1);
        if (ProcessShouldStop()) {
          if (stopped) *stopped = true;
          break;
        }
      }
    }
    return result;
  }
  // The records a buffer at a time; a record that cannot be read admits its game.
  const uint64_t giveUp = (uint64_t{count_} - 1) * 2 / 3;
  const uint32_t perRead = std::max<uint32_t>(1, kBufferSize / static_cast<uint32_t>(recordSize_));
  std::vector<uint8_t> chunk(static_cast<size_t>(perRead) * static_cast<size_t>(recordSize_));
  // Everything starts as admitted, slot 0 included.
  verdicts_.assign(count_, 1);
  uint32_t chunkFirst = 0, chunkEnd = 0;
  bool chunkRead = false;
  uint64_t lastKey = 0;
  bool lastKnown = false, lastMatch = true;
  for (uint32_t game = 1; game < count_; ++game) {
    if (game >= chunkEnd) {
      chunkFirst = game;
      // The last chunk ends at count_, so the read does not go past the counted records.
      chunkEnd = static_cast<uint32_t>(std::min<uint64_t>(count_, uint64_t{game} + perRead));
      chunkRead = file_->Read(chunk.data(), uint64_t{game} * recordSize_,
                              static_cast<int32_t>((chunkEnd - game) * static_cast<uint32_t>(recordSize_))) == 0;
    }
    const uint8_t* bytes = &chunk[size_t{game - chunkFirst} * static_cast<size_t>(recordSize_)];
    bool match = true;
    // A failed chunk leaves match true for each of its games.
    if (!chunkRead) {
    } else if (!materialOnly_) {
      match = patterns_.Matches(Unpack(bytes));
    } else {
      // Only the first six bytes count, and records repeat them often.
      uint64_t key = 0;
      // The key is compared only for equality, so the byte order of the machine does not matter;
      // the two bytes not copied stay 0.
      std::memcpy(&key, bytes, 6);
      // lastKnown is needed for the first record, whose key may be 0 like the initial lastKey.
      if (!lastKnown || key != lastKey) {
        lastKey = key;
        lastMatch = patterns_.Matches(Unpack(bytes));
        lastKnown = true;
      }
      match = lastMatch;
    }
    verdicts_[game] = match ? 1 : 0;
    if (match && result) result->Append(static_cast<int32_t>(game));
    if (game % kGameStep == 0) {
      StepFeedback(game);
      if (result && result->Count() > giveUp) result.reset();
      if (ProcessShouldStop()) {
        if (stopped) *stopped = true;
        // Games after this one were not tested. Cutting the list here makes Matches read their
        // records instead of taking the initial 1 for a verdict.
        verdicts_.resize(game + 1);
        break;
      }
    }
  }
  return result;
}

// Returns the 1-based number of the first class whose two masks contain both sets, or 0 for none.
// When several classes fit, the table's order decides.
int FindStructureClass(uint64_t first, uint64_t second, std::span<const StructureClass> table) {
  for (size_t c = 0; c < table.size(); ++c) {
    const uint64_t mask1 = table[c][0] | uint64_t{table[c][1]} << 32;
    const uint64_t mask2 = table[c][2] | uint64_t{table[c][3]} << 32;
    if ((first & ~mask1) == 0 && (second & ~mask2) == 0) return static_cast<int>(c) + 1;
  }
  return 0;
}

std::span<const StructureClass> ShippedStructureClasses() { return {}; }

// Does for a 64-bit set what MirrorWord does for a word; the two halves keep their places.
uint64_t MirrorSquareBytes(uint64_t set) {
  return MirrorWord(static_cast<uint32_t>(set)) | uint64_t{MirrorWord(static_cast<uint32_t>(set >> 32))} << 32;
}

OpeningsBooster::OpeningsBooster(const std::string& databasePath, const std::string& extension,
                                 bool create)
    : classes_(ShippedStructureClasses()) {
  recordSize_ = kRecordSize;
  if (!OpenFile(databasePath, extension, create, kBufferSize, kLookBack)) return;
  const uint64_t size = file_->GetSize();
  if (size == 0) {
    if (!create) {
      status_ = kBadHeader;
      return;
    }
    PutBigEndian(header_, 2, 16);
    PutBigEndian(header_ + 6, 2, 256);
    PutBigEndian(header_ + 10, 2, kRecordSize);
    PutBigEndian(header_ + 12, 2, firstPly_);
    PutBigEndian(header_ + 14, 2, lastPly_);
    status_ = WriteHeader();
    return;
  }
  if (file_->Read(header_, 0, kRecordSize) != 0) {
    status_ = kReadError;
    return;
  }
  // The ply range comes from the file and replaces the defaults, because Prepare must judge by the
  // range the records were made for.
  count_ = GetBigEndian(header_ + 2, 4);
  firstPly_ = static_cast<uint16_t>(GetBigEndian(header_ + 12, 2));
  lastPly_ = static_cast<uint16_t>(GetBigEndian(header_ + 14, 2));
  // An unknown header is never used nor written.
  if (GetBigEndian(header_ + 6, 2) != 256 || GetBigEndian(header_ + 10, 2) != kRecordSize ||
      count_ < 1 || count_ > size / kRecordSize)
    status_ = kBadHeader;
}

// Only the count is renewed; the other header bytes go back as they were read or set up.
int OpeningsBooster::WriteHeader() {
  PutBigEndian(header_ + 2, 4, count_);
  if (file_->Write(header_, 0, kRecordSize) != 0) return kWriteError;
  return file_->WriteBack() ? kWriteError : 0;
}

bool OpeningsBooster::Prepare(const BoosterCriteria& criteria) {
  prepared_ = false;
  if (status_ != 0 || !criteria.motif) return false;
  // For plies 20 to 40 a search must lie within moves 9 to 22: 20 / 2 - 1 and 40 / 2 + 2. Outside
  // this the booster stays unprepared and excludes nothing.
  if (criteria.firstMove < firstPly_ / 2 - 1 || criteria.lastMove > lastPly_ / 2 + 2) return false;
  const int c = FindStructureClass(criteria.squares[0], criteria.squares[1], classes_);
  if (c == 0) return false;
  std::fill(std::begin(pattern_), std::end(pattern_), 0u);
  std::fill(std::begin(mirroredPattern_), std::end(mirroredPattern_), 0u);
  // Class numbers start at 1 and bits at 0: class 40 is bit 7 of word 1.
  pattern_[(c - 1) / 32] |= 1u << ((c - 1) % 32);
  const int m = FindStructureClass(MirrorSquareBytes(criteria.squares[0]),
                                   MirrorSquareBytes(criteria.squares[1]), classes_);
  // Without a mirrored class this pattern stays empty. Each record contains an empty pattern, so a
  // mirrored search then admits all games.
  if (m > 0) mirroredPattern_[(m - 1) / 32] |= 1u << ((m - 1) % 32);
  mirrored_ = criteria.mirrored;
  prepared_ = true;
  return true;
}

// The class words are big-endian here, unlike the words of the search booster. The mirrored test
// starts from mirrored_, so it cannot succeed unless the search asked for it.
bool OpeningsBooster::RecordMatches(const uint8_t* bytes) const {
  bool plain = true, mirrored = mirrored_;
  for (int w = 0; w < 4; ++w) {
    const uint32_t set = GetBigEndian(bytes + 4 * w, 4);
    plain &= (set & pattern_[w]) == pattern_[w];
    mirrored &= (set & mirroredPattern_[w]) == mirroredPattern_[w];
  }
  return plain || mirrored;
}

bool OpeningsBooster::Matches(uint32_t game) {
  uint8_t bytes[kRecordSize];
  if (!prepared_ || ReadRecord(game, bytes) != 0) return true;
  return RecordMatches(bytes);
}

// Null means that no filter is prepared, which differs from an empty list, where no game can
// match.
std::unique_ptr<SortedLONGArr> OpeningsBooster::Candidates() {
  if (!prepared_ || status_ != 0) return nullptr;
  auto result = std::make_unique<SortedLONGArr>(1000);
  for (uint32_t game = 1; game < count_; ++game) {
    uint8_t bytes[kRecordSize];
    if (ReadRecord(game, bytes) != 0 || RecordMatches(bytes)) result->Append(static_cast<int32_t>(game));
    if (game % SearchBooster::kGameStep == 0) StepFeedback(game);
  }
  return result;
}

// Fills out with the games worth a full search and the number of games the list speaks for. False
// means that there is no list to use, either because the scan was stopped or because nothing could
// be narrowed down.
bool CollectBoosterCandidates(OpeningsBooster* openings, SearchBooster& booster,
                              const BoosterCriteria& criteria, BoosterCandidates& out) {
  out = BoosterCandidates{};
  if (openings && openings->IsUsable() && openings->Prepare(criteria)) {
    ShowStatusMessage("Caching");
    openings->File().SetBufferSize(0x60000);
    out.list = openings->Candidates();
    openings->File().RestoreBuffer();
    if (out.list) out.covered = openings->RecordCount() - 1;
  }
  booster.Prepare(criteria);
  ShowStatusMessage("Caching");
  // A full scan runs through the file in order and gets a 384 KB buffer; following a list skips
  // between records and gets 32 KB.
  booster.File().SetBufferSize(out.list ? 0x8000 : 0x60000);
  bool stopped = false;
  std::unique_ptr<SortedLONGArr> scanned = booster.Scan(out.list.get(), &stopped);
  booster.File().RestoreBuffer();
  // Tested after the buffer is restored. out.list may still hold the openings booster's list here,
  // so the caller has to go by the answer.
  if (stopped) return false;
  if (scanned) {
    // A refined list keeps the openings booster's range (games beyond the search
    // booster stay in it); a list of its own covers the search booster's games.
    if (!out.list) out.covered = booster.RecordCount() - 1;
    out.list = std::move(scanned);
  }
  return out.list != nullptr;
}

// The result runs parallel to the candidates: offsets[i] belongs to candidate i. It stays -1 for
// numbers of 0 and below, for headers that cannot be read and for records that are not games.
std::vector<int64_t> CandidateGameOffsets(FileTqh& headers, const SortedLONGArr& candidates) {
  std::vector<int64_t> offsets(candidates.Count(), -1);
  headers.File().SetBufferSize(0x8000);
  for (uint32_t i = 0; i < candidates.Count(); ++i) {
    HeaderRecord record;
    const int32_t game = candidates.Get(i);
    if (game > 0 && headers.ReadRecord(static_cast<uint32_t>(game), record) == 0 &&
        record.type == kGameRecord)
      offsets[i] = record.tqgOffset;
    if ((i + 1) % 2000 == 0) StepFeedback(i + 1);
  }
  headers.File().RestoreBuffer();
  return offsets;
}

}  // namespace zh
