// The named colour schemes of the 2D board: which scheme a colour record shows, and
// what a chosen scheme stores.
#pragma once

#include <cstdint>

#include "shell/board_colors.h"

namespace zh {

// The schemes in the order of the dialog's list.
enum BoardScheme : int {
  kSchemeUser = 0,
  kSchemeSimple = 1,
  kSchemeClassic = 2,  // style 0
  kSchemeOcean = 3,    // style 4
  kSchemeTeal = 4,     // style 7
  kSchemeRain = 5,     // style 1
  kSchemeCool = 6,     // style 2
  kSchemeUscf = 7,     // style 8
  kSchemeCount = 8,
};

// The message id of a scheme's name.
int SchemeNameId(int scheme);
// The board style whose colours a named scheme takes; -1 for "User" and the simple board.
int SchemeStyle(int scheme);

// The scheme a record shows: the simple board when it is set, else the first style of
// 0, 1, 4, 2, 8, 7 whose four colours and hatching flag are equal, else "User".
int DetectScheme(const BoardColors& colors, bool simpleBoard);

// The settings a choice writes.
struct BoardLook {
  BoardColors colors;
  bool coordinates = false;
  bool simpleBoard = false;
  int16_t animSpeed2D = 0;
};

// The choice of the dialog: the scheme, the dialog's own colours, the hatched and
// coordinates boxes and the animation speed. The simple board keeps the colours.
void StoreScheme(int scheme, const BoardColors& own, bool hatched, bool coordinates, int16_t animSpeed,
                 BoardLook& look);

}  // namespace zh
