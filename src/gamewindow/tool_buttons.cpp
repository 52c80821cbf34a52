#include "gamewindow/tool_buttons.h"

namespace zh {

std::vector<TouchCell> MainTouchCells(int screenClass) {
  std::vector<TouchCell> cells;
  auto add = [&](int id, int bitmap) { cells.push_back({id, bitmap}); };
  auto gap = [&] { cells.push_back({0, kGapBitmap}); };
  add(1, 19);
  gap();
  add(3, 28);
  if (screenClass >= 1) add(12, 29), add(11, 26);
  if (screenClass >= 2) add(13, 23), add(15, 30), add(14, 21);
  gap();
  add(10, 16), add(4, 27), add(5, 20), add(6, 24);
  if (screenClass >= 1) add(7, 25);
  add(9, 17), add(8, 31);
  gap();
  add(16, 18);
  gap();
  add(2, 22);
  if (screenClass >= 2) add(47, 33);
  return cells;
}

}  // namespace zh
