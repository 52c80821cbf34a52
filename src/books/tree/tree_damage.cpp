/*
 * Turns a tree status into text by scanning a constant table of code and text pairs, with no state
 * kept between calls.
 */
#include "books/tree/tree_damage.h"

#include <array>
#include <utility>

namespace zh {

namespace {

// The size must grow with each new damage code: a sixteenth pair does not compile under 15, and a
// code left out gets an empty text.
constexpr std::array<std::pair<int, std::string_view>, 15> kTexts = {{
    {kTreeCountBeyondFile, "a header counts more than its file holds"},
    {kTreeTruncatedPage, "the page file ends inside a page"},
    {kTreeMissingBitmap, "the .ctb file is missing"},
    {kTreeMissingIndex, "the .cto file is missing"},
    {kTreeEntryOutsidePages, "an index entry points past the pages"},
    {kTreeSplitOutsideIndex, "a split bucket points past the index"},
    {kTreeRecordsBeyondPage, "a page counts more records than it holds"},
    {kTreeMissingPages, "the .ctg file is missing or empty beside its .ctb and .cto"},
    {kTreeIndexHeaderMismatch, "the .cto header does not fit the .ctb"},
    {kTreeBitmapHeaderMismatch, "the .ctb header does not fit its bits"},
    {kTreeFreeChainInUse, "the free pages of the .ctg include a page in use"},
    {kTreeRecordDamaged, "a record of the .ctg is damaged"},
    {kTreeRecordOutsideBucket, "a record of the .ctg lies outside its bucket"},
    {kTreeBucketPageMismatch, "the .cto entries do not fit the pages of the .ctg"},
    {kTreeItemOutOfRange, "a record of the .ctg holds a value no tree is written with"},
}};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run; 26 gives "a page
// counts more records than it holds".
std::string_view TreeDamageText(int status) {
  for (const auto& [code, text] : kTexts)
    if (code == status) return text;
  // Statuses such as 0 (opened) and 2 (created) end here; the view's data() is null, so test
  // empty() before using it as a C string.
  return {};
}

}  // namespace zh
