/*
 * Carries the quiz's alert switch and level between the model and the controls. The constructor
 * fills the controls from the model, and after OK they are copied back before the model's Ok
 * settles the result. Any other ending goes to the model's Cancel without reading the controls.
 */
#include "analysis/ui/quiz_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/quiz/quiz_options.h"
#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {
namespace {

// The level buttons' texts, levels 0 to 2.
constexpr std::array<int, QuizOptionsModel::kLevels> kLevelTexts = {msg::M_QUIZ_LEVEL_EASY, msg::M_D3_DETAIL_MEDIUM,
                                                                   msg::M_QUIZ_LEVEL_HARD};

}  // namespace

ModalTACTFIND::ModalTACTFIND(QWidget* parent, QuizOptionsModel& model)
    : ResourceDialog(kResourceId, kHelpId, parent), model_(model) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_LEVEL_QUIZ)));
  auto* layout = new QVBoxLayout(this);
  on_ = new QCheckBox(MenuText(GetMessageText(msg::M_QUIZ_ALERT)), this);
  on_->setChecked(model_.IsOn());
  layout->addWidget(on_);
  Register(ControlKind::CheckBox, 1, on_);
  // The depth's word begins the label with a capital.
  auto* label = new QLabel(ToQString(GetMessageTextPlainCapitalized(msg::M_SEARCH_DEPTH)), this);
  layout->addWidget(label);
  Register(ControlKind::FixedText, 1, label);
  // A level outside the three leaves every button clear.
  auto* group = new QButtonGroup(this);
  for (int level = 0; level < QuizOptionsModel::kLevels; ++level) {
    auto* radio = new QRadioButton(MenuText(GetMessageText(kLevelTexts[static_cast<size_t>(level)])), this);
    radio->setChecked(model_.IsChecked(level));
    group->addButton(radio, level);
    layout->addWidget(radio);
    levels_[static_cast<size_t>(level)] = radio;
    // Control ids start at 1 while levels start at 0, so level 2 is radio button 3.
    Register(ControlKind::RadioButton, level + 1, radio);
  }
  layout->addWidget(MakeStandardButtons());
}

void ModalTACTFIND::ToModel() {
  model_.SetOn(on_->isChecked());
  // If no button is checked, SetChecked isn't called and the level isn't overwritten from here.
  for (int level = 0; level < QuizOptionsModel::kLevels; ++level)
    if (levels_[static_cast<size_t>(level)]->isChecked()) model_.SetChecked(level, true);
}

bool ModalTACTFIND::Run() {
  // This Run hides the base's, so the base has to be named or the call would recurse. Its 0 stands
  // for leaving without OK.
  if (ResourceDialog::Run() == 0) return model_.Cancel();
  ToModel();
  return model_.Ok();
}

bool RunQuizOptionsDialog(QWidget* parent, PlayingParams& params) {
  // Declared before the dialog, which keeps a reference to it, and so destroyed after it.
  QuizOptionsModel model(params);
  ModalTACTFIND dialog(parent, model);
  return dialog.Run();
}

}  // namespace zh
