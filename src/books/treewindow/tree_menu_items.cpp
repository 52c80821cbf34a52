/*
 * Builds the context menus as plain lists, in display order. Items that are not allowed stay in
 * the list with enabled false, so the menu keeps its shape; an empty entry has id 0 and separates
 * groups.
 */
#include "books/treewindow/tree_menu_items.h"

namespace zh {

std::vector<TreeMenuItem> TreeMenuItems(bool rowHit, bool writable, bool positionSearch) {
  using S = TreeSubmenu;
  if (rowHit)
    return {
        {kTreeMoveSymbols, 0, "!, ?, ...", S::kMarks, writable},
        {kTreeEvalSymbols, 0, "+-, =, ...", S::kEvals, writable},
        {kTreeGreenMark, 620, "", S::kNone, writable},
        {kTreeRedMark, 572, "", S::kNone, writable},
        {},
        {kTreeDeleteMove, 621, "", S::kNone, writable},
        {kTreeDeleteSubtree, 573, "", S::kNone, writable},
    };
  return {
      {kTreeSearchPosition, 557, "", S::kNone, positionSearch},
      {kTreeSortMenu, 679, "", S::kSort, true},
      {},
      {kTreeWeed, 773, "", S::kNone, writable},
      {kTreeEmpty, 556, "", S::kNone, writable},
      {},
      {kTreeOptions, 555, "", S::kNone, true},
      {kTreeFont, 163, "", S::kNone, true},
  };
}

std::vector<TreeMenuItem> TreeSortItems() {
  // Ids 15 to 18 are sort orders 0 to 3; orders 4 and 5 come only from title clicks.
  return {{15, 0, "N"}, {16, 0, "%"}, {17, 0, "Elo Av"}, {18, 0, "Perform"}};
}

}  // namespace zh
