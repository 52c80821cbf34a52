// The key list of the database window: one classification key of the shown database
// browsed as a tree. Each screen lists an entry's sub-entries and then its games; the
// user descends, goes up, counts games, loads and steps through them, and filters an
// entry's games with the global search mask.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "dbwindow/key_list_rows.h"
#include "dbwindow/ui/database_list_window.h"

namespace zh {

class AppParams;
class KeyFile;
class TQFileDatabase;

class KeyListWindow final : public DatabaseListWindow {
 public:
  static constexpr int32_t kOpeningsKind = kOpeningsKeyKind;
  // Sub-entry rows start at least this far from the left edge.
  static constexpr int kEntryIndent = 70;

  // Shows `entry` of the key of `kind`: only its sub-entries when `entriesOnly`, else
  // its sub-entries and games. `app` keeps the key list's font setting (may be null).
  KeyListWindow(QWidget* parent, Database* database, int32_t kind, int32_t entry, bool entriesOnly,
                const QFont& font, DbListHost* host, AppParams* app);
  ~KeyListWindow() override;

  int32_t Kind() const { return kind_; }
  int32_t CurrentEntry() const { return currentEntry_; }
  bool EntriesOnly() const { return entriesOnly_; }
  bool ShowCounts() const { return showCounts_; }
  const KeyListRows& KeyRows() const { return rows_; }
  // The title line of the openings key's screen (the ECO code and the moves of the
  // entry's earliest-classified game; "" when none). Shown while moves are off.
  QString TitleLine() const { return titleLine_; }
  void SetShowMoves(bool on) { showMoves_ = on; }

  void ShowEntry(int32_t entry);
  void ShowSubEntries(int32_t entry);
  void GoUp();
  // The ply at which a game reaches its openings-key position; 1 without a position
  // index, kNoPosition when the game reaches none.
  static constexpr int kNoPosition = kNoKeyPly;
  int ClassificationPly(int32_t game);

  // The text a row shows: "..", an entry's title (with its count), a game's players,
  // or message 125 on an empty key.
  std::string RowText(int64_t row);

  int32_t RowToGame(int64_t row) override;
  int32_t MatchPlyOfRow(int64_t row) override;
  int64_t RowCount() override;
  void Update(int32_t count, bool keepResults) override;
  void Open() override;
  int StepGame(bool next) override;
  void LoadSelected() override;
  void ToggleDeleted() override;
  void EditGameHeader() override;
  void CycleRowLayout(int64_t row) override;
  bool SearchFromHere(bool showDialog) override;
  void SetListFontSetting(const QFont& font) override;
  bool KeyInputList(int code) override;
  int DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds& bounds) override;

 private:
  KeyFile* Key() const;
  TQFileDatabase* FileDatabase() const;
  // Lists an entry with the rows of `entriesOnly`, then shows the first row.
  void List(int32_t entry, bool entriesOnly);
  void ChooseTitleGame();
  void FilterRows();
  void Shown(int32_t entry);
  // An entry row's label (its title, an opening code with its name) and its count
  // text (empty while counts are off).
  std::pair<std::string, std::string> EntryTexts(int row);
  // The ply a game row is loaded at.
  int32_t PlyOfRow(int row);
  bool HasGameRows() const;

  int32_t kind_;
  AppParams* app_;
  int32_t currentEntry_ = -1;
  bool entriesOnly_ = false;
  bool defaultEntriesOnly_ = false;
  bool showCounts_ = true;
  KeyListRows rows_;
  QString titleLine_;
  // The count texts of the entries shown, counted once per screen.
  std::unordered_map<uint32_t, std::string> counts_;
};

}  // namespace zh
