// The rows of a games list: all games of a database in stored order, or the games a
// search found with the ply of each match; which game a row stands for, which row and
// ply the next or previous game is, and the search that fills the list with a running
// count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zh {

// What the scan reads of the database.
class ScanSource {
 public:
  virtual ~ScanSource() = default;
  virtual int32_t TotalGames() = 0;
  // Whether the mask has any criterion set.
  virtual bool MaskActive() = 0;
  // Prepares the search; the first candidate game.
  virtual int32_t Begin() = 0;
  // The match ply of game n, or kNoMatch.
  virtual int32_t Test(int32_t n) = 0;
  virtual void End() = 0;
};

// What the scan shows on the list and asks of the program.
class ScanView {
 public:
  virtual ~ScanView() = default;
  // The main window repainted and pending events run before the scan.
  virtual void Prepare() {}
  // The list takes the new number of rows and repaints.
  virtual void UpdateList() {}
  // The end of the list scrolled into view, repainted.
  virtual void ShowEnd() {}
  // The job's status line.
  virtual void Status(const std::string& text) { (void)text; }
};

// The row and ply that a step reaches.
struct StepTarget {
  int64_t row = 0;
  int32_t game = 0;  // 0: the row has no game
  int32_t ply = 0;
  bool beep = false;
};

class GamesListModel {
 public:
  static constexpr int32_t kNoMatch = 0x1fffffff;
  static constexpr int kInitialCapacity = 1000;

  // A list of all `total` games.
  explicit GamesListModel(int32_t total = 0) : foundCount_(total) {}

  int32_t FoundCount() const { return foundCount_; }
  int64_t RowCount() const { return foundCount_ < 1 ? 1 : foundCount_; }
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on) { filtered_ = on; }
  bool HasResults() const { return hasResults_; }
  const std::vector<int32_t>& Results() const { return results_; }
  const std::vector<int32_t>& MatchPlies() const { return matchPlies_; }
  size_t Capacity() const { return capacity_; }
  bool Searching() const { return searching_; }
  bool KeepSearching() const { return keepSearching_; }
  void StopSearching() { keepSearching_ = false; }
  bool RefreshPending() const { return refreshPending_; }

  int64_t LoadedRow() const { return loadedRow_; }
  void SetLoadedRow(int64_t row) { loadedRow_ = row; }
  int32_t GotoPly() const { return gotoPly_; }
  void SetGotoPly(int32_t ply) { gotoPly_ = ply; }

  // The game of a row (its index in the list); 0 when the row is at or past the
  // number of rows, so that nothing is drawn or loaded there. An index whose number
  // comes out at 0 or below (the list scrolled before it was emptied) answers 1 and
  // sets `resetTop`.
  int32_t RowToGame(int64_t index, bool* resetTop = nullptr) const;
  // The match ply of a row in a search result, else 0.
  int32_t MatchPlyOfRow(int64_t index) const;
  // The ply a row's game is loaded at: the list's ply, or in a search result the match
  // ply when that is larger.
  int32_t PlyOfRow(int64_t index) const;

  // The next (or previous) row after the one loaded last; none for an empty list.
  std::optional<StepTarget> Step(bool next) const;

  // All games again: the count is the database's, the results are gone.
  void ClearResults(int32_t total);

  // The scan from game `start`. A refused long job ends it without results. The number
  // of games found; the warning "No games found" when none.
  int32_t Search(int32_t start, ScanSource& source, ScanView& view);

 private:
  void Append(int32_t game, int32_t ply);

  int32_t foundCount_ = 0;
  bool filtered_ = false;
  bool hasResults_ = false;
  std::vector<int32_t> results_;
  std::vector<int32_t> matchPlies_;
  size_t capacity_ = 0;
  bool searching_ = false;
  bool keepSearching_ = true;
  bool refreshPending_ = false;
  int64_t loadedRow_ = -1;
  int32_t gotoPly_ = 0;
};

// The status text of a search that found games.
std::string GamesFoundText(int32_t found, int32_t total);

}  // namespace zh
