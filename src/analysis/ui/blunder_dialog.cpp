/*
 * Shows the blunder check's settings in a modal form and carries them back into the parameters. A
 * model is made from the parameters, the form is filled from the model, and only an accepted form
 * is read into the model and written back. The boxes for erasing annotations, main line and
 * variations go another way: each click enters the model at once, because their states are tied
 * together there.
 */
#include "analysis/ui/blunder_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>

#include "analysis/jobs/blunder_dialog_model.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"

namespace zh {

ModalBLUNDER::ModalBLUNDER(QWidget* parent, BlunderDialogModel& model)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_BLUNDER_CHECK_TITLE), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  const SearchGroup search = AddCheckSearchGroup(top, model_.sideChecked, model_.byDepth, model_.time, model_.plyDepth);
  side_ = search.side;
  timeOrDepth_ = search.timeOrDepth;
  thresh_ = AddNumber(search.box->layout(), 3, 1, msg::M_BLUNDER_THRESHOLD, model_.thresh, INT16_MAX);

  QGroupBox* output = AddGroup(top, 2, msg::M_OUTPUT_GROUP);
  // The first radio button stands for true, here and for `replace_`, which is why ToModel tests
  // for index 0.
  text_ = AddRadios(output->layout(), {{7, msg::M_LINE_AS_COMMENT}, {8, msg::M_LINE_AS_VARIATION}},
                    model_.text ? 0 : 1);
  fullLine_ = AddCheck(output->layout(), kWriteFullVar, msg::M_WHOLE_LINE, model_.writeFullVar);
  erase_ = AddCheck(output->layout(), kEraseAnnos, msg::M_ERASE_ANNOTATIONS, model_.EraseAnnos());
  mainline_ = AddCheck(output->layout(), kMainline, msg::M_CHECK_MAIN_LINE, model_.Mainline());
  variations_ = AddCheck(output->layout(), kVariations, msg::M_CHECK_VARIATIONS, model_.Variations());
  training_ = AddCheck(output->layout(), kTraining, msg::M_TRAINING_QUESTIONS, model_.training);
  // A click on one of these redraws all three from the model, so the model has the last word on
  // which combinations stand. ToModel therefore leaves them out.
  connect(erase_, &QCheckBox::clicked, this, [this](bool on) { model_.SetEraseAnnos(on), ShowTiedBoxes(); });
  connect(mainline_, &QCheckBox::clicked, this, [this](bool on) { model_.SetMainline(on), ShowTiedBoxes(); });
  connect(variations_, &QCheckBox::clicked, this, [this](bool on) { model_.SetVariations(on), ShowTiedBoxes(); });

  QGroupBox* database = AddGroup(layout, 3, msg::M_DATABASE_GROUP);
  replace_ = AddRadios(database->layout(), {{9, msg::M_REPLACE_GAMES}, {10, msg::M_KEEP_GAMES}}, model_.replace ? 0 : 1);
  for (QAbstractButton* b : replace_->buttons()) b->setEnabled(model_.replaceEnabled);
  layout->addWidget(MakeStandardButtons());
}

void ModalBLUNDER::ShowTiedBoxes() {
  // In Qt, setChecked does not emit clicked, so these calls do not set off the handlers again.
  erase_->setChecked(model_.EraseAnnos());
  mainline_->setChecked(model_.Mainline());
  variations_->setChecked(model_.Variations());
}

void ModalBLUNDER::ToModel() {
  // With a negative index the model keeps the side it had.
  if (const int side = Checked(side_); side >= 0) model_.sideChecked = side;
  model_.byDepth = timeOrDepth_.ByDepth();
  model_.time = timeOrDepth_.timeField->value();
  model_.plyDepth = timeOrDepth_.depthField->value();
  model_.thresh = thresh_->value();
  model_.text = Checked(text_) == 0;
  model_.writeFullVar = fullLine_->isChecked();
  model_.training = training_->isChecked();
  model_.replace = Checked(replace_) == 0;
}

bool RunBlunderCheckDialog(QWidget* parent, BlunderCheckParams& params, bool fromDatabase) {
  // The dialog works on this very model, so the model is declared first, outlives the dialog and
  // is the one written back.
  BlunderDialogModel model(params, fromDatabase);
  ModalBLUNDER dialog(parent, model);
  if (dialog.Run() == 0) return false;
  dialog.ToModel();
  model.WriteBack(params);
  return true;
}

}  // namespace zh
