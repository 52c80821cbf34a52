/*
 * Translates the button and key codes of the database window into commands and sorts commands by
 * what they require. Buttons go through DbCommandOfCode and keys through DbKeyAction; both give a
 * DbAction, so a button and a shortcut for the same command end in the same value. ListKeyOf reads
 * keys for the games list into an enum of its own. No function here keeps state or carries a
 * command out.
 */
#include "dbwindow/db_commands.h"

#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

using C = DbCommand;

// Each entry holds a message number, a literal label and a code that DbCommandOfCode knows. A
// message of -1 makes DbButtonLabel use the literal. A new button needs a case there too, or its
// code gives the empty action.
constexpr DbButton kButtons[] = {
    {msg::M_DB_BUTTON_OPEN, "", 19},      {-1, "Pick", 20},
    {msg::M_DB_BUTTON_NEW, "", 21},       {msg::M_DB_BUTTON_KEY_KIND, "", 34},
    {msg::M_DB_BUTTON_COPY, "", 37},      {msg::M_DB_BUTTON_REORGANISE, "", 35},
    {msg::M_DB_BUTTON_ARCHIVE, "", 36},   {msg::M_DB_BUTTON_LIST, "", 29},
    {msg::M_DB_SEARCH, "", 22},           {msg::M_DB_BUTTON_KEY, "", 30},
    {msg::M_DB_BUTTON_LOAD, "", 23},      {msg::M_DB_BUTTON_SAVE, "", 24},
    {msg::M_DB_BUTTON_REPLACE, "", 25},   {msg::M_DB_BUTTON_DELETE, "", 26},
    {msg::M_DB_BUTTON_CLASSIFY, "", 33},  {msg::M_DB_BUTTON_PRINT, "", 27},
    {msg::M_DB_BUTTON_ANALYSE, "", 28},   {msg::M_BOARD_WORD, "", 17},
};

}  // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const DbButton> DbButtons() { return kButtons; }

std::string DbButtonLabel(const DbButton& button) {
  return button.message < 0 ? std::string(button.literal) : GetMessageText(button.message);
}

DbAction DbCommandOfCode(int code) {
  switch (code) {
    case 19: return {C::kOpenDatabase};
    case 20: return {C::kPickList};
    case 21: return {C::kNewDatabase};
    case 34: return {C::kChooseOpeningsKey};
    case 37: return {C::kCopySelected};
    case 35: return {C::kReorganise};
    case 36: return {C::kArchive};
    case 29: return {C::kShowGamesList};
    case 22: return {C::kSearch};
    case 30: return {C::kShowKey, kOpeningsKey};
    // No entry of kButtons has this code. It gives the same action as Alt+2 in DbKeyAction.
    case 32: return {C::kShowKey, kFurtherKeys[0]};
    case 23: return {C::kLoadSelected};
    case 24: return {C::kSaveGame};
    case 25: return {C::kReplaceGame};
    case 26: return {C::kToggleDeleted};
    case 33: return {C::kOpeningsKeyAtGame};
    case 27: return {C::kPrintSelected};
    case 28: return {C::kChooseAnalysisKind};
    case 17: return {C::kShowGameWindow};
    default: return {};
  }
}

