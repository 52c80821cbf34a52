// The handicap settings: playing strength, the tolerance of the style scheme, the
// style sliders, the favoured pieces and ten presets.
#pragma once

#include <array>
#include <cstdint>

#include "widgets/modal_with_palette.h"
#include "engines/handicap.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;

namespace zh {

class ModalDialogHAND_OPT final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 650;
  static constexpr int kPictureIndex = 5;

  // The sliders, in the record's order.
  enum Slider : int { kStrength, kEvalRange, kKingAttack, kKingDefence, kTakeRate, kPlayDir1, kPlayDir2, kPiecePlay };
  static constexpr int kSliders = 8;

  // `lastPreset`: the settings' number of the last chosen preset (1-10), preselected
  // and kept; may be null.
  ModalDialogHAND_OPT(QWidget* parent, int16_t* lastPreset);

  void SetHandicap(const HandicapRecord& record);
  // The controls into `record`; the fun scheme is cleared.
  void GetHandicap(HandicapRecord& record) const;
  // Preset 1-10 as if chosen in the list.
  void ChoosePreset(int preset);

  QSlider* SliderAt(Slider which) const { return sliders_[which]; }
  QCheckBox* PieceBox(int index) const { return pieces_[static_cast<size_t>(index)]; }
  QListWidget* PresetList() const { return presets_; }
  QLabel* EvalRangeText() const { return evalText_; }
  QLabel* StrengthText() const { return strengthText_; }
  QLabel* StrengthLimit(int end) const { return limits_[end]; }

 private:
  void Show(const HandicapRecord& record);
  HandicapRecord Shown() const;

  HandicapRecord record_;
  int16_t* lastPreset_;
  std::array<QSlider*, kSliders> sliders_{};
  std::array<QCheckBox*, 6> pieces_{};
  QListWidget* presets_ = nullptr;
  QLabel* evalText_ = nullptr;
  QLabel* strengthText_ = nullptr;
  QLabel* limits_[2] = {};
};

// True on OK; `record` then holds the dialog's values.
bool RunHandicapDialog(QWidget* parent, HandicapRecord& record, int16_t* lastPreset);

}  // namespace zh
