#include "enginemodule/zelkohome2/core/tt_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <sys/mman.h>

namespace zh::zelko2 {

size_t TtMemory::SizeForKb(int32_t kb) {
  int64_t bytes = static_cast<int64_t>(kb) * 1024;
  bytes -= bytes % static_cast<int64_t>(kSegmentBytes);
  return static_cast<size_t>(std::clamp<int64_t>(bytes, kMinBytes, kMaxBytes));
}

bool TtMemory::Allocate(size_t bytes) {
  Free();
  // Aligned to large pages and offered to the kernel as such: fewer page faults and
  // fewer address translations on a table that is read at random. One large page more
  // is mapped so that an aligned start lies inside; nothing is written here, so the
  // pages stay unbacked until the first search clears them.
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const size_t mapped = rounded + kLargePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return false;
  raw_ = raw;
  mapped_ = mapped;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  base_ = reinterpret_cast<uint8_t*>((start + kLargePage - 1) / kLargePage * kLargePage);
  madvise(base_, rounded, MADV_HUGEPAGE);
  bytes_ = bytes;
  fresh_ = true;
  size_t count = bytes / kSegmentBytes;
  for (int slot = 0; slot < kSegmentSlots; ++slot) segments_[slot] = base_ + (slot % count) * kSegmentBytes;
  return true;
}

void TtMemory::Free() {
  if (raw_) munmap(raw_, mapped_);
  raw_ = nullptr;
  mapped_ = 0;
  fresh_ = false;
  base_ = nullptr;
  bytes_ = 0;
  std::fill(std::begin(segments_), std::end(segments_), nullptr);
}

bool TtMemory::Clear(const std::function<bool()>& stop) {
  // One pass of whole empty entries (the marker word, then zeros) over the block, in
  // pieces between which a stop is looked at.
  constexpr size_t kPiece = kLargePage / 8;
  auto* entries = reinterpret_cast<uint64_t*>(base_);
  const size_t count = bytes_ / 8;
  for (size_t at = 0; at < count; at += kPiece) {
    if (stop && stop()) return false;
    std::fill_n(entries + at, std::min(kPiece, count - at), uint64_t{kEmpty});
  }
  fresh_ = false;
  return true;
}

size_t TtMemory::CountUsed() const {
  if (fresh_) return 0;
  size_t used = 0;
  for (size_t offset = 0; offset < bytes_; offset += 8) {
    uint32_t word;
    std::memcpy(&word, base_ + offset, 4);
    used += word != kEmpty;
  }
  return used;
}

}  // namespace zh::zelko2
