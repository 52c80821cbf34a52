// The tree window's selection over its two blocks of rows and its key table.
#pragma once

#include <cstdint>

namespace zh {

enum TreeSelectionKind : int { kTreeNoRow = 1, kTreeContinuation = 2, kTreeRetro = 3 };

struct TreeSelection {
  int kind = kTreeNoRow;
  int index = 0;
  bool operator==(const TreeSelection&) const = default;
};

// One step forward (+1) or back (-1) over the continuations, then the retro rows,
// wrapping to the first non-empty block.
TreeSelection MoveTreeSelection(TreeSelection selection, int step, int continuations, int retros);

enum class TreeKeyAction { kNone, kNext, kPrevious, kAddValue, kSetValue, kBack, kPlay, kHome, kEnd };

struct TreeKeyCommand {
  TreeKeyAction action = TreeKeyAction::kNone;
  int amount = 0;
  bool operator==(const TreeKeyCommand&) const = default;
};

// The command of a key code of the shell's key table (key and modifier bits).
TreeKeyCommand TreeKeyFor(int keyCode);

inline constexpr int kTreeValueLimit = 125;
constexpr int ClampTreeValue(int value) {
  return value < -kTreeValueLimit ? -kTreeValueLimit : value > kTreeValueLimit ? kTreeValueLimit : value;
}

}  // namespace zh
