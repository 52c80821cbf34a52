// The status window's sizes: which logo or program picture fits the room it has,
// and the size it asks the panel for around a picture.
#pragma once

#include "gamewindow/game_window_layout.h"

namespace zh {

inline constexpr int kStatusSmallPicture = 13;
inline constexpr int kStatusLargePicture = 14;
inline constexpr const char* kStatusInitialTimeText = "Blitz 00:04 vs. 00:04";

// True when the room is at least 200 x 100: the large logo or picture.
bool StatusRoomIsLarge(PaneSize available);
// The engine logo kind for the room: 2 large, 1 small.
int StatusLogoKind(PaneSize available);
// The program picture shown without an engine logo.
int StatusProgramPicture(PaneSize available);
// The window's size around a picture: 14 to 34 pixels wider, 18 to 38 higher, as
// much of that as the room gives.
PaneSize StatusNeededSize(PaneSize picture, PaneSize available);
// Where the picture is centred in the window.
PanePoint StatusPicturePosition(PaneSize window, PaneSize picture);

}  // namespace zh
