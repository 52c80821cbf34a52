#include "books/tree/tree_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "books/tree/tree_damage.h"
#include "books/tree/tree_key_hash.h"
#include "core/rules/position_key.h"

namespace zh {

namespace {

constexpr uint32_t kMaskLimit = 0x7FFFFFFE;
constexpr int kDamaged = 15;

bool Failed(int status) {
  return status != 0 && status != 2;
}

// Games with a result count 10 (White won) or 5 (drawn) White points, games without
// one between 0 and 10; a saturated counter says nothing of the others.
bool CountsFit(const StatisticItem& s) {
  constexpr uint32_t kFull = StatisticItem::kMaxCount;
  if (s.games == kFull || s.whiteWins == kFull || s.blackWins == kFull || s.draws == kFull ||
      s.whitePoints == StatisticItem::kMaxSum)
    return true;
  const uint64_t decided = uint64_t{s.whiteWins} + s.blackWins + s.draws;
  if (decided > s.games) return false;
  const uint64_t least = 10 * uint64_t{s.whiteWins} + 5 * uint64_t{s.draws};
  if (s.whitePoints < least || s.whitePoints > least + 10 * (s.games - decided)) return false;
  const auto ratingsFit = [&](uint32_t rated, uint32_t sum) {
    return rated <= s.games && sum >= rated && uint64_t{sum} <= uint64_t{rated} * 0xFFFF;
  };
  return ratingsFit(s.whiteRated, s.whiteRatingSum) && ratingsFit(s.blackRated, s.blackRatingSum);
}

// A record that a sound page holds (its length fits the page): its counts fit
// together. Its key is checked by its hash against the bucket.
bool TreeRecordPlausible(const uint8_t* record, uint32_t length) {
  return CountsFit(StatisticItem::Unpack(record + length - kTreeRecordTail));
}

// Learning keeps a learned value within -125 .. 125 and every other writer stores 0;
// the flag bits (5 to 7) of a move's value byte start at 0 and are only ever copied.
bool TreeItemsInRange(const uint8_t* record, uint32_t length) {
  constexpr int kLearnedLimit = 125;
  const auto learned = static_cast<int8_t>(record[length - kZelkoItemSize - kEvalItemSize + 1]);
  if (learned < -kLearnedLimit || learned > kLearnedLimit) return false;
  const uint8_t* list = record + PositionKeyLength(record);
  const int pairs = (list[0] - 1) / 2;
  for (int i = 0; i < pairs; ++i)
    if (list[2 + 2 * i] & 0xE0) return false;
  return true;
}

}  // namespace

TreeFiles::TreeFiles(const std::string& base)
    : pages_(PathWithExtension(base, "ctg"), TreePageFile::kTree, !CompanionsHoldTree(base)),
      bitmap_(PathWithExtension(base, "ctb"), Companions(pages_.Status())),
      index_(PathWithExtension(base, "cto"), Companions(pages_.Status())) {}

CompanionOpening TreeFiles::Companions(int pageStatus) {
  // Old companions of a new page file would send lookups to pages it never had; beside
  // a page file that cannot be opened nothing is made.
  if (pageStatus == PagedFile::kCreated) return CompanionOpening::kFresh;
  return CompanionOpening::kExisting;
}

bool TreeFiles::CompanionsHoldTree(const std::string& base) {
  // A one-page tree has a bit map of its header alone and an index of one entry.
  constexpr uintmax_t kOnePageBitmap = sizeof(TreeBitmapHeader);
  constexpr uintmax_t kOnePageIndex = sizeof(TreeIndexHeader) + 4;
  std::error_code error;
  const uintmax_t bitmap = std::filesystem::file_size(PathWithExtension(base, "ctb"), error);
  if (!error && bitmap > kOnePageBitmap) return true;
  const uintmax_t index = std::filesystem::file_size(PathWithExtension(base, "cto"), error);
  return !error && index > kOnePageIndex;
}

int TreeFiles::CheckHeaders() {
  if (!bitmap_.MarkFitsBits()) return kTreeBitmapHeaderMismatch;
  // Entries below the first live and the first stored entry are never read: every
  // bucket there must be split.
  const uint32_t limit = std::max(index_.FirstLive(), index_.FirstStored());
  for (uint32_t e = bitmap_.AllOnesMark(); e < limit; ++e)
    if (bitmap_.GetBit(e) != 1) return kTreeIndexHeaderMismatch;
  return 0;
}

int TreeFiles::CheckFit() {
  const uint32_t pages = pages_.PageCount();
  int code = 0;
  if (const int header = CheckHeaders()) return header;
  if (index_.FirstEntryBeyond(pages, code) != TreeIndexFile::kNone) return kTreeEntryOutsidePages;
  if (code) return code;
  // The children of the highest split bucket are the highest of all.
  if (const int64_t b = bitmap_.HighestSetBit(); b >= 0) {
    const auto e = static_cast<uint64_t>(b);
    uint64_t level = 1;  // 2^k for the level k of bucket e
    while (2 * level - 1 <= e) level *= 2;
    if (e + 2 * level >= index_.EntryCount()) return kTreeSplitOutsideIndex;
  }
  const std::vector<bool> free = pages_.FreePages();
  for (uint32_t p = 0; p < pages; ++p)
    if (!free[p] && !pages_.PageHeaderSound(p)) return kTreeRecordsBeyondPage;
  return CheckBuckets(free);
}

int TreeFiles::CheckBuckets(const std::vector<bool>& free) {
  const uint32_t pages = pages_.PageCount();
  const TreePageRecords records = pages_.Records();
  std::vector<uint8_t> owned(pages, 0);
  std::vector<uint8_t> page(pages_.PageSize());
  std::vector<std::vector<uint8_t>> strays;
  struct Bucket {
    uint32_t e, m;
  };
  std::vector<Bucket> open{{0, 0}};
  while (!open.empty()) {
    const auto [e, m] = open.back();
    open.pop_back();
    if (bitmap_.GetBit(e) == 1 && 2 * m < kMaskLimit) {
      const uint32_t m2 = 2 * m + 1;
      open.push_back({m2 + (e - m), m2});
      open.push_back({m2 + (e - m) + m + 1, m2});
      continue;
    }
    uint32_t p = TreePageFile::kNoPage;
    if (const int code = index_.GetEntry(e, p))
      return code == 13 ? kTreeIndexHeaderMismatch : code == 15 ? kTreeSplitOutsideIndex : code;
    if (p == TreePageFile::kNoPage) return kTreeBucketPageMismatch;
    if (p >= pages) return kTreeEntryOutsidePages;
    if (free[p]) return kTreeFreeChainInUse;
    // Each leaf owns its page; with more leaves than pages the walk stops here too.
    if (owned[p]) return kTreeBucketPageMismatch;
    owned[p] = 1;
    if (const int code = pages_.ReadPageInto(p, page.data())) return code;
    if (!records.IsSound(page.data())) return kTreeRecordDamaged;
    const uint32_t count = TreePageRecords::Count(page.data());
    uint32_t offset = sizeof(TreePageHeader);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* record = page.data() + offset;
      const uint32_t length = records.RecordLength(record);
      if (!TreeRecordPlausible(record, length)) return kTreeRecordDamaged;
      if (!TreeItemsInRange(record, length)) return kTreeItemOutOfRange;
      const int l = PositionKeyLength(record);
      if ((TreeKeyHash(record, l) & m) != e - m) strays.emplace_back(record, record + l);
      offset += length;
    }
  }
  // A split cut off after the bit map moved lookups to the children leaves the moved
  // records in the old page as well: they are found in their own bucket.
  for (const std::vector<uint8_t>& key : strays) {
    TreeLocation at;
    if (!Locate(key.data(), at)) return kTreeRecordOutsideBucket;
  }
  return 0;
}

