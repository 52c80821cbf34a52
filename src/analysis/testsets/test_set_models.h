// The rules of the two test-set dialogs, free of any window: what the run dialog
// proposes and stores, and what the results list shows and which name a selected
// line deletes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/testsets/test_results.h"

namespace zh {

class AppParams;

class TestSetDialogModel {
 public:
  // `databaseFile` is the test database's file name, `games` its number of items;
  // `engineName` and `hashKb` describe the playing engine.
  TestSetDialogModel(const AppParams& params, const std::string& databaseFile, int32_t games,
                     const std::string& engineName, int32_t hashKb);

  // The proposed result name: the engine name ("'" made "`"), "-", the hash in MB,
  // "MB", then "/" and the machine name when one is set.
  static std::string ProposedName(const std::string& engineName, int32_t hashKb, const std::string& machine);

  // Stores the time per position and the extra plies into the settings; answers the
  // name under which results are stored.
  std::string Confirm(AppParams& params) const;

  std::string title;
  int32_t testTime = 0;
  int16_t extraPly = 0;
  std::string resultName;
  int32_t firstPosition = 1;
  int32_t lastPosition = 1;  // the largest first position allowed
};

class TestResultsModel {
 public:
  explicit TestResultsModel(const ResultColumns& columns);

  // Per column its name and "--" with its summary; "More results not shown" at the end
  // when names were left out.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The column a selected line stands for (a "--" line: the one above); nothing for
  // the closing line or no selection.
  std::optional<std::string> NameToDelete(int line) const;

 private:
  std::vector<std::string> lines_;
  std::vector<int> columnOfLine_;
  std::vector<std::string> names_;
};

}  // namespace zh
