// The search-mask dialog: players, tournament, annotator, years, ratings, ECO range,
// number of moves, results, final position, texts only, medals, and the buttons of the
// motif editor and the annotation dialog, edited on a working copy of a mask.
#pragma once

#include <array>

#include "widgets/resource_dialog.h"
#include "database/masks/search_mask_fields.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zh {

class SearchCriteria;
class SearchMask;

class SearchMaskDialog final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 407;
  static constexpr int kHelpId = 0;
  enum Edit : int {
    kLast1 = 1, kFirst1, kLast2, kFirst2, kTournament, kAnnotator, kYearFrom, kYearTo,
    kEloMin, kEloMax, kEcoFrom, kEcoTo, kMovesFrom, kMovesTo, kEdits = kMovesTo
  };
  enum Box : int {
    kIgnoreColours = 1, kYear, kElo, kEco, kMoves, kWhiteWon, kBlackWon, kDraw, kTextsOnly,
    kMate, kStalemate, kCheck, kMotif, kAnnotations, kBoxes = kAnnotations
  };
  // Radio buttons by rating mode: 1 average, 2 either, 4 both.
  enum Button : int { kMotifButton = 1, kAnnotationButton, kMedalButton, kResetButton };

  SearchMaskDialog(QWidget* parent, bool annotationsAllowed);

  void LoadMask(const SearchMask& mask);
  void StoreMask(SearchMask& mask);
  // The fields as they stand in the controls.
  const SearchMaskFields& Fields();

  QLineEdit* EditField(int id) const { return edits_[static_cast<size_t>(id - 1)]; }
  QCheckBox* Box(int id) const { return boxes_[static_cast<size_t>(id - 1)]; }

  void EditMotif();
  void EditAnnotations();
  void EditMedals();
  void ResetMask();

 private:
  void BuildControls();
  void ShowFields();
  void ReadFields();

  bool annotationsAllowed_;
  SearchMaskFields fields_;
  std::array<QLineEdit*, kEdits> edits_{};
  std::array<QCheckBox*, kBoxes> boxes_{};
  std::array<QRadioButton*, 3> eloModes_{};
};

// Runs the dialog on a mask over the main window: 1 after OK with a criterion active,
// -1 after OK with none, 0 on cancel (the mask unchanged, as it is for a mask that is
// not a full search mask).
int RunSearchMaskDialog(bool annotationsAllowed, SearchCriteria& mask);
// Installs the dialog as the database manager's at the program's start.
void InstallSearchMaskDialogs();

}  // namespace zh
