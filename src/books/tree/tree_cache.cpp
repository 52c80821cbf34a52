/*
 * Collects positions in memory and writes them to the tree in batches, ordered so that the entries
 * of one page are merged into it together. AddToCache packs the current position and flushes once
 * the threshold is reached; a flush orders the entries, merges them page by page and commits. An
 * entry counts as written when its page has gone to the file, and a batch that stops midway keeps
 * the others for the next flush. The game count follows suit: after a failed write the waiting
 * games are taken out until a later write succeeds.
 */
#include "books/tree/tree_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <numeric>
#include <string>

#include "shell/message_ids.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_key_hash.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/system_helpers.h"

namespace zh {

namespace {

constexpr uint64_t kMinFreeKB = 512;
constexpr uint32_t kSmallTreePages = 1001;
constexpr uint32_t kStatusEvery = 5000;

}  // namespace

TreeCache::TreeCache(uint32_t capacity) {
  try {
    hashes_.resize(capacity);
    places_.resize(capacity);
    order_.resize(capacity);
  } catch (const std::bad_alloc&) {
    // Leaves without creating the entries; CreateCache checks Capacity() before it keeps the
    // cache.
    return;
  }
  entries_ = FixedArray(capacity, kEntrySize);
}

// There is no test for a full cache here: AddToCache makes room first.
void TreeCache::Append(const uint8_t* packed, uint32_t length, uint32_t hash) {
  uint8_t* entry = entries_.At(count_);
  std::memcpy(entry, packed, std::min(length, kEntrySize));
  hashes_[count_] = hash;
  ++count_;
  dirty_ = true;
}

// Closes the gaps in place and keeps the order: with entries 0 and 2 of five written, 1, 3 and 4
// move to 0, 1 and 2. A slot is overwritten only after it has been read, since kept never passes
// i.
void TreeCache::KeepUnwritten(const std::vector<uint8_t>& written) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (written[i]) continue;
    if (kept != i) {
      std::memcpy(entries_.At(kept), entries_.At(i), kEntrySize);
      hashes_[kept] = hashes_[i];
    }
    ++kept;
  }
  count_ = kept;
  dirty_ = kept > 0;
}

int OpeningTree::CreateCache() {
  if (cache_) return 0;
  if (status_ != 0) return status_;
  const uint64_t budget = memoryBudget ? memoryBudget(60) : GetMemoryBudget(60);
  // The limit is applied in 64 bits, before the cast could cut off a large budget.
  const auto capacity = static_cast<uint32_t>(
      std::min<uint64_t>(budget / TreeCache::kBudgetPerEntry, TreeCache::kMaxEntries));
  if (capacity == 0) return 5;
  auto cache = std::make_unique<TreeCache>(capacity);
  if (cache->Capacity() == 0) return 5;
  // The threshold follows the size of the tree, so a larger tree is flushed less often. The
  // capacity is applied last because it may be smaller than kMinThreshold.
  cache->threshold =
      std::min(std::max(TreeCache::kMinThreshold, files_->Pages().PositionCount()), capacity);
  cache_ = std::move(cache);
  return 0;
}

uint32_t OpeningTree::CachedCount() const {
  return cache_ ? cache_->Count() : 0;
}

int OpeningTree::DisableCache() {
  useCache = false;
  if (!cache_) return 0;
  const uint32_t waiting = cache_->Count();
  const int code = WriteCache();
  // The cache is released only after a complete write; otherwise the positions stay in memory.
  if (code == 0) {
    cache_.reset();
  } else if (code != kBusy) {
    LogLine(GetPath() + ": " + std::to_string(cache_->Count()) + " of " +
            std::to_string(waiting) + " cached positions not written");
  }
  return code;
}

int OpeningTree::AddToCache() {
  if (!cache_) return kWriteFailed;
  TreeCache& cache = *cache_;
  if (cache.Count() >= cache.threshold || cache.Full()) {
    // Returns 1 without taking the position when the flush fails, even if there is still room.
    if (WriteCache() != 0 || cache.Full()) return 1;
  }
  cache.threshold = std::min(std::max(TreeCache::kMinThreshold, files_->Pages().PositionCount()),
                             cache.Capacity());
  uint8_t packed[kMaxTreeCacheEntry];
  const uint32_t length = work_.PackForCache(packed);
  // A position whose key does not fit is not stored in any tree.
  if (length == 0) return 0;
  cache.Append(packed, length, work_.KeyHash(packed));
  return 0;
}

