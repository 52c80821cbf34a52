/*
 * Builds the main touch box as an ordered list of cells and maps button ids to tip messages. The
 * two share only the ids, so a button added to the list needs its own case below to get a tip.
 */
#include "gamewindow/tool_buttons.h"

#include "shell/message_ids.h"

namespace zh {

std::vector<TouchCell> MainTouchCells(int screenClass) {
  std::vector<TouchCell> cells;
  auto add = [&](int id, int bitmap) { cells.push_back({id, bitmap}); };
  auto gap = [&] { cells.push_back({0, kGapBitmap}); };
  add(1, 19);
  gap();
  add(3, 28);
  // The classes add up: class 2 passes both tests, while class 0 gets only the unconditional
  // cells, 14 with the four gaps.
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

int TouchButtonTip(int id) {
  switch (id) {
    case 1: return msg::M_TIP_CLOSE;
    case 2: return msg::M_TIP_HELP;
    case 3: return msg::M_TIP_NEW_GAME;
    case 4: return msg::M_TIP_MOVES;
    case 5: return msg::M_TIP_GAME;
    case 6: return msg::M_TIP_ENGINE;
    case 7: return msg::M_TIP_TREE;
    case 8: return msg::M_TIP_OPTIONS;
    case 9: return msg::M_TIP_COACH;
    case 10: return msg::M_TIP_BOARD;
    case 11: return msg::M_TIP_MOVE_NOW;
    case 12: return msg::M_TIP_PLAY_OR_ANALYSE;
    case 13: return msg::M_TIP_HINT;
    case 14: return msg::M_TIP_HANDICAP;
    case 15: return msg::M_TIP_SERIOUS_GAME;
    case 16: return msg::M_TIP_DATABASE;
    case kStopJobButton: return msg::M_TIP_STOP_JOB;
    case kMinimiseButton: return msg::M_TIP_MINIMISE;
    // Id 0 of the gap cells ends here, as do the added tool buttons from 48 on.
    default: return 0;
  }
}

}  // namespace zh
