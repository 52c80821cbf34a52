// The game window's commands: one table that the popup menus, their texts, the key
// map and the dispatch all read, so that a key and its menu item cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zh {

// The popup menus of the game window.
enum class GameMenu : uint8_t {
  kNone,
  kBoard,
  kStyle2D,
  kStyle3D,
  kGame,
  kMoves,
  kCoach,
  kEngine,
  kEngineMatch,
  kTree,
  kOptions,
  kHelp,
  kMarks,  // the annotation-symbol menu
  kEvals,  // the evaluation-symbol menu
};

// Who answers a command: the window itself, or the subsystem that registers its
// handler at start-up (by its number).
enum class CommandOwner : uint8_t {
  kWindow,
  kBooks = 8,
  kAnalysis = 9,
  kDatabase = 11,
  kTournament = 13
};

// The id that stands for a menu separator in the menu layouts.
inline constexpr int kMenuSeparator = -1;

// Keys that reach database commands without a menu item: they take registry ids of
// their own above the 16-bit command range of the menus.
inline constexpr int kReplaceGameCommand = 0x10001;   // Ctrl+R
inline constexpr int kPreviousGameCommand = 0x10002;  // Ctrl+F10
// The board marks stored into the current move's annotation (Ctrl+E).
inline constexpr int kStoreBoardMarksCommand = 0x10003;
// The serious-mode cells 41 (touch-move notice) and 42 (the serious-game action).
inline constexpr int kSeriousCellBase = 0x10100;

struct GameCommand {
  int16_t id;
  GameMenu menu;
  int16_t message;      // -1: the item's text is `label` alone
  const char* label;    // literal text before the accelerator part (with message -1)
  const char* literal;  // follows the message text: "..." and/or "\t" plus the key name
  int key;              // key code with modifier bits, 0 for none
  int key2;             // a second key, 0 for none
  CommandOwner owner;
  GameMenu submenu;  // the popup an item opens, kNone for a command
};

// Every command of the game window, by id.
std::span<const GameCommand> GameCommands();
// The command of an id; null when there is none.
const GameCommand* FindGameCommand(int id);
// The item text: the message text (through `GetMessageText`) or the label, then the
// literal.
std::string CommandText(const GameCommand& command);
// The item ids of a menu in order, kMenuSeparator for a separator.
std::span<const int16_t> MenuItems(GameMenu menu);
// The menu a touch-box button opens; kNone for a button without one.
GameMenu MenuOfButton(int button);
// The command whose handler the registry supplies; true for subsystems' commands.
bool IsRegisteredCommand(int id);

// Items whose state the window sets.
inline constexpr int kClockItem = 19;
inline constexpr int kBookEditItem = 82;
inline constexpr int kStopClockMessage = 486;
inline constexpr int kStartClockMessage = 599;
inline constexpr int kBookEditOffMessage = 538;
inline constexpr int kBookEditOnMessage = 543;
// The tree-menu items that book editing enables.
inline constexpr int16_t kBookEditItems[] = {84, 85, 86, 87, 88, 92};

}  // namespace zh
