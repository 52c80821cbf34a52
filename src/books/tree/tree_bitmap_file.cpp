/*
 * Keeps a growing map of bits in a file and mirrors in memory the stretch that can still change. A
 * read below the mark or from the end bit on is answered from those two numbers alone. A set goes
 * to the file first and to the window second, and it may lengthen the file or raise the mark.
 * Those two moves only flag the header, which WriteBack, Commit or Close writes later. The mark
 * must not pass the end bit, because the window's size is found by subtracting one from the other.
 */
#include "books/tree/tree_bitmap_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/toolbox/big_endian.h"

namespace zh {

namespace {

constexpr int kNoMemory = 5;
constexpr uint32_t kZeroBlock = 256;

}  // namespace

TreeBitmapFile::TreeBitmapFile(const std::string& path, CompanionOpening opening)
    : file_(path, opening != CompanionOpening::kExisting, 0, 0, PagedFile::kRandom) {
  status_ = file_.State();
  if (status_ == PagedFile::kMissing && opening == CompanionOpening::kExisting)
    status_ = kTreeMissingBitmap;
  if (status_ == PagedFile::kOpened && opening == CompanionOpening::kFresh)
    status_ = file_.Create() == 0 ? PagedFile::kCreated : PagedFile::kCannotOpen;
  if (status_ == PagedFile::kCreated) {
    if (WriteHeader() != 0) status_ = kWriteFailed;
  } else if (status_ == PagedFile::kOpened) {
    uint8_t bytes[kHeader];
    if (file_.ReadDirect(bytes, 0, kHeader) != 0) {
      status_ = kWriteFailed;
      return;
    }
    const auto* h = reinterpret_cast<const TreeBitmapHeader*>(bytes);
    mark_ = GetBigEndian(h->allOnes, 4);
    end_ = GetBigEndian(h->end, 4);
    if (GetBigEndian(h->headerLength, 2) != kHeader || GetBigEndian(h->one, 2) != 1) {
      status_ = kWriteFailed;
      return;
    }
    // The window is sized from these: they must describe bytes the file holds.
    const uint64_t size = file_.GetSize();
    // An end bit of 20 needs 3 data bytes, so the file must hold at least 15. Passing this check
    // also keeps size - kHeader below from wrapping.
    if (mark_ > end_ || kHeader + DataEnd() > size) {
      status_ = kTreeCountBeyondFile;
      return;
    }
    // Bytes appended since the header was last written are the bucket bits that were
    // set since; every one of them was written before it was used.
    const uint64_t held = std::min<uint64_t>((size - kHeader) * 8, 0xFFFFFFF8u);
    // The header is left as it is until something else changes it: a tree that turns
    // out damaged is not written.
    if (held > end_) end_ = static_cast<uint32_t>(held);
    if (const int code = LoadWindow()) status_ = code;
  }
}

TreeBitmapFile::~TreeBitmapFile() {
  Close();
}

int TreeBitmapFile::WriteHeader() {
  uint8_t bytes[kHeader];
  auto* h = reinterpret_cast<TreeBitmapHeader*>(bytes);
  PutBigEndian(h->headerLength, 2, kHeader);
  PutBigEndian(h->one, 2, 1);
  PutBigEndian(h->allOnes, 4, mark_);
  PutBigEndian(h->end, 4, end_);
  if (Put(bytes, 0, kHeader) != 0) return kWriteFailed;
  // Cleared only after the write succeeded, so that the next WriteBack tries a failed one again.
  dirty_ = false;
  return 0;
}

int TreeBitmapFile::WriteBack() {
  // A file that did not open as usable keeps the header it was found with, and the answer is 0.
  return Usable() && dirty_ ? WriteHeader() : 0;
}

int TreeBitmapFile::Commit() {
  if (!Usable()) return 0;
  // The header goes before the sync so that the sync covers it; after a failure the file still
  // counts as uncommitted.
  if (const int code = WriteBack()) return code;
  if (file_.Sync() != 0) return kWriteFailed;
  uncommitted_ = false;
  return 0;
}

bool TreeBitmapFile::MarkFitsBits() {
  // RaiseMark caps the mark at the end bit, so a mark inside a byte is accepted only there: 12 can
  // pass with end 12 but not with end 20.
  if (mark_ % 8 != 0 && mark_ != end_) return false;
  uint8_t bytes[4096];
  for (uint64_t at = 0, full = mark_ / 8; at < full;) {
    const auto n = static_cast<int32_t>(std::min<uint64_t>(sizeof bytes, full - at));
    if (file_.ReadDirect(bytes, kHeader + at, n) != 0) return false;
    for (int32_t i = 0; i < n; ++i)
      if (bytes[i] != 0xFF) return false;
    at += static_cast<uint64_t>(n);
  }
  return true;
}

int64_t TreeBitmapFile::HighestSetBit() {
  // Walks down from the last data byte to the one that holds the mark. When no bit is found there,
  // the highest set bit is the one just below the mark, which gives -1 for mark 0.
  for (uint64_t byte = DataEnd(); byte > mark_ / 8;) {
    --byte;
    uint8_t value = 0;
    if (InWindow(byte)) value = window_[byte - windowStart_];
    else if (file_.ReadDirect(&value, kHeader + byte, 1) != 0) continue;
    for (int bit = 7; bit >= 0; --bit) {
      const int64_t b = static_cast<int64_t>(byte * 8) + bit;
      if ((value >> bit & 1) && b >= mark_) return b;
    }
  }
  return static_cast<int64_t>(mark_) - 1;
}

int TreeBitmapFile::Close() {
  const int code = WriteBack();
  file_.Close();
  return code;
}

int TreeBitmapFile::LoadWindow() {
  const uint64_t start = mark_ / 8;
  const uint64_t bytes = DataEnd() - start;
  // An empty window makes InWindow false for every byte, so after a failure below bits are read
  // from the file.
  windowBytes_ = 0;
  windowStart_ = start;
  if (bytes > capacity_) {
    // A first load of 5000 bytes gets 16384, one of 20000 gets 32768. The old contents are not
    // copied, since the file already holds each change.
    const uint64_t size = capacity_ == 0 && bytes <= kFirstWindow
                              ? kFirstWindow
                              : (bytes + kWindowStep - 1) / kWindowStep * kWindowStep;
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size]);
    if (!fresh) return kNoMemory;
    window_ = std::move(fresh);
    capacity_ = size;
  }
  if (bytes > 0 && file_.ReadDirect(window_.get(), kHeader + start,
                                    static_cast<int32_t>(bytes)) != 0)
    return kWriteFailed;
  windowBytes_ = bytes;
  return 0;
}

