// The game manager's settings taken from the shell's records: the "Playing" group,
// the "General" group and the playing fields both keep.
#pragma once

#include "engines/game/game_views.h"

namespace zh {

class AppParams;
class PlayingParams;
struct PlaySettings;

class GameManager;

// Every field the game manager reads, the mode bytes and the demonstration byte
// included.
GameSettings GameSettingsFromShell(const AppParams& general, const PlayingParams& playing,
                                   const PlaySettings& play);

// The game manager's settings brought in step with the shell's records (what a loop
// of the game manager holds stays held).
void SyncGameSettings(GameManager& game, const AppParams& general, const PlayingParams& playing);

}  // namespace zh
