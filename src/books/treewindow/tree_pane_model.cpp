/*
 * Keeps the rows, selection and learned values of one position in step with the game cursor and
 * the opening tree. RefreshTree takes the position from the cursor, lets the builder fill both
 * tables and copies the learned values into an editable array. Edits wait there until a timer, a
 * navigation, a deletion or a refresh commits them. Since a commit finds its target from the
 * stored position and the row's move, it has to run before either is replaced. Navigation moves
 * the cursor first and then ends in Navigated, which refreshes and tells the window.
 */
#include "books/treewindow/tree_pane_model.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/tree/tree_maintenance.h"
#include "books/treewindow/tree_menu_items.h"
#include "core/rules/movelist.h"
#include "core/toolbox/paged_file.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"

namespace zh {

namespace {

constexpr const char* kSubtreeQuestion =
    "This is a slow and tricky function,\nbecause it might delete other\nparts of the tree by "
    "transposition effects!\nContinue?";
constexpr int kEmptyTreeMessage = 556;

// The promotion piece counts only when either move is a promotion; otherwise that field is
// ignored, so a leftover value there can't make equal moves differ.
bool SameMove(const GameMove& a, const GameMove& b) {
  if (a.from != b.from || a.to != b.to) return false;
  const bool promoting = (a.kind & kPromotion) || (b.kind & kPromotion);
  return !promoting || a.promotion == b.promotion;
}

// Holds a flag set for as long as it lives.
class BusyScope {
 public:
  // Not nestable: the end of an inner scope would clear the flag while the outer one still runs.
  // StepBack therefore hands over to PlayTransposition without holding one.
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

// The shown value of a stored learned-value byte.
int Shown(const ZelkoItem& z) { return -static_cast<int8_t>(z.value); }

}  // namespace

TreePaneModel::TreePaneModel(OpeningTree& tree, GameCursor& cursor, TreeSettings& settings)
    : tree_(tree), cursor_(cursor), settings_(settings), builder_(tree, settings) {
  builder_.sortOrder = std::clamp<int>(settings.sort, kSortGames, kSortMoveValue);
}

// Pending values are written to the tree here, so the tree must still be alive unless DropEdits
// ran first.
TreePaneModel::~TreePaneModel() {
  settings_.sort = static_cast<int16_t>(builder_.sortOrder);
  CommitValues();
}

// ---- the tables

void TreePaneModel::RefreshTree() {
  // CommitValues below can reach the changed link, and a handler that refreshes in turn would
  // start over in a half-built state. The flag makes such a nested call return at once.
  if (refreshing_) return;
  refreshing_ = true;
  // Must come before position_ and the tables change, because After builds the target positions
  // from both.
  CommitValues();
  position_ = Position::FromCursor(cursor_);
  builder_.LookUpPosition(cursor_);
  // Covers the whole array, not just the filled rows, so no value or edit mark of the last
  // position stays behind.
  for (int i = 0; i < TreeMoveTable::kEntries; ++i) {
    values_[i] = Shown(builder_.continuations.zelko[i]);
    edited_[i] = false;
  }
  ComputeProbabilities();
  const int game = GameContinuationRow();
  const TreeMoveTable& rows = builder_.continuations;
  if (game >= 0)
    selection_ = {kTreeContinuation, game};
  else if (rows.count > 0)
    selection_ = {kTreeContinuation, 0};
  else if (builder_.retroMoves.count > 0)
    selection_ = {kTreeRetro, 0};
  else
    selection_ = {};
  refreshing_ = false;
  Changed();
}

int TreePaneModel::GameContinuationRow() const {
  if (cursor_.Ply() >= cursor_.LineEnd()) return -1;
  const GameMove* next = cursor_.GetMove(cursor_.Ply());
  if (!next || next->IsEmpty()) return -1;
  for (int i = 0; i < builder_.continuations.count; ++i)
    if (SameMove(builder_.continuations.moves[i], *next)) return i;
  return -1;
}

Position TreePaneModel::After(int row) const {
  Position after = position_;
  after.DoGameMove(builder_.continuations.moves[row]);
  return after;
}

void TreePaneModel::ComputeProbabilities() {
  for (auto& pass : probabilities_) pass.fill(0);
  if (!book_) return;
  // Pass 1 runs with the strict switch flipped in the book itself, so the saved value must be put
  // back after the loop, or the book would stay reversed for its other users.
  const bool strict = book_->strict;
  for (int pass = 0; pass < 2; ++pass) {
    book_->strict = pass == 0 ? strict : !strict;
    MoveList listed;
    const int n = book_->FindMoves(cursor_.Ply(), position_, listed);
    for (int row = 0; row < builder_.continuations.count; ++row) {
      const GameMove& m = builder_.continuations.moves[row];
      for (int i = 0; i < n; ++i)
        if (listed.At(i).from == m.from && listed.At(i).to == m.to)
          probabilities_[pass][row] = book_->Weight(i);
    }
  }
  book_->strict = strict;
}

void TreePaneModel::Changed() {
  if (links_.changed) links_.changed();
}

void TreePaneModel::Navigated() {
  RefreshTree();
  if (links_.positionChanged) links_.positionChanged();
}

void TreePaneModel::SetSortOrder(int order) {
  CommitValues();
  builder_.sortOrder = std::clamp(order, static_cast<int>(kSortGames), static_cast<int>(kSortMoveValue));
  RefreshTree();
}

// ---- selection and keys

void TreePaneModel::Select(int kind, int index) {
  selection_ = {kind, index};
  Changed();
}

void TreePaneModel::MoveSelection(int step) {
  selection_ = MoveTreeSelection(selection_, step, builder_.continuations.count, builder_.retroMoves.count);
  Changed();
}

bool TreePaneModel::HandleKey(int keyCode) {
  const TreeKeyCommand command = TreeKeyFor(keyCode);
  switch (command.action) {
    case TreeKeyAction::kNone:
      return false;
    case TreeKeyAction::kNext:
      MoveSelection(1);
      break;
    case TreeKeyAction::kPrevious:
      MoveSelection(-1);
      break;
    case TreeKeyAction::kAddValue:
      ChangeValue(command.amount, true);
      break;
    case TreeKeyAction::kSetValue:
      ChangeValue(command.amount, false);
      break;
    case TreeKeyAction::kBack:
      StepBack();
      break;
    case TreeKeyAction::kPlay:
      if (selection_.kind == kTreeContinuation)
        PlayContinuation(selection_.index);
      else if (selection_.kind == kTreeRetro)
        PlayTransposition(selection_.index);
      else
        MoveSelection(1);
      break;
    case TreeKeyAction::kHome:
      GoHome();
      break;
    case TreeKeyAction::kEnd:
      GoEnd();
      break;
  }
  return true;
}

// ---- learned values

int TreePaneModel::Value(int row) const { return IsContinuation(row) ? values_[row] : 0; }

bool TreePaneModel::ValueChanged(int row) const { return IsContinuation(row) && edited_[row]; }

bool TreePaneModel::HasPendingEdits() const {
  return std::any_of(edited_.begin(), edited_.end(), [](bool e) { return e; });
}

bool TreePaneModel::Writable() { return tree_.Status() == 0 && tree_.GetAccess() == PagedFile::kReadWrite; }

bool TreePaneModel::RefuseReadOnly() {
  if (Writable()) return false;
  ErrorBox(kWriteProtectedText);
  return true;
}

void TreePaneModel::ChangeValue(int amount, bool relative) {
  if (selection_.kind != kTreeContinuation || !IsContinuation(selection_.index)) return;
  if (RefuseReadOnly()) return;
  const int row = selection_.index;
  // Relative steps start from the shown value, pending edits included: 123 plus 5 makes 128, which
  // SetValue clamps to 125.
  SetValue(row, relative ? values_[row] + amount : amount);
}

void TreePaneModel::SetValue(int row, int value) {
  if (!IsContinuation(row) || !Writable()) return;
  values_[row] = ClampTreeValue(value);
  edited_[row] = true;
  StartCommitTimer();
  Changed();
}

void TreePaneModel::StartCommitTimer() {
  if (!commitTimer_) commitTimer_ = Timers().MakeTimer([this] { CommitValues(); });
  commitTimer_->Start(kCommitDelayMs);
}

void TreePaneModel::DropEdits() {
  if (commitTimer_) commitTimer_->Stop();
  edited_.fill(false);
}

void TreePaneModel::CommitValues() {
  if (commitTimer_) commitTimer_->Stop();
  if (!HasPendingEdits()) return;
  TreeMoveTable& rows = builder_.continuations;
  for (int i = 0; i < rows.count; ++i) {
    if (!edited_[i]) continue;
    edited_[i] = false;
    ZelkoItem z = rows.zelko[i];
    // Undoes the sign change of Shown: a shown 5 is stored as -5, the byte 0xFB. The clamp to 125
    // either way keeps the negated value within int8_t.
    z.value = static_cast<uint8_t>(static_cast<int8_t>(-values_[i]));
    z.flags = static_cast<uint8_t>(z.flags & ~kTreeLearnedFlag);
    const uint8_t bytes[2] = {z.flags, z.value};
    if (tree_.SetZelko(After(i), bytes) == 0) rows.zelko[i] = z;
  }
  edited_.fill(false);
  Changed();
}

// ---- playing rows

void TreePaneModel::PlayContinuation(int row) {
  if (busy_ || !IsContinuation(row)) return;
  CommitValues();
  const BusyScope busy(busy_);
  // A copy, since the moveChosen handler or Navigated may rebuild the table while the move is
  // still in use.
  const GameMove move = builder_.continuations.moves[row];
  if (row == GameContinuationRow()) {
    cursor_.Forward();
  } else {
    const bool continues = cursor_.Ply() < cursor_.LineEnd();
    // Asked only when the line goes on and has at least 10 plies, and once agreed not again for
    // this model: at ply 4 a line of 12 asks, one of 8 doesn't.
    if (continues && !variationsConfirmed_ && cursor_.LineEnd() >= kAskLinePlies) {
      if (!AskOkCancel(GetMessageText(kAskVariationMessage))) return;
      variationsConfirmed_ = true;
    }
    if (cursor_.AddGameMove(move, 1) != 0) return;
  }
  if (links_.moveChosen) links_.moveChosen(move);
  Navigated();
}

void TreePaneModel::PlayTransposition(int row) {
  if (busy_ || row < 0 || row >= builder_.retroMoves.count) return;
  CommitValues();
  const BusyScope busy(busy_);
  const GameMove move = builder_.retroMoves.moves[row];
  const GameMove* last = cursor_.Ply() > 0 ? cursor_.LastMove() : nullptr;
  // If the game arrived by this very move, stepping back is enough and the game stays whole;
  // otherwise it is rebuilt from the position before the move.
  if (last && SameMove(*last, move)) {
    cursor_.Back(false);
  } else if (TQGame* game = cursor_.Game()) {
    // The game's moves go: the user says so first, as for a new variation.
    if (game->body.mainLine.Count() > 0 && !AskOkCancel(GetMessageText(msg::M_TREE_REPLACE_GAME))) return;
    Position before = Position::FromCursor(cursor_);
    before.UndoGameMove(move);
    // The predecessor's move number: the same move for a white predecessor.
    const int number = cursor_.GetStartRecord().MoveNumberAt(cursor_.Ply()) - (before.IsBlackToMove() ? 1 : 0);
    game->body.ClearMoves();
    game->body.SetSetUpStart(before, std::max(1, number));
    cursor_.ToStartPosition();
  }
  Navigated();
}

void TreePaneModel::StepBack() {
  if (busy_) return;
  if (selection_.kind == kTreeRetro) return PlayTransposition(selection_.index);
  if (cursor_.Ply() > 0) {
    CommitValues();
    const BusyScope busy(busy_);
    cursor_.Back(false);
    return Navigated();
  }
  // At the start of the game there is no move to take back, so the first retro row is played
  // instead.
  if (builder_.retroMoves.count > 0) PlayTransposition(0);
}

void TreePaneModel::GoHome() {
  if (busy_) return;
  CommitValues();
  const BusyScope busy(busy_);
  cursor_.GoToPly(0);
  Navigated();
}

void TreePaneModel::GoEnd() {
  if (busy_) return;
  CommitValues();
  const BusyScope busy(busy_);
  // Runs to the end of the line, then walks back to the last position the tree holds, or to ply 0.
  // In a 30-ply line last found at ply 12 it stops at 12.
  while (cursor_.Ply() < cursor_.LineEnd())
    if (!cursor_.Advance()) break;
  while (cursor_.Ply() > 0 && !tree_.FindPosition(Position::FromCursor(cursor_))) cursor_.Back(false);
  Navigated();
}

int TreePaneModel::AddGameMove() {
  if (!Writable()) return 0;
  return builder_.AddGameMove(cursor_);
}

// ---- the menu's edits

void TreePaneModel::ToggleMark(int row, uint8_t mark) {
  if (!IsContinuation(row) || RefuseReadOnly()) return;
  // Changing the table row as well matters for pending edits: CommitValues starts from the row's
  // flags and would otherwise write the old mark back.
  ZelkoItem& z = builder_.continuations.zelko[row];
  const uint8_t bytes[2] = {ToggleTreeMark(z.flags, mark), z.value};
  if (tree_.SetZelko(After(row), bytes) == 0) z.flags = bytes[0];
  Changed();
}

void TreePaneModel::SetMoveSymbol(int row, int code) {
  if (!IsContinuation(row) || RefuseReadOnly()) return;
  TreeMoveTable& rows = builder_.continuations;
  // Only a move of the position's stored list carries a symbol: in its entry's value bits.
  if (!builder_.found || !builder_.list.Contains(rows.moves[row])) return;
  // Stored with the move in the present position, whereas SetEvalSymbol writes to the position
  // after it, so that symbol belongs to the position however it is reached.
  if (tree_.SetMoveValue(position_, rows.moves[row], static_cast<uint8_t>(code)) == 0)
    rows.seconds[row] = static_cast<uint8_t>(code);
  Changed();
}

void TreePaneModel::SetEvalSymbol(int row, int code) {
  if (!IsContinuation(row) || RefuseReadOnly()) return;
  if (tree_.SetEval(After(row), static_cast<uint8_t>(code)) == 0)
    builder_.continuations.evals[row].flags = static_cast<uint8_t>(code);
  Changed();
}

void TreePaneModel::DeleteMove(int row) {
  if (!IsContinuation(row) || RefuseReadOnly()) return;
  // Pending edits go out first, as the refresh below would otherwise write them after the
  // deletion, perhaps for a position just removed.
  CommitValues();
  {
    WaitCursor wait;
    TreeMaintenance maintenance(&tree_);
    maintenance.DeleteMove(After(row));
  }
  RefreshTree();
}

void TreePaneModel::DeleteSubtree(int row) {
  if (!IsContinuation(row) || RefuseReadOnly()) return;
  if (!AskYesNo(kSubtreeQuestion)) return;
  CommitValues();
  {
    WaitCursor wait;
    TreeMaintenance maintenance(&tree_);
    maintenance.DeleteSubtree(After(row));
  }
  RefreshTree();
}

int TreePaneModel::Weed(int depth, int minimum, int decrement) {
  if (RefuseReadOnly()) return 1;
  CommitValues();
  int result = 0;
  {
    WaitCursor wait;
    TreeMaintenance maintenance(&tree_);
    result = maintenance.Weed(depth, minimum, decrement);
  }
  RefreshTree();
  return result;
}

// Gives 1 for a read-only tree, -1 when the user declines, otherwise the tree's own result.
int TreePaneModel::MakeEmpty() {
  if (RefuseReadOnly()) return 1;
  if (!AskOkCancel(GetMessageText(kEmptyTreeMessage))) return -1;
  // Leaves nothing pending that the refresh could write into the emptied tree.
  CommitValues();
  const int result = tree_.MakeEmpty();
  RefreshTree();
  return result;
}

}  // namespace zh
