/*
 * Copies the analysis settings into plain fields, lets a reference database be chosen, and copies
 * the fields back. The constructor picks from the dialog's origin whether "Replace" or the start
 * move can be edited, and WriteBack uses the remembered origin again. The settings object is not
 * kept, so edits reach it only through WriteBack.
 */
#include "analysis/analysis_dialog_model.h"

#include <algorithm>
#include <filesystem>

#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

AnalysisDialogModel::AnalysisDialogModel(const AnalysisParams& params, bool fromDatabase)
    : fromDatabase_(fromDatabase) {
  verbose = params.verbose;
  graphical = params.graphical;
  training = params.training;
  reference = params.reference;
  plyDepth = params.plyDepth;
  threshold = params.threshold;
  referencePath = params.referencePath;
  if (fromDatabase) {
    replace = params.replace;
    replaceEnabled = true;
    // startMove keeps its default 999 here, and WriteBack then puts that into internalShort.
    startMoveLabelEnabled = false;
    startMoveVisible = false;
  } else {
    replace = params.replace;
    replaceEnabled = false;
    startMove = params.internalShort;
  }
  // The value becomes a button index: 16 gives 3. An unlisted value such as 3 gives -1, and
  // WriteBack then leaves params.sides as it was.
  const auto found = std::find(kSidesValues.begin(), kSidesValues.end(), params.sides);
  sidesChecked = found == kSidesValues.end() ? -1 : static_cast<int>(found - kSidesValues.begin());
  // A reference database that is not there cannot be used.
  if (!IsExistingFile(referencePath)) {
    referenceEnabled = false;
    reference = false;
  }
}

void AnalysisDialogModel::ChooseReference(const std::string& path) {
  referencePath = path;
  referenceEnabled = true;
  reference = true;
}

bool AnalysisDialogModel::BrowseReference() {
  const std::string database = GetMessageTextPlain(msg::M_DATABASE_FILES);
  FileDialogRequest request;
  request.fileName = referencePath;
  request.filters = {{database + " (*.TQH)", "*.TQH"},
                     {database + " (*.TQF)", "*.TQF"},
                     {database + " (*.TQH;*.TQF)", "*.TQH;*.TQF"}};
  request.selectedFilter = 3;  // both kinds
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return false;
  ChooseReference(answer.path);
  return true;
}

void AnalysisDialogModel::WriteBack(AnalysisParams& params) const {
  params.verbose = verbose;
  params.graphical = graphical;
  params.training = training;
  params.reference = reference;
  // Clamping in 32 bits comes before the narrowing: 40000 becomes 32767 instead of turning
  // negative.
  params.plyDepth = static_cast<int16_t>(std::clamp<int32_t>(plyDepth, 0, INT16_MAX));
  params.threshold = static_cast<int16_t>(std::clamp<int32_t>(threshold, kMinThreshold, INT16_MAX));
  params.referencePath = referencePath;
  params.internalShort = static_cast<int16_t>(std::clamp<int32_t>(startMove, 0, INT16_MAX));
  if (sidesChecked >= 0 && sidesChecked < static_cast<int>(kSidesValues.size()))
    params.sides = kSidesValues[static_cast<size_t>(sidesChecked)];
  if (fromDatabase_) params.replace = replace;
}

}  // namespace zh
