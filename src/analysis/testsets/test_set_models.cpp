/*
 * Prepares what the two test-set dialogs show and interprets what comes back from them.
 * TestSetDialogModel starts from the stored settings, lets its public fields be edited, and
 * changes the settings only in Confirm. TestResultsModel copies all it needs while it is built, so
 * the columns it was given may be gone afterwards.
 */
#include "analysis/testsets/test_set_models.h"

#include <algorithm>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

// `testPos` is the last position finished: 7 of 20 proposes 8, while 20 of 20 starts again at 1.
TestSetDialogModel::TestSetDialogModel(const AppParams& params, const std::string& databaseFile, int32_t games,
                                       const std::string& engineName, int32_t hashKb)
    : testTime(params.testTime),
      extraPly(params.testExtraPly),
      resultName(ProposedName(engineName, hashKb, params.machine)),
      firstPosition(params.testPos < games ? params.testPos + 1 : 1),
      lastPosition(std::max(games, 1)) {
  title = GetMessageTextPlain(msg::M_TESTSET_COMMAND);
  if (!databaseFile.empty()) title += ": " + databaseFile;
}

std::string TestSetDialogModel::ProposedName(const std::string& engineName, int32_t hashKb,
                                             const std::string& machine) {
  // Whole megabytes, rounded down: 65536 KB gives "64MB".
  std::string name = StorableResultName(engineName) + "-" + std::to_string(hashKb / 1024) + "MB";
  if (!machine.empty()) name += "/" + machine;
  return name;
}

std::string TestSetDialogModel::Confirm(AppParams& params) const {
  params.testTime = testTime;
  params.testExtraPly = extraPly;
  // The name may have been edited since it was proposed, so its quotes are replaced again.
  return StorableResultName(resultName);
}

TestResultsModel::TestResultsModel(const ResultColumns& columns) {
  const std::vector<ResultColumn>& list = columns.Columns();
  for (size_t i = 0; i < list.size(); ++i) {
    const ResultColumn& c = list[i];
    lines_.push_back(c.name);
    lines_.push_back("--" + FormatTestSummary(c.entries, c.solvedEntries, c.totalTime, c.solvedTime));
    // Pushed twice because each column takes two lines; `columnOfLine_` must stay parallel to
    // `lines_`.
    columnOfLine_.push_back(static_cast<int>(i));
    columnOfLine_.push_back(static_cast<int>(i));
  }
  if (columns.Overflowed()) {
    lines_.push_back(GetMessageText(msg::M_TESTSET_MORE_RESULTS));
    // The closing line belongs to no column, and NameToDelete refuses the -1.
    columnOfLine_.push_back(-1);
  }
  names_.reserve(list.size());
  for (const ResultColumn& c : list) names_.push_back(c.name);
}

std::optional<std::string> TestResultsModel::NameToDelete(int line) const {
  if (line < 0 || line >= static_cast<int>(columnOfLine_.size())) return std::nullopt;
  const int column = columnOfLine_[static_cast<size_t>(line)];
  if (column < 0) return std::nullopt;
  return names_[static_cast<size_t>(column)];
}

}  // namespace zh
