// The rated games in the running program: command 5 with its dialogs, the cells of
// the serious touch box, and the display through which the rated-game manager shows
// the account, the award and the winner's music in the game window.
#pragma once

#include <cstdint>
#include <string>

#include "tournament/rated_game_manager.h"

namespace zh {

class SoundHooks;

class ProgramRatedDisplay final : public RatedGameDisplay {
 public:
  // `sound` gives the coach's award remark (none: no remark).
  explicit ProgramRatedDisplay(SoundHooks* sound) : sound_(sound) {}

  void ShowAccount(int32_t balance, int32_t stake) override;
  void LeaveSeriousMode() override;
  void ShowAward(int32_t level, const std::string& title) override;
  void PlayWinnerPiece() override;
  void SetEngineCallback(bool on) override;

  // The coach's remark on a new award level.
  std::string AwardRemark();

 private:
  SoundHooks* sound_;
};

// Command 5: the rated game started from the current game window; true when it runs.
bool RunRatedGameCommand();

// Registers command 5 and the serious cells 41 and 42 with the program's commands,
// and gives start-up the display for the rated-game manager.
void InstallRatedGameWindows(SoundHooks* sound);

}  // namespace zh
