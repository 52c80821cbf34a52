// The three files of a position tree opened together: pages (.ctg), split bit map
// (.ctb) and bucket index (.cto). A key's hash walks the bit map from the root bucket
// to a leaf; the index names the leaf's page. Inserting into a full page splits its
// bucket by one more hash bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "books/tree/tree_bitmap_file.h"
#include "books/tree/tree_index_file.h"
#include "books/tree/tree_page_file.h"

namespace zh {

struct TreeLocation {
  uint32_t hash = 0;
  uint32_t mask = 0;    // level mask of the bucket: 2^k - 1
  uint32_t bucket = 0;
  uint32_t page = TreePageFile::kNoPage;
  int index = TreePageRecords::kNotFound;
  uint32_t offset = 0;
  int code = 0;  // why the bucket's page is not known: index or page read code
};

class TreeFiles {
 public:
  // Splits stop at this hash bit.
  static constexpr uint32_t kDepthLimitBit = 1u << 30;
  static constexpr int kCannotSplit = 1;
  static constexpr int kSplitFailed = 6;

  // Opens or creates <base>.ctg, .ctb and .cto. The bit map and the index are made
  // new with a new page file, and must be there beside a page file that holds pages.
  explicit TreeFiles(const std::string& base);

  // 0 opened, 2 created, else the first failing file's status.
  int Status() const;
  // Checks that the opened files fit together: the headers fit the bits and entries
  // they describe, the index names only pages of the page file, the split buckets'
  // children lie in the index, every bucket a lookup can reach owns a page of its own
  // outside the free chain, and every record of those pages is whole, has a key that
  // hashes to its bucket (or is a copy of one found in its own bucket, left by a split
  // that was cut off) and counts its games consistently. 0 or a damage code
  // (tree_damage.h).
  int CheckFit();
  // Writes the three headers and makes the files durable; the first failing code.
  int Commit();
  // Writes the headers that changed; the first failing code.
  int WriteHeaders();
  bool Usable() const { return Status() == 0 || Status() == 2; }
  // Something was written since the last commit.
  bool Uncommitted() const {
    return pages_.Uncommitted() || bitmap_.Uncommitted() || index_.Uncommitted();
  }

  // Finds the key's bucket and page; true when the page holds the key's record (the
  // page is then in the page buffer at `at.offset`).
  bool Locate(const uint8_t* key, TreeLocation& at);
  // Puts a record whose key is not stored into its bucket's page, splitting buckets as
  // needed. `at` tells where it went. 0; 1 when no split can make room; 6 when a step of
  // a split fails; else the page codes (5, 11, 12, 14, 15), 15 also for a key already
  // stored or a malformed record.
  int Insert(const uint8_t* record, TreeLocation& at);

  // Closes all three files; the first failing code.
  int Close();

  TreePageFile& Pages() { return pages_; }
  TreeBitmapFile& Bitmap() { return bitmap_; }
  TreeIndexFile& Index() { return index_; }

 private:
  // True when some record of the page differs from `hash` in a bit the trie can still
  // split on below `mask`'s level.
  static CompanionOpening Companions(int pageStatus);
  // The bit map or the index of `base` holds more than a one-page tree.
  static bool CompanionsHoldTree(const std::string& base);
  // The index and bit map headers against the bits; 0 or a damage code.
  int CheckHeaders();
  // Walks the trie from the root bucket and checks each leaf's page; 0 or a code.
  int CheckBuckets(const std::vector<bool>& free);
  bool Separable(const uint8_t* page, uint32_t hash, uint32_t mask) const;
  int Split(const uint8_t* record, TreeLocation& at);

  TreePageFile pages_;
  TreeBitmapFile bitmap_;
  TreeIndexFile index_;
};

}  // namespace zh
