/*
 * Fills an entry from the stored parameters and writes an edited one back, with the new-user test
 * deciding how much is reset.
 */
#include "app/logon.h"

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"

namespace zh {

LogonEntry ReadLogon(const AppParams& app) {
  // Filled by position, so the values must keep the field order of LogonEntry; two swapped strings
  // would still compile.
  return LogonEntry{app.surName, app.christName, app.town, app.machine, app.male, app.hobby, app.doLogon};
}

bool IsNewUser(const LogonEntry& entry, const AppParams& app) {
  return entry.surname != app.surName || entry.male != app.male;
}

void ApplyLogon(const LogonEntry& entry, AppParams& app, PlayingParams& playing) {
  // Tested before the stored surname and sex are overwritten below.
  if (IsNewUser(entry, app)) {
    app.life = 1;
    app.title = AppParams::kUntitled;
    app.surName = entry.surname;
    app.male = entry.male;
    app.hobby = entry.hobby;
    playing.friendScore = 0;
    playing.friendGames = 0;
  }
  // Reads the stored flag, which entry.hobby replaces only for a new user.
  if (app.hobby) {
    playing.Play().friendMode = true;
    playing.Play().startModes.friendMode = true;
    app.matDispl = true;
  } else {
    app.matDispl = false;
  }
  app.christName = entry.firstName;
  app.town = entry.town;
  app.machine = entry.machine;
  app.doLogon = entry.askAtStart;
  Game().UpdatePlayerNames();
  app.title = AppParams::kUntitled;
  Coach().SetUserFirstName(app.christName);
}

}  // namespace zh
