/*
 * Flattens three settings records into the one GameSettings value that the game manager works
 * from. GameSettingsFromShell only reads its arguments and builds a fresh value, while
 * SyncGameSettings hands such a value to the game. A change to the records therefore reaches the
 * game only through a later sync.
 */
#include "app/game_settings.h"

#include <algorithm>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr int16_t kMaxOneClickLevel = 2;

}  // namespace

GameSettings GameSettingsFromShell(const AppParams& general, const PlayingParams& playing,
                                   const PlaySettings& play) {
  GameSettings s;
  s.enginePlays = playing.enginePlays ? 1 : 0;
  s.bookEdit = playing.bookEdit ? 1 : 0;
  s.demo = playing.demoRunning ? 1 : 0;
  // A stored level outside 0 to 2 is pulled to the nearer limit, so 5 becomes 2 and -1 becomes 0.
  s.oneClickLevel = std::clamp<int16_t>(general.oneClick, 0, kMaxOneClickLevel);
  s.analysisMode = play.analysisMode;
  s.quizMode = play.quizMode ? 1 : 0;
  s.tutor = playing.tutor;
  s.threatenedSquares = playing.threatenedSqs;
  s.recordTime = playing.recordTime;
  s.recordEvals = playing.recordEvals;
  s.checkBook = playing.checkBook;
  s.friendMode = play.friendMode;
  s.spy = playing.spy;
  s.conference = play.conference;
  s.moveListTutor = playing.moveListTutor;
  s.nLines = play.nLines;
  s.sound = general.sound;
  s.talk = general.talk;
  s.music = general.music;
  s.cantus = general.cantus;
  s.ecoDisplay = play.ecoDisplay;
  s.readNota = general.readNota;
  s.analClock = general.analClock;
  s.replaySpeed = general.replaySpeed;
  s.machine = general.machine;
  s.town = general.town;
  s.userSurname = general.surName;
  s.userFirstName = general.christName;
  s.userFullName = general.christName + " " + general.surName;
  s.hintDepth = playing.hintDepth;
  s.savedOnExit = playing.savedOnExit;
  return s;
}

void SyncGameSettings(GameManager& game, const AppParams& general, const PlayingParams& playing) {
  // The play record comes from `playing` itself, so both belong to the same state.
  game.ApplySettings(GameSettingsFromShell(general, playing, playing.Play()));
}

}  // namespace zh
