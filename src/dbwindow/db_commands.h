// The commands of the database window and the tables that reach them: the buttons of
// its bar (each with its command code), its keys, and the list keys that the games
// and key lists share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zh {

enum class DbCommand : uint8_t {
  kNone,
  kOpenDatabase,       // ShowDatabase with none
  kPickList,           // RunPickList
  kNewDatabase,
  kChooseOpeningsKey,
  kCopySelected,
  kReorganise,
  kArchive,
  kShowGamesList,
  kSearch,             // SearchGames with the dialog
  kShowKey,            // ShowKey of `kind` from the first entry
  kLoadSelected,
  kSaveGame,
  kReplaceGame,
  kToggleDeleted,
  kOpeningsKeyAtGame,
  kPrintSelected,
  kChooseAnalysisKind,
  kShowGameWindow,
  kBlunderCheck,
  kMateTraining,
  kCrosstable,
  kRatingList,
  kAnalyseSelected,
  kCloseRequest,       // Alt+F4
  kEscape,             // stops a search, else the game window
  kMinimiseFrame,      // Ctrl+Alt+Down
  kSwallow,            // taken, nothing done
};

// The openings key and the four further keys.
inline constexpr int32_t kOpeningsKey = 4;
inline constexpr int32_t kFurtherKeys[4] = {0x200000, 0x400000, 0x800000, 0x1000000};

struct DbAction {
  DbCommand command = DbCommand::kNone;
  int32_t kind = 0;  // the key kind of kShowKey
  bool operator==(const DbAction&) const = default;
};

// A button of the bar: its label (a message id, or the literal when the id is -1) and
// its command code.
struct DbButton {
  int message;
  const char* literal;
  int code;
};
std::span<const DbButton> DbButtons();
// The label of a button.
std::string DbButtonLabel(const DbButton& button);
// The command of a code; kNone (a beep) for a code no command has.
DbAction DbCommandOfCode(int code);

// The command of a key code with modifier bits (shell/gui_tables.h); kNone for a key
// that goes on to the list.
DbAction DbKeyAction(int keyCode);

// The list keys shared by the games list and the key list.
enum class ListKey : uint8_t {
  kNone,
  kSearch,         // Ctrl+F, Alt+M: SearchFromHere with the dialog
  kGoToGame,       // Ctrl+G
  kMovePlies,      // J
  kOverview,       // O
  kCycleLayout,    // Q
  kEditHeader,     // W
  kAttributes,     // F2
  kReloadSelected, // F4 without Alt
  kColumnsLeft,    // Alt+Left
  kColumnsRight,   // Alt+Right
  kToggleFilter,   // Tab without modifiers
  kToggleDeleted,  // Delete
};
ListKey ListKeyOf(int keyCode);

// Commands that do nothing while a long job runs, and those that need a shown
// database (message 92 without one).
bool IsGuardedWhileJob(DbCommand command);
bool NeedsDatabase(DbCommand command);

}  // namespace zh
