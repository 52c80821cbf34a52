/*
 * Resolves a key in stages: a gate while the display is off, then the state-dependent keys, then
 * the shared command table. The first stage that takes the key decides, so a special key hides a
 * table entry with the same code. Nothing is executed or remembered here; the caller acts on the
 * returned result.
 */
#include "gamewindow/game_keys.h"

#include "shell/gui_tables.h"
#include "gamewindow/command_table.h"

namespace zh {

namespace {

using namespace key;

constexpr KeyResult Command(int id) {
  return {KeyAction::kCommand, id};
}
constexpr KeyResult Act(KeyAction action) {
  return {action, 0};
}

// The keys whose meaning depends on the state or that no menu item offers.
KeyResult SpecialKey(int code, char ch, const GameKeyState& s) {
  const int mods = code & kModifiers;
  // With Ctrl or Alt held the character is ignored and only the key code counts.
  if (mods == 0 || mods == kShift) {
    switch (ch) {
      case '*':
        return Command(103);
      case '+':
        // Outside analysis the key still counts as taken, which keeps the table from being
        // searched for it.
        return Act(s.analysing ? KeyAction::kLevelUp : KeyAction::kNothing);
      case '-':
        return Act(s.analysing ? KeyAction::kLevelDown : KeyAction::kNothing);
      case '?':
        return Command(25);
      default:
        break;
    }
  }
  switch (code) {
    case kCtrl | kShift | Letter('A'):
      return Act(KeyAction::kTextBefore130);
    case kCtrl | Letter('E'):
      return Act(KeyAction::kStoreBoardMarks);
    case kCtrl | Letter('L'):
    case Function(6):
    case Function(12):
      return Act(KeyAction::kShowDatabase);
    case kCtrl | Letter('R'):
      return Command(kReplaceGameCommand);
    case kCtrl | Function(10):
      return Command(kPreviousGameCommand);
    case kAlt | Function(2):
      // Book editing is tested first, so there the key does not switch the analysis, while
      // Ctrl+Space still does.
      if (s.bookEdit) return Act(KeyAction::kToggleSearchDisplay);
      return Command(s.analysing ? 3 : 4);
    case kCtrl | kSpace:
      return Command(s.analysing ? 3 : 4);
    case kAlt | Function(3):
      return Command(s.analysing ? 54 : 4);
    case kAlt | Function(4):
      return Act(KeyAction::kCloseWindow);
    case kEscape:
      return Act(s.searchState > 0 ? KeyAction::kStopEngine : KeyAction::kCloseMoveInput);
    case Letter('Y'):
      return Act(s.analysing ? KeyAction::kNextBest : KeyAction::kNothing);
    default:
      // The default result means not taken and sends the key on to the table.
      return {};
  }
}

// Keys that still act while the screen updates are off.
bool TakenWithoutDisplay(int code, const GameKeyState& s) {
  if (code == (kCtrl | Digit(0)) || code == (kCtrl | Letter('D')) || code == (kCtrl | Letter('F')))
    return s.ratedGame;
  if (code >= (kCtrl | Digit(1)) && code <= (kCtrl | Digit(7))) return s.anyRatedGame;
  return false;
}

}  // namespace

KeyResult MapGameKey(int code, char ch, const GameKeyState& state) {
  if (code == 0 && ch == 0) return {};
  // Passing this gate only lets the key continue; the later stages still choose its meaning.
  if (!state.displayUpdates && !TakenWithoutDisplay(code, state)) return {};
  if (const KeyResult special = SpecialKey(code, ch, state); special.action != KeyAction::kNotTaken)
    return special;
  // Table entries use 0 for no key, so a zero code would match the first command without one.
  if (code == 0) return {};
  // If two entries share a key, the earlier one wins.
  for (const GameCommand& command : GameCommands())
    if (command.key == code || command.key2 == code) return Command(command.id);
  return {};
}

}  // namespace zh
