// The save dialog: the header of a game (players, tournament, annotator, date parts,
// opening code, ratings, round and sub-round, result or evaluation) edited on a copy
// and written back on OK; and the game manager's question before a save.
#pragma once

#include <QButtonGroup>
#include <array>
#include <string>
#include <string_view>

#include "shell/help_ids.h"
#include "widgets/resource_dialog.h"
#include "engines/game/game_views.h"
#include "gamewindow/save_dialog_model.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zh {

class Database;

class SaveDialog final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 406;
  static constexpr int kHelpId = help::kSaveGame;
  // Control ids.
  enum Edit { kWhiteLast = 1, kWhiteFirst, kBlackLast, kBlackFirst, kTournament, kAnnotator, kEco };
  enum Box { kYear = 1, kMonth, kDay, kEcoBox, kWhiteElo, kBlackElo, kRound, kSubRound };
  static constexpr int kResetButton = 7;
  static constexpr int kEvaluationList = 1;

  // For `header` and the target's libraries, the date at `today` (yyyymmdd).
  SaveDialog(QWidget* parent, const GameHeader& header, std::string_view annotator,
             const HeaderLibraryCounts& libraries, uint32_t today);

  void Fill(const GameHeader& header);
  void FillEco(const GameHeader& header);
  // The controls written into the header.
  void WriteHeader(GameHeader& header);
  const SaveDialogModel& Model() const { return model_; }

 private:
  void BuildControls();
  void Disable(int box);
  // Model to controls, and back.
  void ShowFields();
  void TakeFields();
  void UpdateLookups();
  void OnResultClicked(int radio);
  void OnEvaluationRow(int row);
  void Reset();

  SaveDialogModel model_;
  std::array<QLineEdit*, 7> edits_{};
  std::array<QCheckBox*, 8> boxes_{};
  // The numeric fields by box, the ECO box having none.
  std::array<QSpinBox*, 8> fields_{};
  std::array<QRadioButton*, 3> radios_{};
  QButtonGroup radioGroup_;
  QListWidget* evaluations_ = nullptr;
  std::array<QPushButton*, 3> lookups_{};
  bool showing_ = false;
};

// Runs the dialog on `header` for `database`: everything filled when `full` or `full2`
// is set, else only the opening code; true after OK with the header written.
bool RunSaveDialog(GameHeader& header, std::string_view annotator, std::string_view title, bool full, bool full2,
                   Database* database, QWidget* parent = nullptr);
// The games list's edit of a game's data: filled completely, no annotator text.
bool RunEditGameData(GameHeader& header, Database* database, QWidget* parent = nullptr);

// The game manager's question before a game is saved: the save dialog on the game's
// header, filled completely.
class SaveDialogAsker final : public GameAttributesAsker {
 public:
  int Ask(TQGame& game, Database* database, const std::string& user, const std::string& title,
          bool replace) override;
};

}  // namespace zh
