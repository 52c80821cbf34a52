// The tree pane's two dialogs: weeding (depth, minimum games, decrement per ply) and
// the pane's options (the four switches, with the tree's number of positions).
#pragma once

#include <array>
#include <string>

#include "shell/help_ids.h"
#include "widgets/resource_dialog.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace zh {

class ModalWEED_TREE final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 3600, kHelpId = help::kTreeOptions;
  static constexpr int kDepth = 1, kMinimum = 2, kDecrement = 3;
  static constexpr std::array<int, 3> kPresets{10, 10, 1};

  explicit ModalWEED_TREE(QWidget* parent);
  void SetNumbers(int depth, int minimum, int decrement);
  void GetNumbers(int& depth, int& minimum, int& decrement) const;

 private:
  std::array<QSpinBox*, 3> fields_{};
};

class ModalTREE_OPT final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 268, kHelpId = help::kTreeOptions;
  // Check boxes 1 to 4: transpositions, retro moves, ratings, bottom pane.
  static constexpr int kTranspositions = 1, kRetroMoves = 2, kElos = 3, kBottomWin = 4;

  // `title` is the tree's name; `positions` its number of positions.
  ModalTREE_OPT(QWidget* parent, const std::string& title, uint32_t positions);
  QCheckBox& Box(int id) const { return *boxes_[static_cast<size_t>(id - 1)]; }
  QLabel& Count() const { return *count_; }

 private:
  std::array<QCheckBox*, 4> boxes_{};
  QLabel* count_;
};

}  // namespace zh
