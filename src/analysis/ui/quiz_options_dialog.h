// The tactics quiz's options: the alert switch and the quiz's level.
#pragma once

#include <array>

#include "widgets/resource_dialog.h"

class QCheckBox;
class QRadioButton;

namespace zh {

class PlayingParams;
class QuizOptionsModel;

// Shows the model's switch and level; OK hands the controls back to the model, which
// decides what the settings take.
class ModalTACTFIND final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 258;
  static constexpr int kHelpId = 2155;

  ModalTACTFIND(QWidget* parent, QuizOptionsModel& model);

  // Runs the dialog: true after OK, once the model has written the settings.
  bool Run();

 private:
  void ToModel();

  QuizOptionsModel& model_;
  QCheckBox* on_;
  std::array<QRadioButton*, 3> levels_;
};

// The quiz options over `params` ("SparringSignal", "SparringLevel"): true after OK.
bool RunQuizOptionsDialog(QWidget* parent, PlayingParams& params);

}  // namespace zh
