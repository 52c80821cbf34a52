/*
 * Stores the annotations of games as blocks in a paged file and reads them back record by record.
 * A block is collected in memory between BeginBlock and FinishBlock, which appends it at end_ and
 * then moves the end in the file header. Reading goes from BeginRead through the ReadSet calls to
 * EndRead, with offset_ and recordsDone_ marking the place. Writing and reading share these two
 * fields and the record buffer, so a block must be finished before another is read, and the other
 * way round.
 */
#include "database/storage/annotation_file.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/toolbox/big_endian.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/training_payload.h"

namespace zh {

namespace {

constexpr int kReadError = PagedFile::kReadError;
constexpr int kWriteError = PagedFile::kWriteError;
// Differs from kReadError, so a caller of BeginRead can tell an unreadable prolog from a record
// that fails later.
constexpr int kUnreadableProlog = 11;
// The largest value three bytes can hold. WriteSet refuses a record that would take the block's
// count, prolog included, past it.
constexpr uint32_t kMaxCount = 0xFFFFFF;

// Counts above which a type is abundant in a game, by type 0..15.
constexpr uint16_t kAbundance[16] = {0, 0, 200, 9, 9, 5, 2, 9, 9, 5, 0, 0, 0, 0, 0, 0};

}  // namespace

FileTqa::FileTqa(const std::string& basePath, const std::string& extension, bool create)
    : file_(PathWithExtension(basePath, extension), create, kBufferSize, kLookBack,
            PagedFile::kSequential) {
  // A new file needs its header first, because ReadHeader reads those bytes next.
  if (file_.State() == PagedFile::kCreated && WriteHeader() != 0) defect_ = true;
  if (ReadHeader() != 0) defect_ = true;
}

FileTqa::~FileTqa() {
  // A header still waiting in memory must go out here, while file_ is open.
  FlushHeader();
  buffer_.reset();
}

int FileTqa::WriteHeader() {
  // The mark is set before the write and cleared only by a successful one, so a failed header is
  // tried again at the next flush. Flushing packs the current fields, so several waiting changes
  // go out as one write.
  headerPending_ = true;
  return file_.Flags() & PagedFile::kWriteBehind ? 0 : FlushHeader();
}

int FileTqa::FlushHeader() {
  if (!headerPending_) return 0;
  uint8_t bytes[kHeaderSize];
  PackBigEndian10(bytes, headerWord_, end_, wasted_);
  if (file_.Write(bytes, 0, kHeaderSize) != 0) return kWriteError;
  headerPending_ = false;
  return 0;
}

int FileTqa::ReadHeader() {
  uint8_t bytes[kHeaderSize];
  if (file_.Read(bytes, 0, kHeaderSize) != 0) return kReadError;
  UnpackBigEndian10(bytes, headerWord_, end_, wasted_);
  end_ = std::max(end_, kHeaderSize);
  // A stored end that is not where the file ends is damage. Blocks are appended after
  // the file's last byte, never over the blocks of other games.
  const uint64_t size = file_.GetSize();
  if (size != end_) {
    endDisagrees_ = true;
    // An end past the file's size would leave a gap of zeros: the next one goes
    // where the file ends.
    end_ = static_cast<uint32_t>(std::clamp<uint64_t>(size, kHeaderSize, UINT32_MAX));
  }
  return 0;
}

uint8_t* FileTqa::Buffer() {
  // Allocated at the first block written or read. The nothrow form turns a lack of memory into a
  // null pointer, which the Begin methods report as kNoMemory.
  if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[kRecordBufferSize]);
  return buffer_.get();
}

int FileTqa::SetEnd(uint32_t offset) {
  const uint32_t old = end_;
  // The field is changed first because the header is packed from the fields; if the write fails,
  // the old end comes back.
  end_ = std::max(offset, kHeaderSize);
  if (WriteHeader() == 0) {
    endDisagrees_ = false;  // the header holds the real end again
    return 0;
  }
  end_ = old;
  return kWriteError;
}

int FileTqa::SetWasted(uint32_t n) {
  const uint32_t old = wasted_;
  wasted_ = n;
  if (WriteHeader() == 0) return 0;
  wasted_ = old;
  return kWriteError;
}

// ---- writing

int FileTqa::BeginBlock(const TQGame& game) {
  return BeginBlock(static_cast<uint32_t>(game.number));
}

// Beginning again discards an unfinished block, of which nothing has reached the file. The count
// of cut texts is not reset here: it runs on over several blocks until TakeCutTexts.
int FileTqa::BeginBlock(uint32_t gameNumber) {
  if (!Buffer()) return kNoMemory;
  gameNumber_ = gameNumber;
  blockStart_ = end_;
  // The prolog is written by FinishBlock, once the block has records.
  offset_ = blockStart_ + kPrologSize;
  block_.assign(kPrologSize, 0);
  kindFlags_ = 0;
  medalBits_ = 0;
  counters_.fill(0);
  recordsDone_ = 0;
  return 0;
}

