// The correspondence analysis dialog: time or depth per search, the candidates per
// level, the levels ahead, the window around the best line, the extras at the root
// and the side whose levels branch.
#pragma once

#include <array>

#include "analysis/ui/job_dialog.h"

class QButtonGroup;
class QSpinBox;

namespace zh {

class CorrAnalParams;
struct CorrAnalysisDialogModel;

class ModalCORRANAL final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 484;
  static constexpr int kHelpId = 2165;
  // Number fields 3 to 9, after "Time" (1) and "PlyDepth" (2).
  enum Field { kBranch1 = 3, kBranch2, kBranch3, kAhead, kWindow, kExtraTime, kExtraPly };

  ModalCORRANAL(QWidget* parent, const CorrAnalysisDialogModel& model);
  void ToModel(CorrAnalysisDialogModel& model) const;

 private:
  TimeOrDepth timeOrDepth_;
  std::array<QSpinBox*, 7> fields_{};
  QButtonGroup* side_;
};

// Shows the dialog filled from `params`; on OK every field goes back into them.
bool RunCorrAnalysisDialog(QWidget* parent, CorrAnalParams& params);

}  // namespace zh
