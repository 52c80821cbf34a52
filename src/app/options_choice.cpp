/*
 * Carries the general options from the settings objects into a plain struct and back. Clicks edit
 * the struct alone, so the settings change when ApplyOptions writes them; it also passes the new
 * sound and music choices on to the coach service.
 */
#include "app/options_choice.h"

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"

namespace zh {

OptionsChoice ReadOptions(const AppParams& app, const PlayingParams& playing) {
  OptionsChoice c;
  c.recordTime = playing.recordTime;
  c.recordEvals = playing.recordEvals;
  c.chatter = app.chatter;
  c.talk = app.talk;
  c.readNota = !app.talk && app.readNota;
  c.sound = app.sound;
  c.ecoDisplay = app.Play().ecoDisplay;
  c.moveBeep = app.moveBeep;
  c.music = app.music;
  c.cantus = app.cantus;
  c.figurines = app.figurines;
  c.hintDepth = playing.hintDepth;
  c.blunderThresh = playing.blunderThresh;
  // An empty setting stays empty here, since substr may start at the end of a string.
  c.cdDrive = app.Play().cdDrive.substr(0, 1);
  // 1 and 2 resign at 600 and 420 centipawns; every other value never resigns.
  c.resign = playing.resign == 1 || playing.resign == 2 ? playing.resign : 0;
  return c;
}

void OnTalkChecked(OptionsChoice& choice) { choice.readNota = false; }
void OnReadNotaChecked(OptionsChoice& choice) { choice.talk = false; }
void OnChatterCleared(OptionsChoice& choice) { choice.talk = false; }

int ApplyOptions(const OptionsChoice& c, AppParams& app, PlayingParams& playing) {
  // Read before the flag is overwritten, so that the farewell shows only when this call turns
  // chatter off.
  const bool chatterBefore = app.chatter;
  playing.recordTime = c.recordTime;
  playing.recordEvals = c.recordEvals;
  // Talk needs chatter: with talk checked and chatter clear, chatter is still stored as on.
  app.chatter = c.chatter || c.talk;
  app.sound = c.sound;
  Coach().SetSoundOn(app.sound);
  app.Play().ecoDisplay = c.ecoDisplay;
  app.figurines = c.figurines;
  app.SetPieceLetters();
  app.Play().cdDrive = c.cdDrive.substr(0, 1);
  playing.hintDepth = static_cast<int16_t>(c.hintDepth);
  playing.blunderThresh = static_cast<int16_t>(c.blunderThresh);
  app.talk = c.talk;
  app.moveBeep = c.moveBeep;
  app.readNota = c.readNota;
  // "Never" keeps whichever never-value the settings held.
  if (c.resign != 0 || playing.resign == 1 || playing.resign == 2) playing.resign = c.resign;
  if (chatterBefore && !app.chatter) GameHost().ShowMessageLine(Coach().QuotedFarewell());
  // Cantus brings music along, so cantus is not stored as on with music off.
  app.music = c.music || c.cantus;
  app.cantus = c.cantus;
  if (app.music && app.cantus) return Coach().PollMusic();
  Coach().CloseMusic();
  return 0;
}

}  // namespace zh
