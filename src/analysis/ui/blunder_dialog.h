// The blunder check dialog: the sides, time or depth per move, the threshold, how the
// engine's line is written, which lines are checked, and (database window) whether
// the stored games are replaced. The check boxes follow the model's rules as the user
// clicks them.
#pragma once

#include "shell/help_ids.h"
#include "analysis/ui/job_dialog.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;

namespace zh {

class BlunderCheckParams;
class BlunderDialogModel;

class ModalBLUNDER final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 219;
  static constexpr int kHelpId = help::kBlunderCheck;
  // Check boxes by id.
  enum Check { kWriteFullVar = 1, kEraseAnnos, kMainline, kVariations, kTraining };

  ModalBLUNDER(QWidget* parent, BlunderDialogModel& model);
  void ToModel();

 private:
  // The three tied boxes shown as the model holds them.
  void ShowTiedBoxes();

  BlunderDialogModel& model_;
  QButtonGroup* side_;
  TimeOrDepth timeOrDepth_;
  QSpinBox* thresh_;
  QButtonGroup* text_;
  QCheckBox* fullLine_;
  QCheckBox* erase_;
  QCheckBox* mainline_;
  QCheckBox* variations_;
  QCheckBox* training_;
  QButtonGroup* replace_;
};

// Shows the dialog filled from `params`; on OK the controls go back into them.
bool RunBlunderCheckDialog(QWidget* parent, BlunderCheckParams& params, bool fromDatabase);

}  // namespace zh
