// Why the three files of a position tree do not fit together. An opened tree answers
// one of these as its status instead of reading as a smaller or empty tree.
#pragma once

#include <string_view>

namespace zh {

enum TreeDamage : int {
  // A header counts pages, index entries or bit map bytes that its file does not hold.
  kTreeCountBeyondFile = 20,
  // The page file ends inside the last page its header counts.
  kTreeTruncatedPage = 21,
  // The page file holds positions but its bit map or its index is missing.
  kTreeMissingBitmap = 22,
  kTreeMissingIndex = 23,
  // An index entry names a page beyond the page file.
  kTreeEntryOutsidePages = 24,
  // A bucket is marked split but the index does not reach its children.
  kTreeSplitOutsideIndex = 25,
  // A page whose header counts more records or bytes than the page can hold.
  kTreeRecordsBeyondPage = 26,
  // The page file is missing or empty while its bit map or index holds a split tree.
  kTreeMissingPages = 27,
  // The index header's first live entry or first stored entry reaches buckets that
  // the bit map does not hold as split.
  kTreeIndexHeaderMismatch = 28,
  // The bit map header's all-ones mark lies above bits that are not all set.
  kTreeBitmapHeaderMismatch = 29,
  // The free page chain of the page file reaches a page that a bucket uses.
  kTreeFreeChainInUse = 30,
  // A page's records do not fill it as its header says, or a record's key, move list
  // or counts cannot be what a tree stores.
  kTreeRecordDamaged = 31,
  // A record lies in a bucket its key does not hash to, and is found nowhere else.
  kTreeRecordOutsideBucket = 32,
  // Two buckets name one page, or a bucket that owns records has no page.
  kTreeBucketPageMismatch = 33,
  // A record holds an item that no writer of a tree produces: a learned value beyond
  // -125 .. 125, or a stored move whose value byte has any of its three flag bits set.
  kTreeItemOutOfRange = 34,
};

// How the bit map and the index of a tree are opened: a tree whose page file holds
// positions needs both as they are; a new page file gets new ones.
enum class CompanionOpening { kOpenOrCreate, kExisting, kFresh };

// What a tree status means, for the technical log; empty for codes of no damage.
std::string_view TreeDamageText(int status);

}  // namespace zh