int TreeFiles::Commit() {
  const int pages = pages_.Commit();
  const int bitmap = bitmap_.Commit();
  const int index = index_.Commit();
  return pages ? pages : bitmap ? bitmap : index;
}

int TreeFiles::WriteHeaders() {
  const int pages = pages_.Flush();
  const int bitmap = bitmap_.WriteBack();
  const int index = index_.Flush();
  return pages ? pages : bitmap ? bitmap : index;
}

int TreeFiles::Status() const {
  if (Failed(pages_.Status())) return pages_.Status();
  if (Failed(bitmap_.Status())) return bitmap_.Status();
  if (Failed(index_.Status())) return index_.Status();
  return pages_.Status();
}

int TreeFiles::Close() {
  const int pages = pages_.Close();
  const int bitmap = bitmap_.Close();
  const int index = index_.Close();
  return pages ? pages : bitmap ? bitmap : index;
}

bool TreeFiles::Locate(const uint8_t* key, TreeLocation& at) {
  at = TreeLocation{};
  if (!Usable()) {
    at.code = Status();
    return false;
  }
  const uint32_t h = TreeKeyHash(key, PositionKeyLength(key));
  uint32_t m = 0;
  while (bitmap_.GetBit(m + (h & m)) == 1 && 2 * m < kMaskLimit) m = 2 * m + 1;
  at.hash = h;
  at.mask = m;
  at.bucket = m + (h & m);
  uint32_t page = TreePageFile::kNoPage;
  if ((at.code = index_.GetEntry(at.bucket, page)) != 0) return false;
  if (page == TreePageFile::kNoPage) return false;
  if ((at.code = pages_.ReadPage(page)) != 0) return false;
  at.page = page;
  at.index = pages_.Records().FindRecord(pages_.Buffer(), key, at.offset);
  return at.index >= 0;
}

