/*
 * Keeps an array of page numbers on disk, addressed by entry number, behind a small header that is
 * held in memory and written back late. The constructor reads or creates the header and settles
 * status_, which decides whether later writes are let through. Entries go straight to the file
 * through Put, while a changed count or live bound only sets dirty_ and reaches the file with
 * Flush, Commit or Close. Lookups test the entry number against the counters before they touch the
 * file.
 */
#include "books/tree/tree_index_file.h"

#include <algorithm>
#include <cstring>

#include "core/toolbox/big_endian.h"

namespace zh {

namespace {

constexpr int kWriteError = 11;
constexpr int kReadError = 12;
constexpr int kBelowStored = 13;
constexpr int kOutOfRange = 15;

}  // namespace

TreeIndexFile::TreeIndexFile(const std::string& path, CompanionOpening opening)
    : file_(path, opening != CompanionOpening::kExisting, 0, 0, PagedFile::kRandom) {
  status_ = file_.State();
  if (status_ == PagedFile::kMissing && opening == CompanionOpening::kExisting)
    status_ = kTreeMissingIndex;
  if (status_ == PagedFile::kOpened && opening == CompanionOpening::kFresh)
    status_ = file_.Create() == 0 ? PagedFile::kCreated : PagedFile::kCannotOpen;
  if (status_ == PagedFile::kCreated) {
    // count_ starts at 1, so a new index holds one entry of four zero bytes: entry 0 names page 0,
    // and the file has 16 + 4 = 20 bytes.
    uint8_t zero[4] = {};
    if (WriteHeader() != 0 || Put(zero, kHeader, 4) != 0) {
      status_ = kWriteError;
      return;
    }
    size_ = kHeader + 4;
  } else if (status_ == PagedFile::kOpened) {
    uint8_t bytes[kHeader];
    if (file_.ReadDirect(bytes, 0, kHeader) != 0) {
      status_ = kReadError;
      return;
    }
    const auto* h = reinterpret_cast<const TreeIndexHeader*>(bytes);
    count_ = GetBigEndian(h->entryCount, 4);
    firstStored_ = GetBigEndian(h->firstStored, 4);
    firstLive_ = GetBigEndian(h->firstLive, 4);
    size_ = file_.GetSize();
    // firstStored_ must not exceed count_, because EntryOffset subtracts it unsigned and would
    // wrap to a huge offset.
    if (GetBigEndian(h->headerLength, 2) != kHeader || GetBigEndian(h->one, 2) != 1 ||
        firstStored_ > count_) {
      status_ = kOutOfRange;
      return;
    }
    // The stored entries must lie in the file; growth writes behind the last of them.
    if (EntryOffset(count_) > size_) {
      status_ = kTreeCountBeyondFile;
      return;
    }
    // Entries appended since the header was last written count: each was written
    // before the bit map sent any lookup to it.
    const uint64_t held = std::min<uint64_t>(firstStored_ + (size_ - kHeader) / 4, kNone);
    // With firstStored_ 0, a header count of 2 and a file of 28 bytes, held is 12 / 4 = 3 and
    // count_ becomes 3. The division drops a last entry that was cut short.
    if (held > count_) count_ = static_cast<uint32_t>(held);
  }
}

TreeIndexFile::~TreeIndexFile() {
  Close();
}

int TreeIndexFile::WriteHeader() {
  uint8_t bytes[kHeader];
  auto* h = reinterpret_cast<TreeIndexHeader*>(bytes);
  PutBigEndian(h->headerLength, 2, kHeader);
  PutBigEndian(h->one, 2, 1);
  PutBigEndian(h->entryCount, 4, count_);
  PutBigEndian(h->firstStored, 4, firstStored_);
  PutBigEndian(h->firstLive, 4, firstLive_);
  if (Put(bytes, 0, kHeader) != 0) return kWriteError;
  // Cleared only after the write worked, so that a later Flush tries again.
  dirty_ = false;
  return 0;
}

int TreeIndexFile::Flush() {
  // The destructor comes through here too, and after a failed opening the counters may be defaults
  // or damaged values that must not replace the header on disk.
  return Usable() && dirty_ ? WriteHeader() : 0;
}

int TreeIndexFile::Commit() {
  if (!Usable()) return 0;
  if (const int code = Flush()) return code;
  // Follows Flush, whose header write sets uncommitted_ again.
  if (file_.Sync() != 0) return kWriteError;
  uncommitted_ = false;
  return 0;
}

uint32_t TreeIndexFile::FirstEntryBeyond(uint32_t pages, int& code) {
  code = 0;
  constexpr uint32_t kChunk = 1024;
  uint8_t bytes[4 * kChunk];
  for (uint32_t e = std::max(firstLive_, firstStored_); e < count_;) {
    const uint32_t n = std::min(kChunk, count_ - e);
    if (file_.ReadDirect(bytes, EntryOffset(e), static_cast<int32_t>(4 * n)) != 0) {
      code = kReadError;
      return kNone;
    }
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t page = GetBigEndian(bytes + 4 * i, 4);
      // kNone is the largest number and would pass as a page beyond the end, so it is ruled out
      // first.
      if (page != kNone && page >= pages) return e + i;
    }
    e += n;
  }
  return kNone;
}

int TreeIndexFile::Close() {
  const int code = Flush();
  file_.Close();
  return code;
}

int TreeIndexFile::GetEntry(uint32_t e, uint32_t& page) {
  if (e >= count_) return kOutOfRange;
  if (e < firstStored_) return kBelowStored;
  // Answered without a read, whatever number still stands in the file.
  if (e < firstLive_) {
    page = kNone;
    return 0;
  }
  const uint64_t at = EntryOffset(e);
  uint8_t bytes[4];
  if (at + 4 > size_ || file_.ReadDirect(bytes, at, 4) != 0) return kReadError;
  page = GetBigEndian(bytes, 4);
  return 0;
}

int TreeIndexFile::SetEntry(uint32_t page, uint32_t e) {
  if (!Usable()) return kWriteError;
  if (e < firstStored_) return kBelowStored;
  if (e >= count_) {
    // count_ becomes e + 1 below, which would wrap to 0 here.
    if (e == kNone) return kOutOfRange;
    uint8_t fill[kFillBlock];
    std::memset(fill, 0xFF, sizeof fill);
    // The new entries, e included, are first filled with 0xFF bytes, which read as kNone. With
    // firstStored_ 0 and count_ 2, setting entry 5 fills offsets 24 to 39, entries 2 to 5.
    const uint64_t from = EntryOffset(count_);
    const uint64_t to = EntryOffset(e) + 4;
    for (uint64_t at = from; at < to;) {
      const uint64_t n = std::min<uint64_t>(kFillBlock, to - at);
      if (Put(fill, at, static_cast<int32_t>(n)) != 0) return kWriteError;
      at += n;
    }
    // Raised only once the whole fill is written, so a failed write leaves the old range of
    // entries in force.
    count_ = e + 1;
    size_ = std::max(size_, to);
    dirty_ = true;
  }
  uint8_t bytes[4];
  PutBigEndian(bytes, 4, page);
  return Put(bytes, EntryOffset(e), 4) == 0 ? 0 : kWriteError;
}

}  // namespace zh
