#include "books/tree/tree_damage.h"

#include <array>
#include <utility>

namespace zh {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 7> kTexts = {{
    {kTreeCountBeyondFile, "a header counts more than its file holds"},
    {kTreeTruncatedPage, "the page file ends inside a page"},
    {kTreeMissingBitmap, "the .ctb file is missing"},
    {kTreeMissingIndex, "the .cto file is missing"},
    {kTreeEntryOutsidePages, "an index entry points past the pages"},
    {kTreeSplitOutsideIndex, "a split bucket points past the index"},
    {kTreeRecordsBeyondPage, "a page counts more records than it holds"},
}};

}  // namespace

std::string_view TreeDamageText(int status) {
  for (const auto& [code, text] : kTexts)
    if (code == status) return text;
  return {};
}

}  // namespace zh
