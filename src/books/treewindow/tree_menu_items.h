// The tree list's context menu as data: the row menu for a continuation that was
// hit, the general menu otherwise, with the items that need write access disabled on
// a read-only tree; and the rule of the two move marks.
#pragma once

#include <cstdint>
#include <vector>

namespace zh {

enum TreeMenuId : int {
  kTreeSearchPosition = 1,
  kTreeGreenMark = 6,
  kTreeRedMark = 7,
  kTreeMoveSymbols = 8,
  kTreeEvalSymbols = 9,
  kTreeEmpty = 10,
  kTreeDeleteMove = 11,
  kTreeDeleteSubtree = 12,
  kTreeWeed = 13,
  kTreeSortMenu = 14,
  kTreeSortGames = 15,  // 15 to 18: sort orders 0 to 3
  kTreeSortPerformance = 18,
  kTreeOptions = 19,
  kTreeFont = 20,
};

enum class TreeSubmenu { kNone, kMarks, kEvals, kSort };

struct TreeMenuItem {
  int id = 0;  // 0: a separator
  int message = 0;
  const char* text = "";  // the literal text when no message
  TreeSubmenu submenu = TreeSubmenu::kNone;
  bool enabled = true;
  bool operator==(const TreeMenuItem&) const = default;
};

std::vector<TreeMenuItem> TreeMenuItems(bool rowHit, bool writable, bool positionSearch);
// The items of the sort submenu.
std::vector<TreeMenuItem> TreeSortItems();

// The ZelkoItem flag bits of the marks.
inline constexpr uint8_t kTreeLearnedFlag = 4;
inline constexpr uint8_t kTreeRedFlag = 64;
inline constexpr uint8_t kTreeGreenFlag = 128;

// The learned flag is kept, `mark` toggled, every other bit cleared.
constexpr uint8_t ToggleTreeMark(uint8_t flags, uint8_t mark) {
  return static_cast<uint8_t>((flags & kTreeLearnedFlag) | ((flags ^ mark) & mark));
}

}  // namespace zh
