// The engine match dialog: engine object 0 against engine object 1 of the pool, the
// way to either side's computer options and book options and to the clock dialogs,
// and the match settings the game window hands to the game manager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "widgets/modal_with_palette.h"
#include "engines/match_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zh {

class ChessEngine;
class Database;
class EngineInstance;
class EngineManager;
class EnginePool;
class EngineTable;
class GameManager;
class LoadedBooks;

// What the dialog needs of its owner besides the engines.
struct MatchDialogSetup {
  // The playing settings' byte that keeps the single-game box between runs.
  uint8_t* singleGame = nullptr;
  // The text after the level in the tournament name (empty: none).
  std::string nameSuffix;
  // The level text of the current engine object.
  std::function<std::string()> levelText;
  // The database dialog: the opened database, or null; and the release of one that
  // another choice replaces.
  std::function<Database*(QWidget* parent)> chooseDatabase;
  std::function<void(Database*)> releaseDatabase;
  // The game window's clock dialogs (kind: kBlitzControl or kTournamentControl).
  std::function<void(QWidget* parent, int kind)> runClock;
  // Pauses the engine manager's clock after a clock dialog.
  std::function<void()> pauseClock;
  // After OK, around the match: before the first game and after the last.
  std::function<void()> beforeMatch;
  std::function<void()> afterMatch;
};

class ModalDialogCOMP_COMP final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 590;
  static constexpr int kPictureIndex = 3;

  ModalDialogCOMP_COMP(QWidget* parent, EnginePool& pool, EngineTable& table, LoadedBooks* books,
                       MatchDialogSetup setup);
  ~ModalDialogCOMP_COMP() override;

  // Shows both sides; makes engine object 1 (with an engine) when there is none.
  void Refresh();
  // After the dialog ends (OK or Cancel); stores the single-game box.
  void GetSettings(MatchSettings& settings);
  // The chosen database; the owner releases it.
  Database* ChosenDatabase() const { return database_; }
  int MatchGames() const { return matchGames_; }

  // The computer options runner of a side (tests replace it): engine object, the
  // other side's engines, attach flag; true on OK (then applied).
  using OptionsRunner = std::function<bool(QWidget*, ChessEngine&, std::vector<EngineInstance*>, bool)>;
  void SetOptionsRunner(OptionsRunner runner) { optionsRunner_ = std::move(runner); }

  QPushButton* EnginesButton(int side) const { return engines_[side]; }
  QPushButton* BookOptionsButton(int side) const { return bookOptions_[side]; }
  QLabel* SideText(int side) const { return names_[side]; }
  QCheckBox* AlternateBox() const { return alternate_; }
  QCheckBox* SingleGameBox() const { return singleGame_; }
  QCheckBox* PermBrainBox() const { return permBrain_; }
  QLineEdit* NameField() const { return name_; }
  QSpinBox* FirstGameField() const { return firstGame_; }
  QLabel* FirstGameLabel() const { return firstGameLabel_; }
  // How many games the chosen positions give (empty before a database is chosen).
  QLabel* GamesLine() const { return gamesLine_; }

 private:
  void ShowSide(int side);
  void RunOptions(int side);
  void RunBookOptions(int side);
  void ChooseDatabase();
  void RunClock(int kind);
  QString StartName() const;

  EnginePool& pool_;
  EngineTable& table_;
  LoadedBooks* books_;
  MatchDialogSetup setup_;
  OptionsRunner optionsRunner_;
  Database* database_ = nullptr;
  int matchGames_ = kMatchGamesUnbounded;
  bool busy_ = false;
  QPushButton* engines_[2] = {};
  QPushButton* bookOptions_[2] = {};
  QLabel* names_[2] = {};
  QCheckBox* alternate_ = nullptr;
  QCheckBox* singleGame_ = nullptr;
  QCheckBox* permBrain_ = nullptr;
  QLineEdit* name_ = nullptr;
  QSpinBox* firstGame_ = nullptr;
  QLabel* firstGameLabel_ = nullptr;
  QLabel* gamesLine_ = nullptr;
};

// The game window's match command: the dialog over the manager's engine objects (the
// level text, the clock pause and the database dialog the program's unless set); after
// OK the match of engine object 0 against engine object 1 through the game manager.
// The chosen database is released at the end. True on OK.
bool RunEngineMatch(QWidget* parent, EngineManager& engines, GameManager& games, MatchDialogSetup setup);

}  // namespace zh