bool TreeFiles::Separable(const uint8_t* page, uint32_t hash, uint32_t mask) const {
  const uint32_t open = (kDepthLimitBit | (kDepthLimitBit - 1)) & ~mask;
  const TreePageRecords records = pages_.Records();
  const uint32_t count = TreePageRecords::Count(page);
  uint32_t offset = 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = page + offset;
    if ((TreeKeyHash(record, PositionKeyLength(record)) ^ hash) & open) return true;
    offset += records.RecordLength(record);
  }
  return false;
}

int TreeFiles::Insert(const uint8_t* record, TreeLocation& at) {
  if (Locate(record, at)) return kDamaged;
  if (at.code != 0) return at.code;
  if (at.page == TreePageFile::kNoPage) return kDamaged;
  const TreePageRecords records = pages_.Records();
  if (records.CheckedLength(record, pages_.PageSize()) == 0) return kDamaged;
  const int code = records.AppendRecord(pages_.Buffer(), record, at.index, at.offset);
  if (code == 0) return pages_.WritePage(at.page);
  if (code != 14) return code;
  return Split(record, at);
}

int TreeFiles::Split(const uint8_t* record, TreeLocation& at) {
  const TreePageRecords records = pages_.Records();
  const uint32_t h = at.hash;
  uint32_t m = at.mask;
  uint32_t e = at.bucket;
  uint32_t p = at.page;
  std::vector<uint16_t> moving;
  for (;;) {
    uint8_t* first = pages_.Buffer();
    if ((m & kDepthLimitBit) || !Separable(first, h, m)) return kCannotSplit;
    uint8_t* second = pages_.SecondBuffer();
    if (!second) return 5;
    const uint32_t bit = m + 1;
    const uint32_t m2 = 2 * m + 1;
    moving.clear();
    const uint32_t count = TreePageRecords::Count(first);
    uint32_t offset = 4;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* r = first + offset;
      if (TreeKeyHash(r, PositionKeyLength(r)) & bit) moving.push_back(static_cast<uint16_t>(i));
      offset += records.RecordLength(r);
    }
    if (records.SplitPage(first, second, moving.data(), static_cast<int>(moving.size())) != 0)
      return kDamaged;
    // From here on the buffer no longer holds page p as it is on disk.
    const auto fail = [this] {
      pages_.ForgetCurrent();
      return kSplitFailed;
    };
    const uint32_t e0 = m2 + (h & m);
    const uint32_t e1 = m2 + ((h & m) | bit);
    const bool high = (h & bit) != 0;
    int index = 0;
    uint32_t placedAt = 0;
    const bool placed = records.AppendRecord(high ? second : first, record, index, placedAt) == 0;
    // The new page and both child entries are written while bucket e is still a leaf,
    // and the old page is cut down only after the bit map has moved lookups to the
    // children: a write that fails on the way leaves every record where it is found.
    const uint32_t size = pages_.PageSize();
    uint32_t n = 0;
    if (index_.SetEntry(TreeIndexFile::kNone, e1) != 0) return fail();
    std::swap_ranges(first, first + size, second);
    if (pages_.AllocatePage(n) != 0 || index_.SetEntry(n, e1) != 0 ||
        index_.SetEntry(p, e0) != 0 || bitmap_.SetBit(e, 1) != 0)
      return fail();
    std::swap_ranges(first, first + size, second);
    if (pages_.WritePage(p) != 0) return fail();
    if (index_.SetEntry(TreeIndexFile::kNone, e) != 0) return fail();
    index_.SetFirstLive(bitmap_.AllOnesMark());
    m = m2;
    e = high ? e1 : e0;
    p = high ? n : p;
    at.mask = m;
    at.bucket = e;
    at.page = p;
    // The page buffer holds the old page; the record's side is wanted there.
    if (high && pages_.ReadPage(n) != 0) return fail();
    if (placed) {
      at.index = index;
      at.offset = placedAt;
      return 0;
    }
  }
}

}  // namespace zh
