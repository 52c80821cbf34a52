// Engine tournaments in the game window: what a playing tournament shows there, and
// the program's commands that open, play and continue tournaments and run the
// benchmark.
#pragma once

#include <memory>
#include <string_view>

#include "tournament/tournament_display.h"

namespace zh {

class GameWindow;

// The game window as a tournament shows through it: its title, message and status
// lines, the adjudicate and crosstable tool buttons, its display updates, serious
// mode, the turned board and the crosstable dialog. The window is looked up at each
// call (the current game window); without one nothing is shown.
class GameWindowTournamentDisplay final : public TournamentDisplay {
 public:
  void SetTitle(std::string_view title) override;
  void ShowMessageLine(std::string_view text) override;
  void ShowStatusLine(std::string_view text) override;
  void SetToolButtons(bool on) override;
  void SetDisplayUpdates(bool on) override;
  void SetSeriousMode(bool on) override;
  void TurnBoard(bool blackAtBottom) override;
  void ShowCrosstable(Database& database, std::unique_ptr<SortedLONGArr> games) override;

 private:
  int32_t OnAdjudicate(std::intptr_t);
  int32_t OnCrosstable(std::intptr_t);
  // The buttons are up: the tournament plays.
  bool buttonsShown_ = false;
};

// Commands 9 (new tournament), 10 (open), 11 (next game against the human
// participant) and 49 (the benchmark), and the tournaments' display and dialog.
void InstallEngineTournaments();

}  // namespace zh
