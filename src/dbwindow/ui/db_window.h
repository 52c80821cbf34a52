// The database window: the second work window beside the game window. It shows one
// database as a list with a button bar, a status line and the logo, and is the place
// where games are saved, replaced, stepped through and searched, and from where the
// other subsystems reach the shown database.
#pragma once

#include <QLabel>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbwindow/db_commands.h"
#include "dbwindow/pick_list.h"
#include "dbwindow/ui/database_list_window.h"
#include "gamewindow/ui/tq_work_window.h"
#include "text/ui/modeless_text_window.h"

namespace zh {

class AppParams;
class CenteredText;
class DatabaseManager;
class GameManager;
class TQFileDatabase;
class TQTournament;
class TouchBox;
class WindowFrame3DPal;

// The calls the window makes into other subsystems; each does nothing here, and the
// program installs the real ones.
class DbWindowCalls {
 public:
  virtual ~DbWindowCalls() = default;
  // The analysis series over the selected games (the choice of AnalyseSelectedGames or
  // BlunderCheckSelectedGames), the mate training and the print of the selection. A
  // series answers the last game it loaded into the game window (0: none).
  virtual int32_t AnalyseGames(Database& database, const std::vector<int32_t>& games) {
    (void)database, (void)games;
    return 0;
  }
  virtual int32_t BlunderCheckGames(Database& database, const std::vector<int32_t>& games) {
    (void)database, (void)games;
    return 0;
  }
  virtual void MakeMateTraining(Database& database) { (void)database; }
  virtual void PrintGames(Database& database, const std::vector<int32_t>& games) { (void)database, (void)games; }
  // Crosstables of a tournament (one game) or of games; see DbListHost.
  virtual void ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament,
                              int32_t& standing, int32_t& picked) {
    (void)database, (void)games, (void)tournament, (void)standing, (void)picked;
  }
  // The rating list dialog (loading the list first when needed), the Elo work, a
  // player's rating.
  virtual void ShowRatingList() {}
  virtual void CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) {
    (void)database, (void)mode, (void)games;
  }
  virtual bool FindRating(const TQPlayer& player, int& elo) { return (void)player, (void)elo, false; }
  // The row dialogs.
  virtual bool EditHeader(GameHeader& header, Database& database) { return (void)header, (void)database, false; }
  virtual bool EditMedals(uint16_t& medals) { return (void)medals, false; }
  virtual void ShowOverview(Database& database, int32_t number) { (void)database, (void)number; }
  // The key list of a kind at an entry (row); null: none, the games list stays.
  virtual DatabaseListWindow* MakeKeyList(QWidget* parent, Database& database, int32_t kind, int32_t entry,
                                          DbListHost* host) {
    (void)parent, (void)database, (void)kind, (void)entry, (void)host;
    return nullptr;
  }
};

struct DBWindowLinks {
  AppParams* app = nullptr;
  GameManager* game = nullptr;
  // Null: the program's database manager.
  DatabaseManager* databases = nullptr;
  DbWindowCalls* calls = nullptr;
  LinkActions* linkActions = nullptr;
  // A long job runs; the game window to the front; the main frame minimised.
  std::function<bool()> jobRunning;
  std::function<void()> showGameWindow;
  std::function<void()> showDbWindow;
  std::function<void()> minimiseFrame;
  // The game window's screen updates (off during an analysis series).
  std::function<void(bool)> displayUpdates;
  // A choice of two (1 or 2, 0 cancelled); null: the program's dialog.
  std::function<int(std::string_view title, std::string_view first, std::string_view second, int initial)> askChoice;
  QImage logo;
};

// The frame around the list.
class ListWindowFramed final : public QWidget {
 public:
  ListWindowFramed(QWidget* parent, int thickness);
  ~ListWindowFramed() override;
  void SetList(DatabaseListWindow* list);
  DatabaseListWindow* List() const { return list_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DatabaseListWindow* list_ = nullptr;
  std::unique_ptr<WindowFrame3DPal> frame_;
};

class DBWindow : public TQWorkWindow, public DbListHost, public TextWindowHost {
 public:
  DBWindow(QWidget* parent, const WorkWindowSetup& setup, const DBWindowLinks& links);
  ~DBWindow() override;

