/*
 * Stores fixed-size pages behind a header area and moves them through one page buffer. The
 * constructor creates or checks the header; after that a caller reads a page, changes the buffer
 * and writes it back, while current_ records which page the buffer holds. New pages come from the
 * free chain first, then from the end of the file. Page writes go straight to the file, whereas
 * changed counts wait under dirty_ for a flush, and only a commit also syncs the file.
 */
#include "books/tree/tree_page_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "books/tree/tree_damage.h"
#include "core/toolbox/big_endian.h"

namespace zh {

namespace {

constexpr int kNoBuffer = 5;
constexpr int kWriteError = 11;
constexpr int kReadError = 12;
constexpr int kNoRoom = 14;
constexpr int kDamaged = 15;
constexpr uint32_t kZeroBlock = 128;

// Returns null when memory runs out, so callers must test the result.
std::unique_ptr<uint8_t[]> EmptyPage(uint32_t size) {
  std::unique_ptr<uint8_t[]> page(new (std::nothrow) uint8_t[size]);
  if (page) {
    std::memset(page.get(), 0, size);
    TreePageRecords::MakeEmpty(page.get());
  }
  return page;
}

}  // namespace

TreePageFile::TreePageFile(const std::string& path, Kind kind, bool mayCreate)
    : file_(path, mayCreate, 0, 0, PagedFile::kRandom),
      kind_(kind),
      pageSize_(kind == kMarks ? kMarkPageSize : kTreePageSize) {
  status_ = file_.State();
  if (!mayCreate && status_ == PagedFile::kMissing) status_ = kTreeMissingPages;
  if (status_ != PagedFile::kOpened && status_ != PagedFile::kCreated) return;
  // An empty file is one whose creation was cut off before its first write.
  if (status_ == PagedFile::kOpened && file_.GetSize() == 0) {
    if (!mayCreate) {
      status_ = kTreeMissingPages;
      file_.Close();
      return;
    }
    status_ = PagedFile::kCreated;
  }
  // The buffer has to exist before Create, which writes it out as the first page.
  buffer_ = EmptyPage(pageSize_);
  if (!buffer_) {
    status_ = kNoBuffer;
    return;
  }
  const int code = status_ == PagedFile::kCreated ? Create() : ReadHeader();
  // A failing code replaces the opened or created status, which makes Usable() false and turns
  // later flushes into no-ops.
  if (code != 0) status_ = code;
}

TreePageFile::~TreePageFile() {
  Close();
}

// Zeroes the header area, appends page 0 from the empty buffer and writes the header last, so that
// it counts a page already in the file.
int TreePageFile::Create() {
  const uint8_t zeros[kZeroBlock] = {};
  for (uint32_t at = 0; at < kHeaderArea; at += kZeroBlock)
    if (Put(zeros, at, kZeroBlock) != 0) return kWriteError;
  layout_ = WordPairList::TreeDefault();
  uint32_t page = 0;
  if (AllocatePage(page) != 0) return kWriteError;
  return WriteHeader();
}

int TreePageFile::ReadHeader() {
  uint8_t bytes[sizeof(TreeFileHeader)];
  if (file_.ReadDirect(bytes, 0, sizeof bytes) != 0) return kReadError;
  const auto* h = reinterpret_cast<const TreeFileHeader*>(bytes);
  firstPageOffset_ = GetBigEndian(h->firstPageOffset, 2);
  if (GetBigEndian(h->pageSize, 2) != pageSize_ || firstPageOffset_ < kHeaderArea ||
      !ConstantsFit(*h))
    return kDamaged;
  pageCount_ = GetBigEndian(h->pageCount, 4);
  firstFree_ = GetBigEndian(h->firstFree, 4);
  // Needs the first page offset and the stored count, both set just above.
  if (const int code = MatchPageCount()) return code;
  positions_ = GetBigEndian(h->positions, 4);
  games_ = GetBigEndian(h->games, 4);

  uint8_t area[kLayoutArea];
  if (file_.ReadDirect(area, kLayoutOffset, kLayoutArea) != 0) return kReadError;
  // A zero first word means no layout was stored, and the default applies. A stored layout must
  // have the default's fixed total.
  if (GetBigEndian(area, 2) == 0) {
    layout_ = WordPairList::TreeDefault();
  } else if (layout_.Read(area, kLayoutArea) < 0 ||
             layout_.FixedTotal() != WordPairList::TreeDefault().FixedTotal()) {
    return kDamaged;
  }
  return 0;
}

// The kind check keeps a mark file from being opened as a tree, and the reverse.
bool TreePageFile::ConstantsFit(const TreeFileHeader& h) const {
  return GetBigEndian(h.recordLength, 2) == sizeof(TreeFileHeader) &&
         GetBigEndian(h.one, 2) == 1 && GetBigEndian(h.kind, 2) == kind_ &&
         GetBigEndian(h.zero, 2) == 0 && GetBigEndian(h.open1, 2) == 0x7FFF &&
         GetBigEndian(h.open2, 2) == 0x7FFF;
}

int TreePageFile::MatchPageCount() {
  // Pages the file does not hold would be appended far behind its end.
  const uint64_t size = file_.GetSize();
  const uint64_t bytes = size > firstPageOffset_ ? size - firstPageOffset_ : 0;
  // For a 14336-byte tree file with pages from 4096, 10240 bytes remain: two whole pages and half
  // a third. A stored count of 3 is a truncated page, 4 is beyond the file, and 1 is raised to 2.
  const uint64_t whole = bytes / pageSize_;
  if (pageCount_ > whole)
    return pageCount_ == whole + 1 && bytes % pageSize_ != 0 ? kTreeTruncatedPage
                                                             : kTreeCountBeyondFile;
  // Pages appended since the header was last written count: a page is in the file
  // before any index entry names it.
  pageCount_ = static_cast<uint32_t>(std::min<uint64_t>(whole, kNoPage - 1));
  return 0;
}

int TreePageFile::WriteHeader() {
  uint8_t bytes[sizeof(TreeFileHeader)] = {};
  auto* h = reinterpret_cast<TreeFileHeader*>(bytes);
  PutBigEndian(h->recordLength, 2, sizeof(TreeFileHeader));
  PutBigEndian(h->firstPageOffset, 2, firstPageOffset_);
  PutBigEndian(h->one, 2, 1);
  PutBigEndian(h->kind, 2, kind_);
  PutBigEndian(h->pageSize, 2, pageSize_);
  PutBigEndian(h->open1, 2, 0x7FFF);
  PutBigEndian(h->open2, 2, 0x7FFF);
  PutBigEndian(h->pageCount, 4, pageCount_);
  PutBigEndian(h->firstFree, 4, firstFree_);
  PutBigEndian(h->positions, 4, positions_);
  PutBigEndian(h->games, 4, games_);
  uint8_t area[kLayoutArea];
  if (layout_.Length() > static_cast<int>(kLayoutArea)) return kWriteError;
  const int length = layout_.Write(area);
  if (Put(bytes, 0, sizeof bytes) != 0 ||
      Put(area, kLayoutOffset, length) != 0)
    return kWriteError;
  // Cleared only after both writes succeed, so a failed header write is tried again at the next
  // flush.
  dirty_ = false;
  return 0;
}

int TreePageFile::Flush() {
  if (!Usable() || !dirty_) return 0;
  return WriteHeader();
}

int TreePageFile::Commit() {
  if (!Usable()) return 0;
  if (const int code = Flush()) return code;
  // The sync runs even when the header was unchanged, because pages may have been written since
  // the last commit.
  if (file_.Sync() != 0) return kWriteError;
  uncommitted_ = false;
  return 0;
}

int TreePageFile::Close() {
  const int code = Flush();
  file_.Close();
  return code;
}

int TreePageFile::ReadPage(uint32_t page) {
  if (!buffer_) return kNoBuffer;
  if (page >= pageCount_) return kDamaged;
  // A page already in the buffer is not read again, so unwritten changes stay visible until
  // ForgetCurrent is called.
  if (page == current_) return 0;
  // A failed read may leave the buffer partly overwritten, so it belongs to no page until the read
  // succeeds.
  current_ = kNoPage;
  if (file_.ReadDirect(buffer_.get(), PageOffset(page), static_cast<int32_t>(pageSize_)) != 0)
    return kReadError;
  current_ = page;
  return 0;
}

int TreePageFile::ReadPageInto(uint32_t page, uint8_t* out) {
  if (page >= pageCount_) return kDamaged;
  return file_.ReadDirect(out, PageOffset(page), static_cast<int32_t>(pageSize_)) == 0
             ? 0
             : kReadError;
}

// Writes whatever the buffer holds to `page`, which need not be the page last read. Afterwards the
// buffer counts as that page.
int TreePageFile::WritePage(uint32_t page) {
  if (!buffer_) return kNoBuffer;
  if (page >= pageCount_) return kDamaged;
  current_ = kNoPage;
  if (Put(buffer_.get(), PageOffset(page), static_cast<int32_t>(pageSize_)) != 0)
    return kWriteError;
  current_ = page;
  return 0;
}

// The new page receives the buffer's present contents, so the caller prepares the buffer first.
// `page` is meaningful only when 0 is returned.
int TreePageFile::AllocatePage(uint32_t& page) {
  if (!buffer_) return kNoBuffer;
  const uint32_t oldCount = pageCount_;
  const uint32_t oldFree = firstFree_;
  if (firstFree_ < pageCount_) {
    page = firstFree_;
    uint8_t next[4];
    if (file_.ReadDirect(next, PageOffset(page), 4) != 0) return kReadError;
    // A free page keeps the number of the next free page in its first four bytes.
    const uint32_t n = GetBigEndian(next, 4);
    const bool taken = n == page || std::find(takenFromChain_.begin(), takenFromChain_.end(),
                                              n) != takenFromChain_.end();
    // With 10 pages and page 4 first in the chain, a link to 7 makes 7 the new head, while a link
    // to 12, to 4 itself or to a page taken earlier ends the chain.
    firstFree_ = n < pageCount_ && !taken ? n : kNoPage;
    // The stored chain must not lead to the page once it is in use, also after a kill.
    if (WriteHeader() != 0) {
      firstFree_ = oldFree;
      return kWriteError;
    }
  } else {
    if (pageCount_ == kNoPage) return kDamaged;
    page = pageCount_++;
  }
  // Set after WriteHeader, which clears it, so that the values restored below after a failed write
  // also reach the file at the next flush.
  dirty_ = true;
  current_ = kNoPage;
  if (Put(buffer_.get(), PageOffset(page), static_cast<int32_t>(pageSize_)) != 0) {
    pageCount_ = oldCount;
    firstFree_ = oldFree;
    return kWriteError;
  }
  // Only a page from the chain lies below the old count; appended pages need no entry.
  if (page < oldCount) takenFromChain_.push_back(page);
  current_ = page;
  return 0;
}

// Walks the chain from its head on every call, with one small read per link. A failed read gives
// false.
bool TreePageFile::IsFreePage(uint32_t page) {
  if (page >= pageCount_) return false;
  uint32_t q = firstFree_;
  // A chain longer than the page count runs in a circle: it ends there.
  const uint64_t size = file_.GetSize();
  const uint64_t held = size > firstPageOffset_ ? (size - firstPageOffset_) / pageSize_ : 0;
  const uint64_t limit = std::min<uint64_t>(pageCount_, held);
  for (uint64_t steps = 0; steps < limit && q < pageCount_; ++steps) {
    if (q == page) return true;
    uint8_t next[4];
    if (file_.ReadDirect(next, PageOffset(q), 4) != 0) return false;
    q = GetBigEndian(next, 4);
  }
  return false;
}

// Suits a check of many pages, since the chain is read once for all of them. After a failed read
// the pages found so far stay marked.
std::vector<bool> TreePageFile::FreePages() {
  std::vector<bool> free(pageCount_, false);
  // Each page is visited once: a chain that runs in a circle ends where it closes.
  for (uint32_t q = firstFree_; q < pageCount_ && !free[q];) {
    free[q] = true;
    uint8_t next[4];
    if (file_.ReadDirect(next, PageOffset(q), 4) != 0) break;
    q = GetBigEndian(next, 4);
  }
  return free;
}

bool TreePageFile::PageHeaderSound(uint32_t page) {
  // The shortest record: a one-byte key, an empty move list and the fixed tail.
  const uint32_t shortest = 2 + layout_.FixedTotal();
  uint8_t bytes[sizeof(TreePageHeader)];
  if (page >= pageCount_ || file_.ReadDirect(bytes, PageOffset(page), sizeof bytes) != 0)
    return false;
  const uint32_t count = TreePageRecords::Count(bytes);
  const uint32_t used = TreePageRecords::Used(bytes);
  return used >= sizeof bytes && used <= pageSize_ &&
         static_cast<uint64_t>(count) * shortest <= used - sizeof bytes;
}

uint8_t* TreePageFile::SecondBuffer() {
  // Made on first use; after a failed allocation null is returned and the next call tries again.
  if (!second_) second_ = EmptyPage(pageSize_);
  return second_.get();
}

int TreePageFile::TestMark(uint32_t page, int i, bool& set) {
  if (const int code = ReadPage(page)) return code;
  if (i < 0 || i >= kMarkBits || pageSize_ < 4 + kMarkBits / 8) return kNoRoom;
  // Bits start behind the 4-byte page header, lowest bit first: mark 13 is bit 5 of byte 5. The
  // 128 marks fill 16 bytes, which with the header makes the 20-byte page.
  set = (buffer_[4 + i / 8] >> (i % 8)) & 1;
  return 0;
}

int TreePageFile::SetMark(uint32_t page, int i) {
  if (const int code = ReadPage(page)) return code;
  if (i < 0 || i >= kMarkBits || pageSize_ < 4 + kMarkBits / 8) return kNoRoom;
  buffer_[4 + i / 8] = static_cast<uint8_t>(buffer_[4 + i / 8] | 1u << (i % 8));
  // If the write fails the buffer belongs to no page, so the next read fetches the page from the
  // file again.
  return WritePage(page);
}

}  // namespace zh
