// The results that engines scored on a test position, kept as text in the test game
// itself: one entry per result name, read and written here, and the columns that sum
// them up over a whole test database for the results list and the clipboard table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

struct TestResult {
  std::string name;
  int32_t time = 0;   // seconds to the find; for an unsolved entry the time per position
  int16_t depth = 0;  // search depth at the find
  uint8_t notSolved = 0;
  uint32_t reserved = 0;

  bool operator==(const TestResult&) const = default;
};

// Entries kept per position.
inline constexpr size_t kMaxTestResults = 100;

// The entries of a results text; false (and `entries` holds what was read before)
// when the text does not read to its end.
bool ReadResults(std::string_view text, std::vector<TestResult>& entries);
// The text of the entries; "BEST" marks the fastest entry among those of at most
// `testTime` seconds when it is solved and there are two entries or more.
std::string WriteResults(const std::vector<TestResult>& entries, int32_t testTime);
// Puts `result` into the text under its name (a new name is appended while there are
// fewer than 100 entries); an unsolved result stores `testTime`. Answers whether some
// entry of the new text is solved; nothing when the old text does not read (the text
// is left as it was).
std::optional<bool> UpdateResults(std::string& text, const TestResult& result, int32_t testTime);
// Removes the first entry named `name` (the text written again with `testTime`);
// answers whether some remaining entry is solved, nothing when the text does not read
// (the text is left as it was).
std::optional<bool> RemoveResult(std::string& text, std::string_view name, int32_t testTime);
// A name as it can be stored: every "'" becomes "`".
std::string StorableResultName(std::string_view name);

// One result name summed over a database.
struct ResultColumn {
  std::string name;
  int32_t totalTime = 0;
  int32_t solvedTime = 0;
  int32_t entries = 0;
  int32_t solvedEntries = 0;
  std::vector<std::pair<int32_t, int32_t>> times;  // position number, time

  // The time at a position; -2 when this name has no result there.
  int32_t TimeAt(int32_t position) const;
};

class ResultColumns {
 public:
  static constexpr size_t kMaxColumns = 50;

  // Adds the entries of the position numbered `position`; an entry of a new name
  // makes a new column while fewer than 50 exist, else it is left out.
  void Add(int32_t position, const std::vector<TestResult>& entries);
  const std::vector<ResultColumn>& Columns() const { return columns_; }
  // Results of further names were left out.
  bool Overflowed() const { return overflowed_; }

 private:
  std::vector<ResultColumn> columns_;
  bool overflowed_ = false;
};

// The summary of a run or a column: the solved text ": " s " " message 532 " " n " = "
// percent "%.", then the average times when something was solved; empty for n = 0.
std::string FormatTestSummary(int32_t positions, int32_t solved, int32_t totalTime, int32_t solvedTime);

// A row label of the results table: white " - " black, else the tournament, else
// "Pos " and the position number.
struct PositionLabel {
  int32_t position = 0;
  std::string white, black, tournament;
};
// The tab-separated table of the columns, rows ended by "\r\n", cells by a tab.
std::string ResultsTable(const ResultColumns& columns, const std::vector<PositionLabel>& positions);

}  // namespace zh
