// What an engine tournament shows while it plays: the game window's title, message
// and status lines, its two tool buttons, its display updates, its serious mode and
// the crosstable of the tournament's games. The null form shows nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/toolbox/int_array.h"

namespace zh {

class Database;

class TournamentDisplay {
 public:
  // The tool buttons a playing tournament adds.
  static constexpr int kAdjudicateButton = 34;
  static constexpr int kCrosstableButton = 35;

  virtual ~TournamentDisplay() = default;
  virtual void SetTitle(std::string_view title) { (void)title; }
  virtual void ShowMessageLine(std::string_view text) { (void)text; }
  virtual void ShowStatusLine(std::string_view text) { (void)text; }
  // Adds (true) or removes the tool buttons 34 and 35.
  virtual void SetToolButtons(bool on) { (void)on; }
  virtual void SetDisplayUpdates(bool on) { (void)on; }
  // The game window plays in serious mode (a game against the human participant).
  virtual void SetSeriousMode(bool on) { (void)on; }
  // Black at the bottom of the board (the human participant has Black), or White.
  virtual void TurnBoard(bool blackAtBottom) { (void)blackAtBottom; }
  // The crosstable of the games; the list is the display's from then on.
  virtual void ShowCrosstable(Database& database, std::unique_ptr<SortedLONGArr> games) {
    (void)database, (void)games;
  }
};

}  // namespace zh
