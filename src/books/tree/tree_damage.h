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
};

// How the bit map and the index of a tree are opened: a tree whose page file holds
// positions needs both as they are; a new page file gets new ones.
enum class CompanionOpening { kOpenOrCreate, kExisting, kFresh };

// What a tree status means, for the technical log; empty for codes of no damage.
std::string_view TreeDamageText(int status);

}  // namespace zh
