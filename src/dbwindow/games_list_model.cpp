/*
 * Maps the rows of a games list to game numbers and plies, and fills the list by scanning a
 * database. Without results a row's game is simply its index plus one; after a search the parallel
 * vectors of games and match plies answer instead. Search drives a ScanSource for the tests and a
 * ScanView for the display, and Append keeps both vectors and the count in step. RowToGame and
 * PlyOfRow read that same state, so rows can be drawn while the scan still runs.
 */
#include "dbwindow/games_list_model.h"

#include <algorithm>

#include "core/services.h"
#include "shell/message_ids.h"

namespace zh {

std::string GamesFoundText(int32_t found, int32_t total) {
  return "Games found: " + std::to_string(found) + " out of " + std::to_string(total);
}

int32_t GamesListModel::RowToGame(int64_t index, bool* resetTop) const {
  if (resetTop) *resetTop = false;
  if (index >= foundCount_) return 0;
  int64_t number = index + 1;
  // A list set to filtered but not yet searched has no results, so its rows still count through
  // all games.
  if (filtered_ && hasResults_) number = index >= 0 && index < static_cast<int64_t>(results_.size()) ? results_[static_cast<size_t>(index)] : 0;
  if (number <= 0) {
    if (resetTop) *resetTop = true;
    return 1;
  }
  return static_cast<int32_t>(number);
}

int32_t GamesListModel::MatchPlyOfRow(int64_t index) const {
  if (!filtered_ || !hasResults_ || index < 0 || index >= foundCount_ ||
      index >= static_cast<int64_t>(matchPlies_.size()))
    return 0;
  return matchPlies_[static_cast<size_t>(index)];
}

int32_t GamesListModel::PlyOfRow(int64_t index) const { return std::max(gotoPly_, MatchPlyOfRow(index)); }

std::optional<StepTarget> GamesListModel::Step(bool next) const {
  if (foundCount_ <= 0) return std::nullopt;
  StepTarget target;
  if (next) {
    // The loaded row starts at -1, so the first step forward lands on row 0. In a list of 10, a
    // step on from row 9 beeps and wraps to 0, a step back from 0 to row 9.
    target.row = std::max<int64_t>(loadedRow_ + 1, 0);
    if (target.row > foundCount_ - 1) {
      target.beep = true;
      target.row = 0;
    }
  } else {
    target.row = loadedRow_ - 1;
    if (target.row < 0) {
      target.beep = true;
      target.row = foundCount_ - 1;
    }
  }
  target.game = RowToGame(target.row);
  target.ply = PlyOfRow(target.row);
  return target;
}

void GamesListModel::ClearResults(int32_t total) {
  foundCount_ = total;
  filtered_ = false;
  hasResults_ = false;
  results_.clear();
  results_.shrink_to_fit();
  matchPlies_.clear();
  matchPlies_.shrink_to_fit();
  capacity_ = 0;
}

void GamesListModel::Append(int32_t game, int32_t ply) {
  results_.push_back(game);
  matchPlies_.push_back(ply);
  ++foundCount_;
  // Room is added shortly before it runs out: at capacity 1000 the 996th match raises it to 332 +
  // 996 + 10 = 1338. The subtraction is unsigned, so capacity_ must be at least 5, which Search
  // sees to first.
  if (capacity_ - 5 < static_cast<size_t>(foundCount_)) {
    capacity_ = static_cast<size_t>(foundCount_) / 3 + static_cast<size_t>(foundCount_) + 10;
    results_.reserve(capacity_);
    matchPlies_.reserve(capacity_);
  }
}

int32_t GamesListModel::Search(int32_t start, ScanSource& source, ScanView& view) {
  // Events run during a scan can call in again; the nested call only reports the count so far.
  if (searching_) return foundCount_;
  if (!filtered_ || !source.MaskActive()) {
    ClearResults(source.TotalGames());
    return foundCount_;
  }
  searching_ = true;
  if (!hasResults_) {
    hasResults_ = true;
    capacity_ = kInitialCapacity;
    results_.reserve(capacity_);
    matchPlies_.reserve(capacity_);
  }
  results_.clear();
  matchPlies_.clear();
  foundCount_ = 0;
  view.Prepare();
  if (App().BeginProcess(GetMessageText(msg::M_DB_SEARCH))) {
    const int32_t first = source.Begin();
    refreshPending_ = true;
    const int32_t total = source.TotalGames();
    Progress().OpenFeedback(total, false);
    for (int32_t g = std::max(start, first); g <= total; ++g) {
      const int32_t ply = source.Test(g);
      if (ply != kNoMatch) {
        Append(g, ply);
        // The first hundred matches appear at once; the status only now and then.
        bool status = foundCount_ % 100 == 0 || g / foundCount_ > 5000;
        if (foundCount_ <= 99 || foundCount_ % 5000 == 0) {
          view.UpdateList();
          status = true;
        }
        if (status) view.Status(std::to_string(g) + " " + std::to_string(foundCount_));
      }
      bool stop;
      if (g % 10 == 0) {
        stop = App().ProcessShouldStop();
        // The bar and "n=" count the games gone through, "f=" the games found.
        if (g % 100 == 0) {
          Progress().Step(g);
          Progress().SetCount(foundCount_);
        }
      } else {
        // Between the polls at every tenth game, a StopSearching made meanwhile ends the scan at
        // the next game.
        stop = !keepSearching_;
      }
      if (stop) break;
    }
    // Up to 99 matches the list was updated at each one; beyond that the latest rows still need
    // showing.
    if (foundCount_ > 99) {
      view.UpdateList();
      view.ShowEnd();
    }
    source.End();
    App().EndProcess();
    if (foundCount_ == 0) WarningBox("No games found");
  }
  Progress().Close();
  // Set again so that a stop request does not end the next search too.
  keepSearching_ = true;
  refreshPending_ = false;
  searching_ = false;
  return foundCount_;
}

}  // namespace zh
