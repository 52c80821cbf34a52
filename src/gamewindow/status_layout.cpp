/*
 * Picks a logo and picture by one shared room test, then sizes and centres the window around the
 * picture, as pure arithmetic without state.
 */
#include "gamewindow/status_layout.h"

#include <algorithm>

namespace zh {

bool StatusRoomIsLarge(PaneSize available) {
  return available.width >= 200 && available.height >= 100;
}

int StatusLogoKind(PaneSize available) {
  return StatusRoomIsLarge(available) ? 2 : 1;
}

int StatusProgramPicture(PaneSize available) {
  return StatusRoomIsLarge(available) ? kStatusLargePicture : kStatusSmallPicture;
}

// A picture 100 wide asks for 134 in a room of 200, 120 in one of 120, but still 114 in one of 50.
PaneSize StatusNeededSize(PaneSize picture, PaneSize available) {
  return {std::min(picture.width + 34, std::max(picture.width + 14, available.width)),
          std::min(picture.height + 38, std::max(picture.height + 18, available.height))};
}

PanePoint StatusPicturePosition(PaneSize window, PaneSize picture) {
  return {(window.width - picture.width) / 2, (window.height - picture.height) / 2};
}

}  // namespace zh
