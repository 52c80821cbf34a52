// The common base of the lists that the database window shows (the games list and the
// key list): one row per record of a database drawn from its header in one of three
// layouts, a column title bar, the list keys, the current row and the selection.
#pragma once

#include <QFont>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/toolbox/profile_file.h"
#include "shell/params.h"
#include "app/ui/list_window.h"
#include "dbwindow/list_rows.h"

namespace zh {

class AppParams;
class Database;
class GameHeader;
class GameTitleWindow;
class SearchCriteria;
class TQPlayer;

// A font of a stored face name at a pixel height.
QFont FaceFont(const std::string& storedFace, int height);
// The font of a list setting ("FontList", "FontKey") in the unit it was stored in;
// `fallback` pixels when it holds no height. A face name may end in a style of its
// family.
QFont StoredListFont(const FontSpec& stored, int fallback);
// A font as a list setting keeps it: in points when it was chosen in points, its face
// name followed by its style unless that is the family's plain one ("DejaVu Sans Bold").
FontSpec ListFontSetting(const QFont& font);
// The font with the name of the style it is drawn in, so that a font dialog shows that style.
QFont FontInUse(const QFont& font);

// What a list asks of the database window and the program.
class DbListHost {
 public:
  virtual ~DbListHost() = default;
  virtual void ShowStatusLine(const std::string& text) { (void)text; }
  virtual void ShowGameWindow() {}
  // The game manager loads game n at a ply; 0 when it loaded.
  virtual int LoadGame(Database& database, int32_t number, int32_t ply, bool refresh) {
    (void)database, (void)number, (void)ply, (void)refresh;
    return 1;
  }
  // The loaded game takes the other games in; 0 when it did.
  virtual int MergeGames(Database& database, const std::vector<int32_t>& numbers) {
    (void)database, (void)numbers;
    return 1;
  }
  virtual void GotoPly(int32_t ply) { (void)ply; }
  virtual void OpenTextWindow(Database& database, int32_t number, bool reuse) {
    (void)database, (void)number, (void)reuse;
  }
  // Says that item n of the database cannot be read; nothing else changes.
  virtual void GameNotRead(Database& database, int32_t number) { (void)database, (void)number; }
  // The search mask and its dialog (1 active, -1 empty, 0 cancelled).
  virtual SearchCriteria* Mask() { return nullptr; }
  virtual int RunMaskDialog(bool medals) { return (void)medals, 0; }
  virtual bool JobRunning() { return false; }
  // The database window's own keys come first; true when it took the key.
  virtual bool WindowKey(int code) { return (void)code, false; }
  // The games-list menu's items that reach the window or other subsystems.
  virtual void MenuCommand(int item) { (void)item; }
  // Crosstables: the game the table stood on at the end and the game picked in it
  // (0: none).
  virtual void ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament,
                              int32_t& standing, int32_t& picked) {
    (void)database, (void)games, (void)tournament, (void)standing, (void)picked;
  }
  // Dialogs of the row commands; true on OK.
  virtual bool EditHeader(GameHeader& header, Database& database) { return (void)header, (void)database, false; }
  virtual bool EditMedals(uint16_t& medals) { return (void)medals, false; }
  virtual void ShowOverview(Database& database, int32_t number) { (void)database, (void)number; }
  // The rating list's work on games: mode 1 a new list, 0 an update.
  virtual void CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) {
    (void)database, (void)mode, (void)games;
  }
  // A player's rating in the rating list; false when it has none.
  virtual bool FindRating(const TQPlayer& player, int& elo) { return (void)player, (void)elo, false; }
  // The settings that the lists read and keep (fonts, colours, the top game); none
  // outside the program.
  virtual AppParams* Settings() { return nullptr; }
  // A list took the keyboard.
  virtual void ListGotFocus() {}
};

class DatabaseListWindow : public ListWindow {
 public:
  DatabaseListWindow(QWidget* parent, Database* database, const QFont& font, DbListHost* host);
  ~DatabaseListWindow() override;

  Database* GetDatabase() const { return database_; }
  GameTitleWindow& Title() { return *title_; }
  DbListHost& Host() { return *host_; }
  RowLayouts& Layouts() { return layouts_; }
  RowOptions& Options() { return options_; }

