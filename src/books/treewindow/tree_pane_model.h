// What the tree window does without drawing: the tables of the game's current
// position, the selection, the learned values being edited and their delayed commit,
// playing rows and the navigation keys, adding the game's moves, and the edits of the
// context menu. The window draws the tables and passes the user's input in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "books/tables/tree_table_builder.h"
#include "books/treewindow/tree_navigation.h"
#include "core/rules/position.h"
#include "core/services.h"

namespace zh {

class GameCursor;
class OpeningTree;
class TreeBook;

class TreePaneModel {
 public:
  static constexpr int kCommitDelayMs = 800;
  // A new variation in a line this long is asked for (message 594).
  static constexpr int kAskLinePlies = 10;
  static constexpr int kAskVariationMessage = 594;
  static constexpr const char* kWriteProtectedText = "Tree is write protected";

  struct Links {
    // After every navigation, the game's position changed.
    std::function<void()> positionChanged;
    // A continuation was played: its move.
    std::function<void(const GameMove&)> moveChosen;
    // Rows, values or the selection changed: draw again.
    std::function<void()> changed;
  };

  // `settings` holds the switches and the sort order; the order goes back to it when
  // the model goes.
  TreePaneModel(OpeningTree& tree, GameCursor& cursor, TreeSettings& settings);
  ~TreePaneModel();
  TreePaneModel(const TreePaneModel&) = delete;
  TreePaneModel& operator=(const TreePaneModel&) = delete;

  void SetLinks(Links links) { links_ = std::move(links); }
  // The book whose weights give the probabilities (may be null: all 0).
  void SetBook(TreeBook* book) { book_ = book; }
  // Per mille of continuation `row` under the book's options (pass 0) and with its
  // strictness the other way (pass 1).
  int Probability(int pass, int row) const { return IsContinuation(row) ? probabilities_[pass & 1][row] : 0; }
  const TreeTableBuilder& Tables() const { return builder_; }
  OpeningTree& Tree() { return tree_; }
  GameCursor& Cursor() { return cursor_; }
  // The position the tables were built for.
  const Position& TablePosition() const { return position_; }

  // Commits pending edits for the position they were made in, then builds the tables
  // of the game's current position and selects the row of the game's next move.
  void RefreshTree();
  // The row that equals the game's next move, or -1.
  int GameContinuationRow() const;
  // True when the key was used.
  bool HandleKey(int keyCode);

  TreeSelection Selection() const { return selection_; }
  void Select(int kind, int index);
  void MoveSelection(int step);

  // The learned value shown for continuation `row` (minus the stored byte) and
  // whether it waits for its commit.
  int Value(int row) const;
  bool ValueChanged(int row) const;
  // The selected continuation's value changed by `amount` or set to it; nothing
  // unless a continuation is selected.
  void ChangeValue(int amount, bool relative);
  // A value box was edited.
  void SetValue(int row, int value);
  bool HasPendingEdits() const;
  void CommitValues();
  // Forgets the edits not yet written (the tree is going).
  void DropEdits();

  void SetSortOrder(int order);
  int SortOrder() const { return builder_.sortOrder; }

  // Playing rows; ignored while busy and beyond the table.
  void PlayContinuation(int row);
  void PlayTransposition(int row);
  void StepBack();
  void GoHome();
  void GoEnd();

  // The game's last move into the tree (the game manager calls it after a move); a
  // read-only tree is left alone.
  int AddGameMove();

  // The context menu's edits on continuation `row`.
  bool Writable();
  void ToggleMark(int row, uint8_t mark);
  void SetMoveSymbol(int row, int code);
  void SetEvalSymbol(int row, int code);
  void DeleteMove(int row);
  void DeleteSubtree(int row);
  int Weed(int depth, int minimum, int decrement);
  int MakeEmpty();

 private:
  bool IsContinuation(int row) const { return row >= 0 && row < builder_.continuations.count; }
  Position After(int row) const;
  void Navigated();
  void Changed();
  void StartCommitTimer();
  void ComputeProbabilities();
  bool RefuseReadOnly();

  OpeningTree& tree_;
  GameCursor& cursor_;
  TreeSettings& settings_;
  TreeTableBuilder builder_;
  Links links_;
  Position position_;
  TreeSelection selection_;
  std::array<int, TreeMoveTable::kEntries> values_{};
  std::array<bool, TreeMoveTable::kEntries> edited_{};
  std::unique_ptr<Timer> commitTimer_;
  TreeBook* book_ = nullptr;
  std::array<std::array<int16_t, TreeMoveTable::kEntries>, 2> probabilities_{};
  bool busy_ = false;        // a row is being played
  bool refreshing_ = false;
  bool variationsConfirmed_ = false;
};

}  // namespace zh