// The first matching test wins, so the order counts: Ctrl+Alt+O opens a database because the Ctrl
// test stands before the Alt test. Modifiers that a test does not name are ignored, so
// Ctrl+Shift+L also shows the games list.
DbAction DbKeyAction(int code) {
  const int mods = code & key::kModifiers;
  const int k = code & key::kCodeMask;
  const bool ctrl = (mods & key::kCtrl) != 0, alt = (mods & key::kAlt) != 0, shift = (mods & key::kShift) != 0;
  // Alt+2 to Alt+5 select kFurtherKeys 0 to 3. With Ctrl held as well, the digits do not match
  // here.
  for (int i = 0; i < 4; ++i)
    if (k == key::Digit(2 + i) && alt && !ctrl) return {C::kShowKey, kFurtherKeys[i]};
  // B without both Ctrl and Shift gives kSwallow, which is distinct from the empty action returned
  // for an unknown key. V and Z have the same kind of fallback.
  if (k == key::Letter('B')) return ctrl && shift ? DbAction{C::kBlunderCheck} : DbAction{C::kSwallow};
  if (k == key::Letter('C') && ctrl) return {C::kOpeningsKeyAtGame};
  if (k == key::Letter('K') && ctrl) return {C::kShowKey, kOpeningsKey};
  if (k == key::Letter('L') && ctrl) return {C::kShowGamesList};
  if (k == key::Letter('M') && alt && !ctrl) return {C::kSearch};
  if (k == key::Letter('O') && ctrl) return {C::kOpenDatabase};
  if (k == key::Letter('O') && alt) return {C::kChooseOpeningsKey};
  if (k == key::Letter('P') && ctrl) return {C::kPickList};
  if (k == key::Letter('R') && ctrl) return {C::kReplaceGame};
  if (k == key::Letter('S') && ctrl) return {C::kSaveGame};
  // T shows the crosstable with any modifiers other than Shift and Alt together, and also with
  // none.
  if (k == key::Letter('T')) return shift && alt ? DbAction{C::kMateTraining} : DbAction{C::kCrosstable};
  if (k == key::Letter('V')) return ctrl && shift ? DbAction{C::kRatingList} : DbAction{C::kSwallow};
  if (k == key::Letter('X') && ctrl) return {C::kNewDatabase};
  if (k == key::Letter('Y') && ctrl) return {C::kAnalyseSelected};
  if (k == key::Letter('Z')) return ctrl ? DbAction{C::kArchive} : DbAction{C::kSwallow};
  if (k == key::Function(4) && alt) return {C::kCloseRequest};
  // Requires that no modifier is held, unlike F6 and F12 below, which work with any.
  if (k == key::Function(5) && mods == 0) return {C::kCopySelected};
  if (k == key::Function(6) || k == key::Function(12)) return {C::kShowGameWindow};
  if (k == key::kEscape && mods == 0) return {C::kEscape};
  if (k == key::kDown && ctrl && alt) return {C::kMinimiseFrame};
  return {};
}

ListKey ListKeyOf(int code) {
  const int mods = code & key::kModifiers;
  const int k = code & key::kCodeMask;
  const bool ctrl = (mods & key::kCtrl) != 0, alt = (mods & key::kAlt) != 0;
  // Alt+M counts here even when Ctrl is down, whereas DbKeyAction refuses that combination.
  if ((k == key::Letter('F') && ctrl) || (k == key::Letter('M') && alt)) return ListKey::kSearch;
  if (k == key::Letter('G') && ctrl) return ListKey::kGoToGame;
  // Must stand before the four plain letters, whose tests do not look at modifiers. Without it
  // Ctrl+O, which opens a database in DbKeyAction, would mean the overview here.
  if (mods != 0 && (k == key::Letter('J') || k == key::Letter('O') || k == key::Letter('Q') || k == key::Letter('W')))
    return ListKey::kNone;
  if (k == key::Letter('J')) return ListKey::kMovePlies;
  if (k == key::Letter('O')) return ListKey::kOverview;
  if (k == key::Letter('Q')) return ListKey::kCycleLayout;
  if (k == key::Letter('W')) return ListKey::kEditHeader;
  if (k == key::Function(2)) return ListKey::kAttributes;
  // Alt+F4 is left out because DbKeyAction makes it the close request.
  if (k == key::Function(4) && !alt) return ListKey::kReloadSelected;
  if (k == key::kLeft && alt) return ListKey::kColumnsLeft;
  if (k == key::kRight && alt) return ListKey::kColumnsRight;
  if (k == key::kTab && mods == 0) return ListKey::kToggleFilter;
  if (k == key::kDelete) return ListKey::kToggleDeleted;
  return ListKey::kNone;
}

// A command not listed gives false, so a new one that must be guarded has to be added by hand.
bool IsGuardedWhileJob(DbCommand c) {
  switch (c) {
    case C::kOpenDatabase: case C::kNewDatabase: case C::kReplaceGame: case C::kOpeningsKeyAtGame:
    case C::kChooseOpeningsKey: case C::kSearch: case C::kShowKey: case C::kShowGamesList:
    case C::kReorganise: case C::kArchive: case C::kCopySelected: case C::kAnalyseSelected:
    case C::kBlunderCheck: case C::kMateTraining: case C::kChooseAnalysisKind:
      return true;
    default:
      return false;
  }
}

// Separate from the guarded list: saving and printing need a database but are not guarded, while
// copying and mate training are guarded but not listed here.
bool NeedsDatabase(DbCommand c) {
  switch (c) {
    case C::kSaveGame: case C::kReplaceGame: case C::kOpeningsKeyAtGame: case C::kSearch:
    case C::kShowKey: case C::kShowGamesList: case C::kReorganise: case C::kArchive:
    case C::kAnalyseSelected: case C::kBlunderCheck: case C::kPrintSelected: case C::kChooseAnalysisKind:
      return true;
    default:
      return false;
  }
}

}  // namespace zh
