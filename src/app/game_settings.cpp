#include "app/game_settings.h"

#include "app/app_params.h"
#include "app/playing_params.h"

namespace zh {

GameSettings GameSettingsFromShell(const AppParams& general, const PlayingParams& playing,
                                   const PlaySettings& play) {
  GameSettings s;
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

}  // namespace zh
