// The buttons of the titled touch box and of the game window's main touch box.
#pragma once

#include <utility>
#include <vector>

namespace zh {

// The titled touch box: 46 stops the running job, 47 minimises the main frame, 48 to
// 67 are the tool buttons that the window adds.
inline constexpr int kStopJobButton = 46;
inline constexpr int kMinimiseButton = 47;
inline constexpr int kFirstToolButton = 48;
inline constexpr int kToolPlaces = 20;
inline constexpr int kStopJobBitmap = 32;
inline constexpr int kMinimiseBitmap = 33;

// The place a new tool button takes after `toolCount` earlier ones; the count stops at
// 19, so that the twentieth and every later button take the last place.
constexpr int ToolPlace(int toolCount) { return toolCount < kToolPlaces - 1 ? toolCount : kToolPlaces - 1; }
constexpr int NextToolCount(int toolCount) { return toolCount < kToolPlaces - 1 ? toolCount + 1 : toolCount; }
// The place of a touched button id, or -1 when it is no tool button. Every place a
// button may have been installed at answers, the last one too.
constexpr int ToolPlaceOfButton(int id) {
  return id >= kFirstToolButton && id < kFirstToolButton + kToolPlaces ? id - kFirstToolButton : -1;
}

// A cell of a touch box: a button (id, bitmap), or a gap cell showing bitmap 38.
struct TouchCell {
  int id = 0;  // 0: the untouchable gap
  int bitmap = 0;
  bool operator==(const TouchCell&) const = default;
};
inline constexpr int kGapBitmap = 38;

// The main touch box of the game window for a screen class, in order.
std::vector<TouchCell> MainTouchCells(int screenClass);

// The message that names what the button `id` of the main or the titled touch box
// does, shown when the pointer rests on it; 0 for none.
int TouchButtonTip(int id);

}  // namespace zh
