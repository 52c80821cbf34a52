// What a match against a device opponent asks of the set-up of its games: the next
// opening game from a database of openings, and the set-up of the game on the device.
// The device events set the two flags. The base class is the null form: it serves no
// openings (the match uses its runner's start positions) and reports each set-up done
// at once.
#pragma once

#include <cstdint>

namespace zh {

class Database;
class GameManager;

class DeviceMatchSetup {
 public:
  virtual ~DeviceMatchSetup() = default;

  // A match with start positions begins; `lastOpening` is the number of the opening
  // game before its first one. Answers whether this object serves the openings.
  virtual bool BeginMatch(int32_t lastOpening) {
    (void)lastOpening;
    return false;
  }
  // Loads the next opening game of `openings` into the game, the cursor at the end of
  // its main line; false when there is none (the match ends).
  virtual bool LoadNextOpening(Database& openings, GameManager& game) {
    (void)openings, (void)game;
    return false;
  }
  // Sets the game up to the cursor on the device; returns when the device confirmed it,
  // the match was cancelled or the opponent did not answer.
  virtual void SetUpOnDevice(GameManager& game) {
    (void)game;
    setupDone = true;
  }

  // Set by the device events: the opponent program answered ready (cleared when it
  // answers not ready or ends the match), and the device confirmed the position or
  // the match was cancelled.
  bool opponentReady = false;
  bool setupDone = false;
};

}  // namespace zh