  // The search flags: a running search, and its request to go on (Escape clears it).
  virtual bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool on) { filtered_ = on; }
  virtual bool Searching() const { return searching_; }
  virtual void StopSearching() { keepSearching_ = false; }

  // The game of a row; 0 when the row stands for none (nothing is drawn or loaded).
  virtual int32_t RowToGame(int64_t row) = 0;
  // The match ply of a row in a filtered list.
  virtual int32_t MatchPlyOfRow(int64_t row) { return (void)row, 0; }
  // Rereads the number of records and repaints; the base has none.
  virtual void Update(int32_t count, bool keepResults);
  virtual void Open() { LoadSelected(); }
  virtual int StepGame(bool next) { return (void)next, 0; }
  // The game that the list loaded last (the one the step keys go on from); 0: none.
  int32_t LoadedGame() { return loadedRow_ >= 0 ? RowToGame(loadedRow_) : 0; }
  // Makes game n the one loaded last, where the list shows it; the step keys go on
  // from it.
  virtual void MarkLoadedGame(int32_t game) { (void)game; }
  virtual void LoadSelected() {}
  virtual void ToggleDeleted();
  virtual void SetGameAttributes() {}
  virtual void ShowOverview();
  virtual void EditGameHeader();
  virtual void CycleRowLayout(int64_t row);
  virtual bool SearchFromHere(bool showDialog) { return (void)showDialog, false; }
  virtual void Search(int32_t start) { (void)start; }
  // The selected rows' games (the current row's with one row selected).
  virtual std::vector<int32_t> GetSelection();
  virtual int32_t CurrentGameNumber();
  virtual void ShowCrosstable() {}
  virtual void SetListFontSetting(const QFont& font) { (void)font; }

  // Row commands of the base.
  void GoToRow(int64_t row);
  // Ctrl+G: asks for a number and goes to its row.
  virtual void GoToGameNumber();
  void SetMovePlies(int plies);
  void AskMovePlies();
  int CycleLayout();
  void RunFilter();
  void ReloadSelected();
  void ChooseFont();
  int MovePlies() const { return movePlies_; }
  int64_t LoadedRow() const { return loadedRow_; }

  // The list keys; true when one was taken. A list may take keys of its own first.
  virtual bool KeyInputList(int code);
  // The list keys, then the row list's own.
  bool ListKeys(int code);
  bool KeyInput(int code) override;

  int DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds& bounds) override;
  int64_t GetRowCount() override { return RowCount(); }
  int32_t GetColumnCount() override { return 200; }
  void ActivateRow() override { Open(); }
  virtual int64_t RowCount() { return 1; }
  // The texts that a row shows in its layout (the tests read them).
  struct DrawnRow {
    int layout = -1;
    RowTexts texts;
    std::string line;  // layouts 1 and 2: the names line and the moves
    std::string moves;
  };
  DrawnRow RowContents(int64_t row);
  // The header layout's texts of a row wherever it is (none past the rows).
  RowTexts TextsOfRow(int64_t row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Tab reaches the list keys instead of moving the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void RedrawRow(int64_t row);
  // What a row's item is to the commands that read it: a game, a text, or a record that
  // cannot be read (the list shows "Read error").
  enum class RowItem { kGame, kText, kUnreadable };
  RowItem ItemOf(int32_t game);
  // True, after saying that game n cannot be read, when its record cannot be read.
  bool SaidUnreadable(int32_t game);
  // A PGN file keeps no deletion marks, medals or header changes apart from its games:
  // the commands that would make them say so instead of doing nothing. True when the
  // list's database is one.
  bool RefusedForPgn() const;
  // The list took the keyboard (after the host heard of it).
  virtual void GotFocus() {}
  // Layouts 1 and 2 show moves; the key list titles its screens only without them.
  void FollowLayouts();

  Database* database_;
  DbListHost* host_;
  GameTitleWindow* title_;
  RowLayouts layouts_;
  RowOptions options_;
  bool filtered_ = false;
  bool keepSearching_ = true;
  bool searching_ = false;
  int movePlies_ = 12;
  bool showMoves_ = false;
  int64_t loadedRow_ = -1;
  QFont deletedFont_;

 private:
  // The background follows the setting "WinColors" whenever the settings change.
  class ColourWatch final : public Observer {
   public:
    explicit ColourWatch(std::function<void()> changed) : changed_(std::move(changed)) {}
    void Update(ObservedSubject&) override { changed_(); }

   private:
    std::function<void()> changed_;
  };
  void ApplyColours();
  ColourWatch colourWatch_;
  AppParams* watched_ = nullptr;
};

}  // namespace zh
