/*
 * Carries the analysis settings to the dialog's fields and back without adjusting numbers; Fill
 * has to run first, or WriteBack replaces the settings with the fields' defaults.
 */
#include "analysis/jobs/corr_analysis_dialog_model.h"

#include "analysis/analysis_params.h"

namespace zh {

void CorrAnalysisDialogModel::Fill(const CorrAnalParams& params) {
  byDepth = params.doPly;
  time = params.time;
  plyDepth = params.plyDepth;
  branch1 = params.branch1;
  branch2 = params.branch2;
  branch3 = params.branch3;
  nAhead = params.nAhead;
  nWindow = params.nWindow;
  extraTime = params.extraTime;
  extraPly = params.extraPly;
  // A stored side outside 0 to 2 checks no button, and WriteBack then stores kBlack.
  for (int side = 0; side < 3; ++side) sideChecked[side] = params.side == side;
}

void CorrAnalysisDialogModel::WriteBack(CorrAnalParams& params) const {
  params.doPly = byDepth;
  params.time = time;
  params.plyDepth = plyDepth;
  params.branch1 = branch1;
  params.branch2 = branch2;
  params.branch3 = branch3;
  params.nAhead = nAhead;
  params.nWindow = nWindow;
  params.extraTime = extraTime;
  params.extraPly = extraPly;
  params.side = sideChecked[kBoth] ? kBoth : sideChecked[kWhite] ? kWhite : kBlack;
}

}  // namespace zh
