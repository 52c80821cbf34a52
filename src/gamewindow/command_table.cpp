/*
 * Describes the game window's commands in one constant table ordered by id, and its menus as lists
 * of those ids. A toolbar button leads through MenuOfButton to a menu, MenuItems gives that menu's
 * ids, FindGameCommand turns an id into its row, and CommandText makes the row's caption. The
 * owner in a row tells whether the window itself or another subsystem answers the command. Nothing
 * here changes at run time, and only CommandText calls outside, for message texts.
 */
#include "gamewindow/command_table.h"

#include <algorithm>
#include <array>

#include "shell/gui_tables.h"
#include "core/services.h"

namespace zh {

namespace {

using M = GameMenu;
using O = CommandOwner;
using namespace key;

// Short names keep each table row on one line. Modifiers are joined to a key with |, so C | S |
// Let('O') stands for Ctrl-Shift-O. The shortcut shown to the user is separate text in the same
// row, so a changed key needs both edited. Some rows, such as 4 and 22, show a shortcut while
// their key columns hold 0.
constexpr int C = kCtrl, S = kShift, A = kAlt;
// The table passes capitals throughout, and Shift is never implied by them: row 35 lists Let('S')
// and S | Let('S') as two keys to accept both.
constexpr int Let(char c) {
  return Letter(c);
}
// Takes the number on the key, so F(11) goes with the text "F11". Row 80 has F(5) as its second
// key although its text names only Ctrl-B.
constexpr int F(int n) {
  return Function(n);
}
// Takes the digit's value and not its character: D(0) belongs to Ctrl-0.
constexpr int D(int d) {
  return Digit(d);
}

// clang-format off
constexpr std::array kCommandTable = std::to_array<GameCommand>({
  {2, M::kBoard, 91, "", "\tCtrl-N", C | Let('N'), 0, O::kWindow, M::kNone},
  {3, M::kGame, 48, "", "\tAlt-A", A | Let('A'), 0, O::kWindow, M::kNone},
  {4, M::kGame, 49, "", "...\tAlt-F2", 0, 0, O::kWindow, M::kNone},
  {5, M::kGame, 50, "", "...\tCtrl-Sh-R", C | S | Let('R'), 0, O::kTournament, M::kNone},
  {6, M::kEngineMatch, -1, "Engine - Engine", "...\tAlt-C", A | Let('C'), 0, O::kWindow, M::kNone},
  {7, M::kEngineMatch, -1, "Engine - Device", "...\tAlt-Ctrl-J", C | A | Let('J'), 0, O::kWindow, M::kNone},
  {8, M::kEngine, 2162, "", "", 0, 0, O::kWindow, M::kEngineMatch},
  {9, M::kEngineMatch, 690, "", "", 0, 0, O::kTournament, M::kNone},
  {10, M::kEngineMatch, 691, "", "...\tCtrl-Shift-O", C | S | Let('O'), 0, O::kTournament, M::kNone},
  {11, M::kEngineMatch, 701, "", "...\tCtrl-Shift-H", C | S | Let('H'), 0, O::kTournament, M::kNone},
  {12, M::kEngineMatch, 715, "", "...", 0, 0, O::kBooks, M::kNone},
  {13, M::kEngineMatch, 716, "", "...", 0, 0, O::kBooks, M::kNone},
  {14, M::kEngineMatch, 717, "", "...\tCtrl-Sh-V", C | S | Let('V'), 0, O::kBooks, M::kNone},
  {15, M::kEngineMatch, 705, "", "...\tAlt-Shift-C", A | S | Let('C'), 0, O::kAnalysis, M::kNone},
  {16, M::kCoach, 51, "", "\tAlt-T", A | Let('T'), 0, O::kWindow, M::kNone},
  {17, M::kCoach, 52, "", "", 0, 0, O::kWindow, M::kNone},
  {18, M::kCoach, 751, "", "", 0, 0, O::kWindow, M::kNone},
  {19, M::kGame, 486, "", "\tCtrl-Q", C | Let('Q'), 0, O::kWindow, M::kNone},
  {20, M::kGame, 43, "", "\tCtrl-D", C | Let('D'), 0, O::kWindow, M::kNone},
  {21, M::kGame, 2166, "", "\tCtrl-0", C | D(0), 0, O::kWindow, M::kNone},
  {22, M::kMoves, 33, "", "\tCtrl <-", 0, 0, O::kWindow, M::kNone},
  {23, M::kMoves, 34, "", "\tSpace", kSpace, 0, O::kWindow, M::kNone},
  {24, M::kCoach, 35, "", "...\tF2", F(2), 0, O::kWindow, M::kNone},
  {25, M::kCoach, 40, "", "\t?", 0, 0, O::kWindow, M::kNone},
  {26, M::kMoves, 44, "", "...\tCtrl-A", C | Let('A'), 0, O::kWindow, M::kNone},
  {27, M::kMoves, 2160, "", "", 0, 0, O::kWindow, M::kMarks},
  {28, M::kMoves, 2161, "", "", 0, 0, O::kWindow, M::kEvals},
  {29, M::kMoves, 668, "", "...", 0, 0, O::kWindow, M::kNone},
  {31, M::kCoach, 2169, "", "\tSh-T", S | Let('T'), 0, O::kWindow, M::kNone},
  {33, M::kMoves, 45, "", "", 0, 0, O::kWindow, M::kNone},
  {34, M::kMoves, 46, "", "", 0, 0, O::kWindow, M::kNone},
  {35, M::kBoard, 47, "", "...\tS", Let('S'), S | Let('S'), O::kWindow, M::kNone},
  {36, M::kGame, 14788, "", "\tCtrl-S", C | Let('S'), 0, O::kDatabase, M::kNone},
  {37, M::kGame, 53, "", "\tF10", F(10), 0, O::kDatabase, M::kNone},
  {38, M::kEngine, 483, "", "\tCtrl-V", C | Let('V'), 0, O::kWindow, M::kNone},
  {39, M::kEngine, 251, "", "...\tF3", F(3), 0, O::kWindow, M::kNone},
  {40, M::kEngine, 245, "", "...", 0, 0, O::kWindow, M::kNone},
  {41, M::kEngine, 56, "", "...\tCtrl-Z", C | Let('Z'), 0, O::kWindow, M::kNone},
  {42, M::kEngine, 57, "", "...\tCtrl-T", C | Let('T'), 0, O::kWindow, M::kNone},
  {43, M::kEngine, 481, "", "\tCtrl-Sh-S", C | S | Let('S'), 0, O::kAnalysis, M::kNone},
  {44, M::kEngine, 634, "", "...\tCtrl-Sh-P", C | S | Let('P'), 0, O::kWindow, M::kNone},
  {45, M::kEngine, 59, "", "...\tCtrl-M", C | Let('M'), 0, O::kWindow, M::kNone},
  {46, M::kGame, 485, "", "\tCtrl-Sh-C", C | S | Let('C'), 0, O::kWindow, M::kNone},
  {47, M::kEngine, 2163, "", "", 0, 0, O::kWindow, M::kTree},
  {48, M::kEngineMatch, 482, "", "...\tCtrl-Alt-Sh-S", C | A | S | Let('S'), 0, O::kAnalysis, M::kNone},
  {49, M::kEngineMatch, -1, "ZelkoMark", "...\tCtrl-Sh-M", C | S | Let('M'), 0, O::kTournament, M::kNone},
  {50, M::kEngineMatch, 595, "", "", 0, 0, O::kWindow, M::kNone},
  {52, M::kEngine, 58, "", "...\tCtrl-H", C | Let('H'), 0, O::kWindow, M::kNone},
  {53, M::kEngine, 480, "", "...\tSh-Alt-F", S | A | Let('F'), 0, O::kWindow, M::kNone},
  {54, M::kEngine, 676, "", "\tAlt-F3", 0, 0, O::kWindow, M::kNone},
  {55, M::kBoard, 2164, "", "", 0, 0, O::kWindow, M::kStyle2D},
  {56, M::kStyle2D, 69, "", "\tCtrl-1", C | D(1), 0, O::kWindow, M::kNone},
  {57, M::kStyle2D, 70, "", "\tCtrl-2", C | D(2), 0, O::kWindow, M::kNone},
  {58, M::kStyle2D, 71, "", "\tCtrl-3", C | D(3), 0, O::kWindow, M::kNone},
  {59, M::kStyle2D, 72, "", "\tCtrl-4", C | D(4), 0, O::kWindow, M::kNone},
  {60, M::kStyle2D, 73, "", "\tCtrl-5", C | D(5), 0, O::kWindow, M::kNone},
  {61, M::kStyle2D, 74, "", "\tCtrl-6", C | D(6), 0, O::kWindow, M::kNone},
  {62, M::kStyle2D, 75, "", "\tCtrl-7", C | D(7), 0, O::kWindow, M::kNone},
  {63, M::kStyle2D, 346, "", "", 0, 0, O::kWindow, M::kNone},
  {64, M::kBoard, 2165, "", "", 0, 0, O::kWindow, M::kStyle3D},
  {65, M::kStyle3D, 76, "", "\tCtrl-Sh-1", C | S | D(1), 0, O::kWindow, M::kNone},
  {66, M::kStyle3D, 77, "", "\tCtrl-Sh-2", C | S | D(2), 0, O::kWindow, M::kNone},
  {67, M::kStyle3D, 78, "", "\tCtrl-Sh-3", C | S | D(3), 0, O::kWindow, M::kNone},
  {68, M::kStyle3D, 79, "", "\tCtrl-Sh-4", C | S | D(4), 0, O::kWindow, M::kNone},
  {69, M::kStyle3D, 80, "", "\tCtrl-Sh-5", C | S | D(5), 0, O::kWindow, M::kNone},
  {70, M::kStyle3D, -1, "User", "\tCtrl-Sh-6", C | S | D(6), 0, O::kWindow, M::kNone},
  {71, M::kOptions, 61, "", "...\tCtrl-O", C | Let('O'), 0, O::kWindow, M::kNone},
  {72, M::kOptions, 68, "", "\tCtrl-Alt-Down", C | A | kDown, 0, O::kWindow, M::kNone},
  {73, M::kOptions, 62, "", "...\tCtrl-Sh-L", C | S | Let('L'), 0, O::kWindow, M::kNone},
  {75, M::kOptions, 66, "", "...\tCtrl-U", C | Let('U'), 0, O::kWindow, M::kNone},
  {76, M::kOptions, 64, "", "...", 0, 0, O::kWindow, M::kNone},
  {77, M::kOptions, -1, "DEMO", "", 0, 0, O::kWindow, M::kNone},
  {78, M::kBoard, 67, "", "\tCtrl-F", C | Let('F'), 0, O::kWindow, M::kNone},
  {79, M::kTree, 249, "", "...\tF4", F(4), 0, O::kBooks, M::kNone},
  {80, M::kTree, 253, "", "...\tCtrl-B", C | Let('B'), F(5), O::kBooks, M::kNone},
  {81, M::kTree, 542, "", "...\tCtrl-F11", C | F(11), 0, O::kBooks, M::kNone},
  {82, M::kTree, 538, "", "\tF11", F(11), 0, O::kWindow, M::kNone},
  {83, M::kTree, 539, "", "...\tCtrl-Alt-Sh-F11", C | A | S | F(11), 0, O::kBooks, M::kNone},
  {84, M::kTree, 540, "", "...\tCtrl-Sh-F11", C | S | F(11), 0, O::kBooks, M::kNone},
  {85, M::kTree, 563, "", "...", 0, 0, O::kBooks, M::kNone},
  {86, M::kTree, 544, "", "...", 0, 0, O::kBooks, M::kNone},
  {87, M::kTree, 624, "", "...", 0, 0, O::kBooks, M::kNone},
  {88, M::kTree, 772, "", "...", 0, 0, O::kBooks, M::kNone},
  {92, M::kTree, 600, "", "...", 0, 0, O::kBooks, M::kNone},
  {94, M::kCoach, 487, "", "\tCtrl-Sh-Z", C | S | Let('Z'), 0, O::kWindow, M::kNone},
  {95, M::kCoach, 86, "", "...\tCtrl-Y", C | Let('Y'), 0, O::kAnalysis, M::kNone},
  {96, M::kCoach, 219, "", "...\tCtrl-Sh-B", C | S | Let('B'), 0, O::kAnalysis, M::kNone},
  {97, M::kCoach, 484, "", "...\tCtrl-Sh-T", C | S | Let('T'), 0, O::kAnalysis, M::kNone},
  {98, M::kGame, 87, "", "...", 0, 0, O::kWindow, M::kNone},
  {99, M::kBoard, 88, "", "", 0, 0, O::kWindow, M::kNone},
  {100, M::kOptions, 2168, "", "...", 0, 0, O::kWindow, M::kNone},
  {101, M::kOptions, 89, "", "...", 0, 0, O::kWindow, M::kNone},
  {103, M::kGame, 90, "", "...\t*", 0, 0, O::kWindow, M::kNone},
  {104, M::kOptions, 252, "", "...\tAlt-Sh-J", S | A | Let('J'), 0, O::kWindow, M::kNone},
  {105, M::kHelp, 2167, "", "", 0, 0, O::kWindow, M::kNone},
  {106, M::kHelp, 681, "", "", 0, 0, O::kWindow, M::kNone},
});

// Stands among the command ids in the lists below, so whoever walks a list must test for it before
// looking up a row.
constexpr int16_t X = kMenuSeparator;
// The lists give the order on screen, which is not the id order. Each table row's id stands once,
// in the list of the menu that its second column names; a new row needs the same entry or it
// appears in no menu. Items 55 and 64 open the two style menus through the last column of their
// rows.
constexpr int16_t kBoardMenu[] = {2, 55, 64, 78, 35, X, 99};
constexpr int16_t kStyle2DMenu[] = {56, 57, 58, 59, 60, 61, 62, X, 63};
constexpr int16_t kStyle3DMenu[] = {65, 66, 67, 68, 69, 70};
constexpr int16_t kGameMenu[] = {3, 4, 5, 46, X, 19, 20, 21, X, 36, 37, 103, 98};
// Items 27 and 28 open the marks and evaluation menus, which have no id list here.
constexpr int16_t kMovesMenu[] = {23, 22, X, 26, 27, 28, 29, 33, 34};
constexpr int16_t kCoachMenu[] = {24, 25, 31, X, 94, X, 95, 96, 97, X, 16, 17, 18};
// EngineMenuMarks sets its check marks by these ids, and NextEngineEnabled decides on item 54, so
// renumbering a row means changing those rules too. Items 8 and 47 open the engine match and tree
// menus.
constexpr int16_t kEngineMenu[] = {38, X, 41, 42, X, 52, 53, 43, 45, X, 39, 40, 44, 8, 54, X, 47};
constexpr int16_t kEngineMatchMenu[] = {6, 7, 48, 15, X, 9, 10, 11, X, 12, 13, 14, X, 49, 50};
constexpr int16_t kTreeMenu[] = {81, 83, 82, 84, 85, 86, 87, 88, 92, X, 79, 80};
constexpr int16_t kOptionsMenu[] = {71, 73, 76, 75, 104, 100, 101, X, 72, X, 77};
constexpr int16_t kHelpMenu[] = {105, 106};
// clang-format on

static_assert(std::ranges::is_sorted(kCommandTable, {}, &GameCommand::id));

}  // namespace

// The span points at constant data that lives as long as the program, so callers may keep it, and
// pointers to its rows.
std::span<const GameCommand> GameCommands() {
  return kCommandTable;
}

const GameCommand* FindGameCommand(int id) {
  // The binary search needs the rows in id order, which the static_assert above enforces when
  // compiling. It accepts equal ids, though, and the search would then find only the first, so ids
  // must also stay unique.
  const auto it = std::ranges::lower_bound(kCommandTable, id, {}, &GameCommand::id);
  // The end is tested before the row is read. Ids have gaps: a search for 30 stops at row 31,
  // fails the comparison and gives null, as does 107, which runs past the last row.
  return it != kCommandTable.end() && it->id == id ? &*it : nullptr;
}

std::string CommandText(const GameCommand& command) {
  // A message number of -1 selects the fixed label instead, as in row 6, which gives "Engine -
  // Engine" followed by "...", a tab and "Alt-C". The message is fetched anew on each call, so no
  // caption is cached here.
  std::string text =
      command.message >= 0 ? GetMessageText(command.message) : std::string(command.label);
  // The literal carries the dots and, behind a tab, the shortcut, so neither belongs in the
  // message text.
  return text + command.literal;
}

std::span<const int16_t> MenuItems(GameMenu menu) {
  switch (menu) {
    case M::kBoard:
      return kBoardMenu;
    case M::kStyle2D:
      return kStyle2DMenu;
    case M::kStyle3D:
      return kStyle3DMenu;
    case M::kGame:
      return kGameMenu;
    case M::kMoves:
      return kMovesMenu;
    case M::kCoach:
      return kCoachMenu;
    case M::kEngine:
      return kEngineMenu;
    case M::kEngineMatch:
      return kEngineMatchMenu;
    case M::kTree:
      return kTreeMenu;
    case M::kOptions:
      return kOptionsMenu;
    case M::kHelp:
      return kHelpMenu;
    // Menus without an id list, among them kNone, kMarks and kEvals, give an empty span, so a
    // caller can pass on the answer of MenuOfButton unchecked.
    default:
      return {};
  }
}

// Button numbers are a numbering of their own and match neither command ids nor the menu order.
// The engine match menu has no button here and is reached through item 8 of the engine menu.
GameMenu MenuOfButton(int button) {
  switch (button) {
    case 2:
      return M::kHelp;
    case 4:
      return M::kMoves;
    case 5:
      return M::kGame;
    case 6:
      return M::kEngine;
    case 7:
      return M::kTree;
    case 8:
      return M::kOptions;
    case 9:
      return M::kCoach;
    case 10:
      return M::kBoard;
    case 44:
      return M::kStyle2D;
    case 45:
      return M::kStyle3D;
    // Any other button, 3 for example, opens no menu.
    default:
      return M::kNone;
  }
}

bool IsRegisteredCommand(int id) {
  // These two count as registered without a look at the table, so they need no row.
  if (id == kReplaceGameCommand || id == kPreviousGameCommand) return true;
  const GameCommand* command = FindGameCommand(id);
  // Tells who should answer a command, not whether a handler is present; CommandRegistry::Has
  // answers that. Command 5 belongs to the tournament subsystem and gives true, command 3 belongs
  // to the window and gives false, and an id without a row gives false as well.
  return command && command->owner != O::kWindow;
}

}  // namespace zh
