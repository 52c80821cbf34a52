/*
 * Copies the check's settings into editable fields, ties the linked check boxes together as they
 * are toggled, and copies the result back. The constructor takes stored flags unchanged; the box
 * rules act only on later edits, and WriteBack limits the numbers.
 */
#include "analysis/jobs/blunder_dialog_model.h"

#include <algorithm>

#include "analysis/analysis_params.h"

namespace zh {

BlunderDialogModel::BlunderDialogModel(const BlunderCheckParams& params, bool fromDatabase) {
  const auto found = std::find(kSideValues.begin(), kSideValues.end(), params.side);
  sideChecked = found == kSideValues.end() ? -1 : static_cast<int>(found - kSideValues.begin());
  byDepth = params.doPly;
  time = params.time;
  plyDepth = params.plyDepth;
  thresh = params.thresh;
  text = params.text;
  writeFullVar = params.writeFullVar;
  training = params.training;
  replace = params.replace;
  replaceEnabled = fromDatabase;
  eraseAnnos_ = params.eraseAnnos;
  variations_ = params.variations;
  mainline_ = params.mainline;
}

void BlunderDialogModel::SetEraseAnnos(bool on) {
  eraseAnnos_ = on;
  if (on) SetVariations(false);
}

// Sets the other flags directly, since their setters call back into this one. Switching erasing on
// thus also checks the main line.
void BlunderDialogModel::SetVariations(bool on) {
  variations_ = on;
  if (on)
    eraseAnnos_ = false;
  else
    mainline_ = true;
}

void BlunderDialogModel::SetMainline(bool on) {
  mainline_ = on;
  if (!on) SetVariations(true);
}

void BlunderDialogModel::WriteBack(BlunderCheckParams& params) const {
  // With no button chosen (-1) the stored side stays, even one the constructor could not match.
  if (sideChecked >= 0 && sideChecked < static_cast<int>(kSideValues.size()))
    params.side = kSideValues[static_cast<size_t>(sideChecked)];
  params.doPly = byDepth;
  params.time = std::max<int32_t>(time, 0);
  params.plyDepth = static_cast<int16_t>(std::clamp<int32_t>(plyDepth, 0, INT16_MAX));
  // Clamping before the narrowing cast stores 40000 as 32767 instead of a negative threshold.
  params.thresh = static_cast<int16_t>(std::clamp<int32_t>(thresh, 0, INT16_MAX));
  params.text = text;
  params.writeFullVar = writeFullVar;
  params.training = training;
  params.eraseAnnos = eraseAnnos_;
  params.variations = variations_;
  params.mainline = mainline_ || !variations_;
  if (replaceEnabled) params.replace = replace;
}

}  // namespace zh