  // What other subsystems call.
  Database* GetDatabase() const;
  DatabaseListWindow* List() const { return list_; }
  // Shows a database; null asks for one with the file dialog. False when none is shown.
  bool ShowDatabase(TQFileDatabase* database);
  bool NewDatabase();
  int SaveGame();
  bool ReplaceGame();
  int StepGame(bool next);
  bool SearchGames(bool showDialog);
  bool ShowKey(int32_t kind, int32_t entry);
  void SelectRow(int64_t row);
  ModelessTextWindow* OpenTextWindow(Database& database, int32_t number, int reuse);
  // The tournament text of a title and tournament, reused window; null when none.
  ModelessTextWindow* OpenTextByKey(Database& database, const std::string& title, const TQTournament& tournament);
  void LoadGameByHeader(Database* database, const GameHeader& header, bool flag);
  void CopyAllGames();
  void ShowGamesList();
  void ReorganiseDatabase();
  void ArchiveDatabase();
  void CopySelectedGames();
  void ChooseAnalysisKind();
  void AnalyseSelectedGames();
  void BlunderCheckSelectedGames();
  void MakeMateTraining();
  void PrintSelectedGames();
  void ShowOpeningsKeyAtGame();
  bool MakeOpeningsKeyIfMissing(TQFileDatabase& file);
  void ChooseOpeningsKey();
  void RunPickList();
  void ImportEpd();
  const std::vector<ModelessTextWindow*>& TextWindows() const { return textWindows_; }
  PickList& Picks() { return pickList_; }

  // The commands of buttons and keys.
  void RunCommand(const DbAction& action);
  void OnButton(int code);
  bool KeyInput(int code);
  TouchBox& ButtonBar() { return *buttonBar_; }
  CenteredText& StatusLine() { return *statusText_; }
  ListWindowFramed& ListFrame() { return *listFrame_; }
  QRect StatusFrameRect() const { return statusRect_; }
  QLabel& Logo() { return *logo_; }
  void RebuildButtonBar();
  bool CanClose() const;
  // The pick list of the settings file.
  void LoadPickList();
  void SavePickList();

  // The work window's entries.
  void ShowStatusText(std::string_view text) override;
  void RefreshIfShowing(std::string_view database) override;
  void SuspendDatabase() override;
  void ResumeDatabase() override;
  bool TakesPositionSearch() const override { return true; }
  void SearchPosition(const TQGame& game) override;
  // The engine-match database from a game number, after a match stored new games.
  void ShowListFrom(int32_t game) override;
  void RelayoutForLanguage() override { RebuildButtonBar(); }
  bool QueryClose() override { return CanClose(); }
  void ReloadTexts() override { RebuildButtonBar(); }
  void ShowTitledToolbar() override;
  void ShowMainToolbar() override;
  void OnProcessStart() override;
  void OnProcessEnd() override;

  // The lists' host.
  void ShowStatusLine(const std::string& text) override { ShowStatusText(text); }
  void ShowGameWindow() override;
  int LoadGame(Database& database, int32_t number, int32_t ply, bool refresh) override;
  void GameNotRead(Database& database, int32_t number) override;
  int MergeGames(Database& database, const std::vector<int32_t>& numbers) override;
  void GotoPly(int32_t ply) override;
  void OpenTextWindow(Database& database, int32_t number, bool reuse) override;
  SearchCriteria* Mask() override;
  int RunMaskDialog(bool medals) override;
  bool JobRunning() override;
  bool WindowKey(int code) override { return KeyInput(code); }
  void MenuCommand(int item) override;
  void ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament, int32_t& standing,
                      int32_t& picked) override;
  bool EditHeader(GameHeader& header, Database& database) override;
  bool EditMedals(uint16_t& medals) override;
  void ShowOverview(Database& database, int32_t number) override;
  void CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) override;
  bool FindRating(const TQPlayer& player, int& elo) override;
  AppParams* Settings() override { return links_.app; }
  // The most recent text window comes to the top.
  void ListGotFocus() override;

  // The text windows.
  void TextWindowClosed(ModelessTextWindow& window) override;
  void ReleaseDatabase(Database* database) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DatabaseManager& Databases() const;
  DbWindowCalls& Calls() const;
  void BuildButtonBar();
  void Relayout();
  // Replaces the list; the old one is deleted.
  void SetListWindow(DatabaseListWindow* list);
  // Shows a database that is already open (its use taken over).
  void ShowOpened(TQFileDatabase* database);
  void ReleaseList();
  void OpenCurrentDatabase();
  // The status text names the shown database again.
  void ShowShownPath();
  bool Guarded(DbCommand command);
  int32_t OnTouch(std::intptr_t);

  DBWindowLinks links_;
  DatabaseListWindow* list_ = nullptr;
  ListWindowFramed* listFrame_ = nullptr;
  CenteredText* statusText_ = nullptr;
  QLabel* logo_ = nullptr;
  TouchBox* buttonBar_ = nullptr;
  QRect statusRect_;
  std::unique_ptr<WindowFrame3DPal> statusFrame_;
  std::string suspendedPath_;
  int32_t suspendedKind_ = 0;
  int64_t suspendedRow_ = 0;
  int32_t suspendedGame_ = 0;  // the game the list had loaded last
  std::vector<ModelessTextWindow*> textWindows_;
  PickList pickList_;
};

}  // namespace zh
