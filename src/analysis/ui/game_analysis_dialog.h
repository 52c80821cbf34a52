// The full-game analysis dialog: the sides, the kinds of remarks, the reference
// database, the seconds per position, the threshold, the start move (game window) or
// the replacement of the stored games (database window).
#pragma once

#include "analysis/ui/job_dialog.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;

namespace zh {

class AnalysisDialogModel;
class AnalysisParams;

class ModalDialogANALYSIS final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 218;
  static constexpr int kHelpId = 2120;
  static constexpr int kPicture = 2;  // of the bitmap manager

  ModalDialogANALYSIS(QWidget* parent, AnalysisDialogModel& model);

  // The browse button: a database chosen enables and checks "Reference".
  void Browse();
  // The controls into the model.
  void ToModel();

 private:
  AnalysisDialogModel& model_;
  QButtonGroup* sides_;
  QCheckBox* checks_[4];
  QSpinBox* plyDepth_;
  QSpinBox* threshold_;
  QSpinBox* startMove_;
  QButtonGroup* replace_;
};

// Shows the dialog filled from `params`; on OK the controls go back into them. The
// start move is the params' field that is not stored.
bool RunAnalysisDialog(QWidget* parent, AnalysisParams& params, bool fromDatabase);

}  // namespace zh
