// The two dialogs that fill the open tree from database games: the import dialog
// (game range, variations, length by plies or by opening code) and the learning
// dialog (game range, which games to learn from, the player's name, marks). Both
// show a model and write it back on OK.
#pragma once

#include <array>

#include "shell/help_ids.h"
#include "widgets/resource_dialog.h"
#include "books/commands/tree_dialog_models.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace zh {

// Both dialogs begin with the range of games: fixed texts 1 and 2 and two number
// fields.
class TreeRangeDialog : public ResourceDialog {
  Q_OBJECT

 public:
  using ResourceDialog::ResourceDialog;

 protected:
  void AddRange(QVBoxLayout& column, int firstId, int lastId, int32_t from, int32_t to, int32_t count);

  QSpinBox* first_ = nullptr;
  QSpinBox* last_ = nullptr;
};

class ModalTREEIMPORT final : public TreeRangeDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 266, kHelpId = help::kTreeImport;

  ModalTREEIMPORT(QWidget* parent, const TreeImportModel& model);
  ~ModalTREEIMPORT() override;
  TreeImportModel Result() const;

 private:
  TreeImportModel model_;
  QSpinBox* length_;
  QCheckBox* variations_;
  QRadioButton* byPlies_;
  QRadioButton* byEco_;
};

class ModalIMPLEARN final : public TreeRangeDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 269, kHelpId = 2185;

  ModalIMPLEARN(QWidget* parent, const TreeLearnModel& model);
  ~ModalIMPLEARN() override;
  TreeLearnModel Result() const;
  // Check boxes 2 to 6 are the learning switches.
  QCheckBox& Switch(int which) const { return *switches_[static_cast<size_t>(which)]; }

 private:
  void Show();

  TreeLearnModel model_;
  std::array<QCheckBox*, kLearnSwitches> switches_{};
  QLineEdit* name_;
  QCheckBox* marks_;
};

// Run the dialogs; true after OK with the model written back.
bool RunTreeImportDialog(QWidget* parent, TreeImportModel& model);
bool RunTreeLearnDialog(QWidget* parent, TreeLearnModel& model);

}  // namespace zh