void FileTqa::Account(const AnnotationEntry& entry, uint16_t length) {
  const int type = entry.type;
  // The text before a move counts as a text: text searches look for bit 2.
  const int kind = type == kTextBefore ? kTextAfter : type;
  if (kind < 32) kindFlags_ |= 1u << kind;
  if (type == kTrainingAnnotation && entry.Training() && entry.Training()->HoldsText())
    kindFlags_ |= 0x10000;
  if (type == kMedalAnnotation) medalBits_ |= static_cast<uint16_t>(entry.key);
  // For texts the counter adds up lengths, less 8 bytes a record, and stops at 0xFFFF; for types 3
  // to 15 it counts records. Text records of 120 and 108 bytes give 112 + 100 = 212, above the
  // threshold of 200.
  if (kind == kTextAfter) {
    const uint32_t sum = uint32_t{counters_[2]} + (length - 8u);
    counters_[2] = static_cast<uint16_t>(std::min<uint32_t>(sum, 0xFFFF));
  } else if (kind >= 3 && kind <= 15 && counters_[static_cast<size_t>(kind)] < 0xFFFF) {
    ++counters_[static_cast<size_t>(kind)];
  }
}

int FileTqa::WriteSet(const AnnotationSet& set, uint32_t key) {
  uint8_t* buffer = buffer_.get();
  if (!buffer) return kMalformed;
  for (int i = 0; i < set.Count(); ++i) {
    const AnnotationEntry& entry = set.EntryAt(i);
    const uint16_t length = EncodeAnnotationEntry(entry, buffer, key);
    // An entry that encodes to nothing takes no place in the record count.
    if (length == 0) continue;
    if (TextIsCut(entry)) ++cutTexts_;
    // offset_ has 64 bits, so this sum cannot wrap before it is compared with the 32-bit limit of
    // file offsets. After a refusal the block holds only part of the game and must not be
    // finished.
    if (recordsDone_ + 1 >= kMaxCount || offset_ + length > UINT32_MAX) return kWriteError;
    block_.insert(block_.end(), buffer, buffer + length);
    offset_ += length;
    ++recordsDone_;
    Account(entry, length);
  }
  return 0;
}

int FileTqa::FinishBlock(uint32_t& offset) {
  offset = 0;
  if (recordsDone_ == 0) return 0;
  // The prolog counts as a record: three annotations give a count of 4, and BeginRead accordingly
  // starts with one record done.
  AnnoProlog prolog{gameNumber_, recordsDone_ + 1, static_cast<uint32_t>(offset_ - blockStart_)};
  prolog.Write(block_.data());
  for (size_t done = 0; done < block_.size();) {
    // The length is passed as an int32_t, so a larger block goes out in pieces of at most 1 GiB.
    const size_t n = std::min<size_t>(block_.size() - done, size_t{1} << 30);
    if (file_.Write(block_.data() + done, blockStart_ + done, static_cast<int32_t>(n)) != 0)
      return kWriteError;
    done += n;
  }
  block_.clear();
  // The end moves only once the block is written. After a failed write it still stands at the
  // block's start, where the next block will begin.
  if (SetEnd(static_cast<uint32_t>(offset_)) != 0) return kWriteError;
  offset = static_cast<uint32_t>(blockStart_);
  return 0;
}

int FileTqa::FinishBlock(TQGame& game) {
  uint32_t offset = 0;
  const int result = FinishBlock(offset);
  // The game header is touched only when the block and the new end are written, so it never gets
  // the offset of a failed block.
  if (result != 0 || offset == 0) return result;
  GameHeader& header = game.header;
  header.SetTqaOffset(offset);
  header.SetContentFlags(kindFlags_);
  header.SetWord43(AbundanceFlags());
  header.SetMedals(header.GetMedals() | medalBits_);
  return 0;
}

uint16_t FileTqa::AbundanceFlags() const {
  uint16_t flags = 0;
  // The threshold must be exceeded: type 3 needs ten records, types 10 to 15 just one.
  for (int t = 2; t < 16; ++t)
    if (counters_[static_cast<size_t>(t)] > kAbundance[t]) flags |= static_cast<uint16_t>(1u << t);
  return flags;
}

// ---- reading

int FileTqa::BeginRead(const TQGame& game) {
  const int64_t offset = game.header.GetTqaOffset();
  // Refused before the cast, which would turn -1 into 4294967295.
  if (offset < 0) return kMalformed;
  return BeginRead(static_cast<uint32_t>(offset), static_cast<uint32_t>(game.number));
}

