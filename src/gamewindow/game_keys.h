// The game window's key map: a key code with the window's state to a command or to
// one of the actions that no menu item offers.
#pragma once

#include <cstdint>

namespace zh {

struct GameKeyState {
  bool analysing = false;
  bool bookEdit = false;
  bool displayUpdates = true;
  bool ratedGame = false;     // the rated-game manager runs a game
  bool anyRatedGame = false;  // a rated game of the game manager or the rated-game manager
  int16_t searchState = 0;    // the engine object's search-state word
};

enum class KeyAction : uint8_t {
  kNotTaken,       // to the game manager's key input, then the default handling
  kNothing,        // taken; nothing to do
  kCommand,        // the command of `command`
  kTextBefore130,  // annotation dialog of kind 130
  kStoreBoardMarks,
  kShowDatabase,
  kToggleSearchDisplay,
  kCloseWindow,
  kStopEngine,      // stop the engine and show the idle line
  kCloseMoveInput,  // close the move-input dialog and show the database window
  kLevelUp,
  kLevelDown,
  kNextBest,
};

struct KeyResult {
  KeyAction action = KeyAction::kNotTaken;
  int command = 0;
  bool operator==(const KeyResult&) const = default;
};

// Alt+F2, the engine/analysis switch that touch button 12 shares.
inline constexpr int kAnalysisSwitchKey = 0x4000 | (768 + 1);
// Ctrl and Alt: a key with one of them that nobody takes beeps.
inline constexpr int kCommandModifiers = 0x2000 | 0x4000;

// `code` carries the modifier bits; `ch` is the typed character for the keys that
// the map names by their character ("*", "+", "-", "?"), 0 otherwise.
KeyResult MapGameKey(int code, char ch, const GameKeyState& state);

}  // namespace zh
