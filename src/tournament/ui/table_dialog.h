// The crosstable dialog: the table of a tournament (or of a list of games) over most
// of its parent, with the steps to the previous and next tournament of the database,
// the forced round-robin reading, the font height, copying as text, printing, and a
// double click that hands a game back. The two entry points run it modally.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/toolbox/int_array.h"
#include "tournament/ui/tournament_table.h"

class QFrame;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace zh {

class AppParams;
class Database;

// What the crosstables take from the program; unset entries use the program's own.
struct CrosstableEnvironment {
  std::function<AppParams*()> settings;
  std::function<QPrinter*()> printer;
  std::function<QWidget*()> parent;
};
CrosstableEnvironment& InstalledCrosstableEnvironment();

// The geometry of the dialog's controls for a dialog of `size`.
struct TableDialogGeometry {
  QRect roundRobin, fontHeight, previous, close, next, copy, print, frame;
};
TableDialogGeometry TableDialogLayout(QSize size);

class TableDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSmallestFont = 4;
  static constexpr int kLargestFont = 128;

  TableDialog(QWidget* parent, Database& database, int32_t game, bool navigation);
  ~TableDialog() override;

  // The tournament of a game through the database's list of it.
  void LoadTournament(int32_t game);
  // The table over the list of a tournament's games as the database gave it; an empty
  // list is told in a box, a null one (no tournament lists in the database) shows nothing.
  void LoadTournamentGames(std::unique_ptr<SortedLONGArr> list);
  // The table over a list of games that the dialog keeps.
  void ShowGames(std::unique_ptr<SortedLONGArr> games);

  TournamentTable* Table() const { return table_; }
  int32_t CurrentGame() const { return currentGame_; }
  int32_t PickedGame() const { return pickedGame_; }
  int FontHeight() const { return fontHeight_; }
  int Tolerance() const { return tolerance_; }
  QPushButton& Previous() const { return *previous_; }
  QPushButton& Next() const { return *next_; }
  QPushButton& RoundRobin() const { return *roundRobin_; }
  QPushButton& Copy() const { return *copy_; }
  QPushButton& Print() const { return *print_; }
  QPushButton& CloseButton() const { return *close_; }
  QSpinBox& FontField() const { return *fontField_; }
  QFrame& Frame() const { return *frame_; }

  void Step(bool forward);
  void ToggleRoundRobin();
  void ApplyFontHeight();
  void CopyAsText();
  // The table on the printer; false when there is no table or no printer.
  bool PrintTable();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildTable();
  void LayOut();
  TableDisplay Display() const;

  Database& database_;
  TournamentTable* table_ = nullptr;
  int32_t currentGame_;
  int32_t pickedGame_ = 0;
  int fontHeight_ = 16;
  int tolerance_ = kStrictRoundRobin;
  std::unique_ptr<SortedLONGArr> gameList_;
  QPushButton* close_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* copy_;
  QPushButton* roundRobin_;
  QPushButton* print_;
  QSpinBox* fontField_;
  QFrame* frame_;
};

// The crosstable of the tournament of `game`. `picked` is -1 while the dialog runs,
// then the picked game (0 for none); the answer is the game the dialog stands on.
// A database that keeps no tournament lists (a PGN file) opens no dialog: a box says
// so, and the answer is `game` with nothing picked.
int32_t ShowTournamentCrosstable(Database& database, int32_t game, int32_t* picked,
                                 bool navigation);
// The crosstable of a list of games, which the dialog owns from then on.
int32_t ShowGamesCrosstable(Database& database, std::unique_ptr<SortedLONGArr> games,
                            int32_t* picked, bool navigation);

}  // namespace zh
