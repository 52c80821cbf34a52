// The games list of the database window: all games of a database in stored order, or
// the games the global search mask matched; loading, stepping, searching with a
// running count, and its context menu.
#pragma once

#include <cstdint>
#include <vector>

#include "widgets/local_menu.h"
#include "dbwindow/games_list_model.h"
#include "dbwindow/ui/database_list_window.h"

namespace zh {

class TQPlayer;

// The context menu of a games list.
class MenuGAMELIST final : public LocalMenu {
 public:
  static constexpr int kCopyAll = 1, kImportEpd = 2, kCrosstable = 3, kUpdateElo = 4, kCalculateElo = 5,
                       kWriteElos = 6, kClearElos = 7, kRatingList = 8, kFont = 10;
  explicit MenuGAMELIST(QWidget* parent);
};

class GamesListWindow : public DatabaseListWindow {
 public:
  GamesListWindow(QWidget* parent, Database* database, const QFont& font, DbListHost* host);

  GamesListModel& Model() { return model_; }
  bool Filtered() const override { return model_.Filtered(); }
  void SetFiltered(bool on) override { model_.SetFiltered(on); }
  bool Searching() const override { return model_.Searching(); }
  void StopSearching() override { model_.StopSearching(); }
  int64_t RowCount() override { return model_.RowCount(); }
  int32_t FoundCount() const { return model_.FoundCount(); }

  int32_t RowToGame(int64_t row) override { return model_.RowToGame(row); }
  int32_t MatchPlyOfRow(int64_t row) override { return model_.MatchPlyOfRow(row); }
  void Update(int32_t count, bool keepResults) override;
  int StepGame(bool next) override;
  void MarkLoadedGame(int32_t game) override;
  void LoadSelected() override;
  void SetGameAttributes() override;
  bool SearchFromHere(bool showDialog) override;
  void Search(int32_t start) override;
  void ClearResults() { model_.ClearResults(TotalGames()); }
  void ShowCrosstable() override;
  // A found list asks for a game's number and goes to that game, or to the first game
  // found after it.
  void GoToGameNumber() override;
  void ShowEnd();
  // Elo work of the menu.
  void CalculateElo(int mode);
  void WriteElos(int mode);
  // The menu at a place; the item's effect.
  void ContextClick(int x, int y) override;
  void RunMenuItem(int item);
  // The chosen font becomes the setting "FontList".
  void SetListFontSetting(const QFont& font) override;

  virtual int32_t TotalGames() = 0;
  // The number dialog for the first game of a search; false when refused.
  virtual bool AskStartGame(int32_t& number) = 0;

 protected:
  // The current row is kept as the setting "ListTopGame" (1-based).
  void GotFocus() override;

  GamesListModel model_;
  // The row of a game, or -1 when the list does not show it.
  int64_t RowOfGame(int32_t game) const;
  // The Elo question; false when refused.
  bool AskEloQuestion(size_t games);
};

class SequentialGamesListWindow final : public GamesListWindow {
 public:
  SequentialGamesListWindow(QWidget* parent, Database* database, const QFont& font, DbListHost* host);
  int32_t TotalGames() override;
  bool AskStartGame(int32_t& number) override;
};

}  // namespace zh
