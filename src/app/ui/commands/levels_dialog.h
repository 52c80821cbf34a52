// The playing levels and time controls dialog: the kind of level, its settings through
// the clock, handicap and quiz dialogs, and the three switches.
#pragma once

#include <array>

#include "shell/help_ids.h"
#include "app/levels_choice.h"
#include "widgets/resource_dialog.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace zh {

class ModalLEVELS final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 263;
  static constexpr int kHelpId = help::kLevels;

  // `copy`: the dialog's copies of the engine object's records, edited in place;
  // `answer`: the radio and switches to show. `lastPreset` (may be null): the
  // handicap dialog's remembered preset.
  ModalLEVELS(QWidget* parent, LevelsCopy& copy, const LevelsAnswer& answer, int16_t* lastPreset = nullptr);

  // The checked radio and the switches.
  LevelsAnswer Answer() const;
  // What OK writes into the engine object.
  void Apply(ChessEngine& engine, PlayingParams& playing, EngineManager* manager);

  QRadioButton* Radio(int id) const { return radios_[static_cast<size_t>(id - 1)]; }

 private:
  void OnRadio(int id);
  void OnSwitch(int box, bool checked);
  void ShowSwitches();
  void EditBlitz();
  void EditTournament();
  void EditHandicap();
  void EditQuiz();

  LevelsCopy& copy_;
  LevelSwitches switches_;
  int16_t* lastPreset_;
  std::array<QRadioButton*, 7> radios_{};
  QSpinBox* depth_ = nullptr;
  QSpinBox* seconds_ = nullptr;
  QCheckBox* perm_ = nullptr;
  QCheckBox* conference_ = nullptr;
  QCheckBox* tutor_ = nullptr;
  bool showing_ = false;
};

// The game window's level command over the current engine object.
bool RunLevelsDialog(QWidget* parent, ChessEngine& engine, PlayingParams& playing, EngineManager* manager,
                     GameManager* game, int16_t* lastPreset = nullptr);

}  // namespace zh