int TreeBitmapFile::Reload() {
  return Usable() ? LoadWindow() : status_;
}

int TreeBitmapFile::GetBit(uint32_t b) {
  if (b < mark_) return 1;
  if (b >= end_) return 0;
  // Bit 10 is bit 2 of byte 1.
  const uint64_t byte = b / 8;
  uint8_t value;
  if (InWindow(byte)) {
    value = window_[byte - windowStart_];
  } else if (file_.ReadDirect(&value, kHeader + byte, 1) != 0) {
    return 0;
  }
  return (value >> (b % 8)) & 1;
}

// Appends zero bytes up to the one that holds b: for b = 1000 in an empty map that is 126 bytes,
// and end_ becomes 1008. end_ moves after the bytes are in the file, so it never counts bytes that
// were not written.
int TreeBitmapFile::Grow(uint32_t b) {
  const uint8_t zeros[kZeroBlock] = {};
  const uint64_t last = b / 8;
  for (uint64_t at = DataEnd(); at <= last;) {
    const uint64_t n = std::min<uint64_t>(kZeroBlock, last + 1 - at);
    if (Put(zeros, kHeader + at, static_cast<int32_t>(n)) != 0)
      return kWriteFailed;
    at += n;
  }
  end_ = static_cast<uint32_t>((last + 1) * 8);
  dirty_ = true;
  return LoadWindow();
}

// Moves the mark past the full bytes at the front of the window. With the window at byte 2 holding
// FF FF 07, the mark becomes 32 and the window keeps one byte, starting at byte 4.
void TreeBitmapFile::RaiseMark() {
  uint64_t full = 0;
  while (full < windowBytes_ && window_[full] == 0xFF) ++full;
  if (full == 0) return;
  const uint64_t start = windowStart_ + full;
  mark_ = static_cast<uint32_t>(std::min<uint64_t>(start * 8, end_));
  std::memmove(window_.get(), window_.get() + full, windowBytes_ - full);
  windowStart_ = start;
  windowBytes_ -= full;
  dirty_ = true;
}

int TreeBitmapFile::SetBit(uint32_t b, int value) {
  if (!Usable()) return status_;
  if (b < mark_ || b >= end_) {
    // Clearing a bit from the end on changes nothing, so the file grows only for a set.
    if (value == 0 || b < end_) return 0;
    if (const int code = Grow(b)) return code;
  }
  const uint64_t byte = b / 8;
  const uint8_t bit = static_cast<uint8_t>(1u << (b % 8));
  uint8_t old;
  if (InWindow(byte)) {
    old = window_[byte - windowStart_];
  } else if (file_.ReadDirect(&old, kHeader + byte, 1) != 0) {
    return kWriteFailed;
  }
  const uint8_t now = static_cast<uint8_t>(value ? old | bit : old & ~bit);
  if (now == old) return 0;
  // The file is written before the window, so a failed write leaves the window equal to the file.
  if (Put(&now, kHeader + byte, 1) != 0) return kWriteFailed;
  if (InWindow(byte)) {
    window_[byte - windowStart_] = now;
    // Only a set can complete a byte of ones.
    if (value) RaiseMark();
  }
  return 0;
}

}  // namespace zh
