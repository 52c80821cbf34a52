// The game manager's settings taken from the shell's records: the "Playing" group,
// the "General" group and the playing fields both keep.
#pragma once

#include "engines/game/game_views.h"

namespace zh {

class AppParams;
class PlayingParams;
struct PlaySettings;

// The mode bytes without keys keep their start values (the engine plays, no book
// editing, no demonstration).
GameSettings GameSettingsFromShell(const AppParams& general, const PlayingParams& playing,
                                   const PlaySettings& play);

}  // namespace zh