int FileTqa::BeginRead(uint32_t offset, uint32_t gameNumber) {
  // With both counts at 0 a failed start leaves nothing to read, and ReadSet returns at once.
  recordsDone_ = recordCount_ = 0;
  offset_ = blockStart_ = blockEnd_ = offset;
  if (offset < kHeaderSize || uint64_t{offset} + kPrologSize > end_) return kMalformed;
  if (!Buffer()) return kNoMemory;
  uint8_t bytes[kPrologSize];
  if (file_.Read(bytes, offset, kPrologSize) != 0) return kUnreadableProlog;
  AnnoProlog prolog;
  // The number is compared in its low three bytes only, so game 16777217 must find a 1 here.
  if (prolog.Read(bytes) != 0 || prolog.game != (gameNumber & 0xFFFFFF) || prolog.recordCount == 0 ||
      prolog.blockLength < kPrologSize)
    return kMalformed;
  recordCount_ = prolog.recordCount;
  // A block length that runs past the file's end is cut there; EndRead then reports the records
  // that were not reached.
  blockEnd_ = std::min<uint64_t>(end_, uint64_t{offset} + prolog.blockLength);
  offset_ = offset + kPrologSize;
  recordsDone_ = 1;
  return 0;
}

int FileTqa::ReadRecordHeader(AnnoRec& header) {
  uint8_t bytes[kRecordHeaderSize];
  // offset_ stays where it is, so a record of another key is still there for the next ReadSet.
  if (offset_ + kRecordHeaderSize > blockEnd_) return kReadError;
  if (file_.Read(bytes, offset_, kRecordHeaderSize) != 0) return kReadError;
  header = AnnoRec::Read(bytes);
  // A length below the header would never advance.
  if (header.length < kRecordHeaderSize || offset_ + header.length > blockEnd_) return kReadError;
  return 0;
}

int FileTqa::ReadRecord(const AnnoRec& header, AnnotationSet& set) {
  uint8_t* buffer = buffer_.get();
  if (!buffer) return kNoMemory;
  if (file_.Read(buffer, offset_, header.length) != 0) return kReadError;
  AnnotationEntry entry;
  // A malformed record comes back as a kept unknown one and is added all the same.
  DecodeAnnotationEntry(entry, buffer, header.length);
  // A record of type 0 adds nothing to the set, but is counted and stepped over like the others.
  if (entry.type != 0) set.Append(entry.type, entry.key, std::move(entry.payload));
  ++recordsDone_;
  offset_ += header.length;
  return 0;
}

int FileTqa::ReadSet(const std::function<AnnotationSet*()>& target, int32_t& key) {
  AnnotationSet* set = nullptr;
  while (BlockHasMore()) {
    AnnoRec header;
    if (int r = ReadRecordHeader(header)) return r;
    // Called with key 0xFFFFFF on records keyed 0xFFFFFF, 0xFFFFFF and 12, this reads two and
    // answers 12; the caller comes back when it reaches move 12.
    if (static_cast<int32_t>(header.key) != key) {
      key = static_cast<int32_t>(header.key);
      return 0;
    }
    // The target is asked at the first matching record and not again, so a move without
    // annotations gets no set.
    if (!set && !(set = target())) return kNoMemory;
    if (int r = ReadRecord(header, *set)) return r;
  }
  return 0;
}

int FileTqa::ReadSet(AnnotationSet& set, int32_t& key) {
  return ReadSet([&set] { return &set; }, key);
}

int FileTqa::ReadNextSet(AnnotationSet& set, int32_t& key) {
  key = -1;
  if (!BlockHasMore()) return 0;
  AnnoRec header;
  if (int r = ReadRecordHeader(header)) return r;
  key = static_cast<int32_t>(header.key);
  // ReadSet overwrites its key with that of the following set; the copy keeps the caller's key on
  // the set just read.
  int32_t wanted = key;
  return ReadSet(set, wanted);
}

// Records that were never reached, or that the block's length cut off, are lost.
int FileTqa::EndRead() const { return recordsDone_ < recordCount_ ? kReadError : 0; }

// ---- maintenance

int64_t FileTqa::BlockLength(uint32_t offset) {
  uint8_t bytes[kPrologSize];
  AnnoProlog prolog;
  if (file_.Read(bytes, offset, kPrologSize) != 0 || prolog.Read(bytes) != 0) return -1;
  return prolog.blockLength;
}

int FileTqa::SetBlockGameNumber(uint32_t offset, uint32_t number) {
  uint8_t bytes[kPrologSize];
  AnnoProlog prolog;
  // The prolog must prove readable before it is changed, so an offset that does not lead to one is
  // not written to.
  if (file_.Read(bytes, offset, kPrologSize) != 0 || prolog.Read(bytes) != 0) return kDefect;
  // BeginRead compares this number, so a renumbered game finds its block only after this change.
  // The rest of the prolog goes back as it was read.
  PutBigEndian(bytes, 3, number & 0xFFFFFF);
  return file_.Write(bytes, offset, kPrologSize) == 0 ? 0 : kDefect;
}

}  // namespace zh
