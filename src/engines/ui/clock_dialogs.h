// The two clock dialogs: a classical control of two periods of moves and the rest of
// the game, and a game time with an increment and optional extra time.
#pragma once

#include <array>

#include "shell/help_ids.h"
#include "widgets/modal_with_palette.h"
#include "engines/clock_fields.h"

class QSpinBox;
class QPushButton;

namespace zh {

// Both show the clock picture of the bitmap library.
inline constexpr int kClockDialogPicture = 10;

// A time-control dialog: the clock ticks while it is open.
class TickingDialog : public ModalWithPalette {
 public:
  using ModalWithPalette::ModalWithPalette;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Ends the dialog with OK unless the clock gives no time (ClockHasTime): then a box
  // says so and the dialog stays open.
  void AcceptWithTime(const ClockPeriods& periods);
};

class ModalDialogTOURN_CLOCK : public TickingDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpId = help::kTournamentClock;
  explicit ModalDialogTOURN_CLOCK(QWidget* parent = nullptr);
  void SetTimeControl(const ClockPeriods& periods);
  // Writes all three periods.
  void GetTimeControl(ClockPeriods& periods) const;
  // Hours, minutes, moves of period 1; the same of period 2; hours, minutes of the rest.
  QSpinBox* Field(int index) const { return fields_[static_cast<size_t>(index)]; }
  void accept() override;

 private:
  std::array<QSpinBox*, 8> fields_{};
};

class ModalDialogBLITZ_CLOCK : public TickingDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpId = help::kBlitzClock;
  explicit ModalDialogBLITZ_CLOCK(QWidget* parent = nullptr);
  void SetTimeControl(const ClockPeriods& periods);
  // Writes periods 1 and 2.
  void GetTimeControl(ClockPeriods& periods) const;
  // Game minutes, increment seconds, extra minutes, extra increment seconds.
  QSpinBox* Field(int index) const { return fields_[static_cast<size_t>(index)]; }
  QPushButton* Preset(int button) const { return presets_[static_cast<size_t>(button - 1)]; }
  void accept() override;

 private:
  void Show(const BlitzClockFields& f);
  BlitzClockFields Shown() const;
  std::array<QSpinBox*, 4> fields_{};
  std::array<QPushButton*, 6> presets_{};
};

}  // namespace zh