int OpeningTree::WriteCache() {
  if (!cache_) return 0;
  TreePageFile& pages = files_->Pages();
  const int code = Atomically([&] {
    const int written = WriteCacheEntries();
    // The headers written with the entries count the games that waited uncounted.
    if (written == 0) {
      if (status_ == 0) pages.SetGameCount(pages.GameCount() + uncountedGames_);
      uncountedGames_ = 0;
      cachedGames_ = 0;
    }
    return written;
  });
  if (code != 0 && code != kBusy) {
    // None of the games that went into the cache since the last write is counted while
    // their positions have not reached the files: no later header says otherwise.
    if (status_ == 0) pages.SetGameCount(pages.GameCount() - std::min(pages.GameCount(), cachedGames_));
    uncountedGames_ += cachedGames_;
    cachedGames_ = 0;
  }
  return code;
}

int OpeningTree::WriteCacheEntries() {
  if (!cache_) return 0;
  if (WritesRefused()) return kBusy;
  TreeCache& cache = *cache_;
  const auto failed = [] {
    ShowStatusMessage(GetMessageText(msg::M_TREE_WRITE_CACHE_ERROR));
    return kWriteFailed;
  };
  if (status_ != 0 || readOnly_) return failed();
  const std::string path = GetPath();
  const uint64_t freeKB = freeDiskSpaceKB ? freeDiskSpaceKB(path) : GetFreeDiskSpaceKB(path);
  ShowStatusMessage(GetMessageText(msg::M_TREE_WRITING_FREE) + " " + std::to_string(freeKB) + "kB");
  // Too little room to write: the entries wait for a later flush, and the full disk is
  // the cause that the write error names.
  if (freeKB < kMinFreeKB) {
    NoteFileFault(ENOSPC, path);
    return failed();
  }
  if (!cache.Dirty() || cache.Count() == 0) {
    cache.Clear();
    ShowStatusMessage(GetMessageText(msg::M_TREE_WRITE_CACHE_DONE));
    return 0;
  }

  const uint32_t count = cache.Count();
  TreePageFile& pages = files_->Pages();
  TreeBitmapFile& bitmap = files_->Bitmap();
  std::vector<uint32_t>& order = cache.Order();
  std::iota(order.begin(), order.begin() + count, 0u);
  // Follows the splits from bucket 0 down to the first bucket that has not been split. For h = 6
  // the path is 0, 1, 5: m grows 0, 1, 3, and each level adds h & m to m. The bound ends the walk
  // at m = 0x3FFFFFFF.
  const auto bucketOf = [&bitmap](uint32_t h) {
    uint32_t m = 0;
    while (bitmap.GetBit(m + (h & m)) == 1 && 2 * m < 0x7FFFFFFE) m = 2 * m + 1;
    return m + (h & m);
  };
  if (count > 1) {
    if (pages.PageCount() < kSmallTreePages) {
      std::stable_sort(order.begin(), order.begin() + count, [&cache](uint32_t a, uint32_t b) {
        return BucketOrderLess(cache.Hash(a), cache.Hash(b));
      });
    } else {
      // Sorted first by bucket, so that the index is asked in rising order, and then by page, so
      // that entries of one page follow each other and share one write.
      for (uint32_t i = 0; i < count; ++i) cache.Place(i) = bucketOf(cache.Hash(i));
      const auto byPlace = [&cache](uint32_t a, uint32_t b) {
        return cache.Place(a) < cache.Place(b);
      };
      std::stable_sort(order.begin(), order.begin() + count, byPlace);
      for (uint32_t n = 0; n < count; ++n) {
        uint32_t& place = cache.Place(order[n]);
        uint32_t page = TreePageFile::kNoPage;
        // A failed lookup only affects the order here; the loop below asks the index again and
        // stops there.
        if (files_->Index().GetEntry(place, page) != 0) page = TreePageFile::kNoPage;
        place = page;
      }
      std::stable_sort(order.begin(), order.begin() + count, byPlace);
    }
  }

  // Indexed by the entry's place in the cache, not by its place in the sorted order, as
  // KeepUnwritten expects.
  std::vector<uint8_t> written;
  try {
    written.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return failed();
  }
  // Entries merged into the buffered page but not yet in the file. dirtyPage names that page, or
  // is kNoPage when nothing waits.
  std::vector<uint32_t> pending;
  uint32_t dirtyPage = TreePageFile::kNoPage;
  // Writes the buffered page; the entries merged into it are then written.
  const std::function<int()> writeBuffered = [&]() -> int {
    if (dirtyPage == TreePageFile::kNoPage) return 0;
    // If the buffer holds another page by now, writing it under this number would overwrite the
    // wrong page. The waiting entries are then not marked, so they stay in the cache.
    if (pages.CurrentPage() != dirtyPage || pages.WritePage(dirtyPage) != 0) {
      pages.ForgetCurrent();
      dirtyPage = TreePageFile::kNoPage;
      pending.clear();
      return kWriteFailed;
    }
    for (const uint32_t i : pending) written[i] = 1;
    pending.clear();
    dirtyPage = TreePageFile::kNoPage;
    return 0;
  };
  const auto stop = [&] {
    cache.KeepUnwritten(written);
    return failed();
  };

  uint64_t dropped = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t i = order[n];
    if (n % kStatusEvery == kStatusEvery - 1) {
      ShowStatusMessage(GetMessageText(msg::M_TREE_POSITION_COUNT) + " " + std::to_string(n + 1));
      PumpEvents();
    }
    uint8_t record[kMaxTreeRecord];
    if (PositionItem::UnpackFromCache(cache.Entry(i), TreeCache::kEntrySize, record) == 0) {
      written[i] = 1;  // not a position: nothing to store
      continue;
    }
    // The entry's page; the buffered page is written before another one is read.
    uint32_t page = TreePageFile::kNoPage;
    // The bucket is worked out anew for each entry, because storing an earlier one may have split
    // it.
    if (files_->Index().GetEntry(bucketOf(cache.Hash(i)), page) != 0) {
      writeBuffered();
      return stop();
    }
    if (page != dirtyPage && writeBuffered() != 0) return stop();
    TreeLocation at;
    bool found = false;
    if (page == TreePageFile::kNoPage) {
      // A bucket without a page gets an empty one, as a single write does.
      if (LocatePage(record, at, found, false) != 0) return stop();
    } else {
      found = files_->Locate(record, at);
      // A position that is merely new still has a page to go to; no page at all means that the
      // lookup failed.
      if (!found && at.page == TreePageFile::kNoPage) {
        writeBuffered();
        return stop();
      }
    }
    bool wroteItself = false;
    // The callback lets the store write the waiting page before it needs the buffer for another
    // one.
    const int code = StoreRecord(record, found, at, &writeBuffered, &wroteItself);
    if (code == TreeFiles::kCannotSplit) {
      // The bucket cannot split any further: the position is left out and counted.
      written[i] = 1;
      ++dropped;
      if (pages.CurrentPage() != dirtyPage) dirtyPage = TreePageFile::kNoPage;
      continue;
    }
    if (code != 0) {
      writeBuffered();
      return stop();
    }
    if (wroteItself) {
      written[i] = 1;
    } else {
      // Merged in memory only: the entry is marked once writeBuffered has written its page.
      pending.push_back(i);
      dirtyPage = at.page;
    }
  }
  // The last page has no following entry that would push it out.
  if (writeBuffered() != 0) return stop();
  cache.Clear();
  // The end of a batch is a commit: what it wrote survives a kill or a power loss.
  if (Commit() != 0) return failed();
  if (dropped) {
    droppedAtLimit_ += dropped;
    LogLine(path + ": " + std::to_string(dropped) +
            " positions could not be stored at the tree's depth limit");
  }
  ShowStatusMessage(GetMessageText(msg::M_TREE_WRITE_CACHE_DONE));
  return 0;
}

}  // namespace zh
