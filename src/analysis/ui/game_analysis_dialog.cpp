/*
 * Edits the full-game analysis settings through an AnalysisDialogModel that the dialog holds by
 * reference, so the model must outlive the dialog. The constructor shows the model's values and
 * its enabled and visible flags, Browse lets the model choose a reference database while the
 * dialog is open, and ToModel reads the controls back. RunAnalysisDialog writes the model into the
 * parameters only after OK, so what Browse changed is dropped on a cancel.
 */
#include "analysis/ui/game_analysis_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>

#include "analysis/analysis_dialog_model.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {
namespace {

// Check boxes 1 to 4: "Verbose", "Graphical", "Training", "Reference".
constexpr int kCheckTexts[4] = {msg::M_ANALYSIS_VERBOSE, msg::M_ANALYSIS_GRAPHICAL, msg::M_TRAINING_QUESTIONS,
                                msg::M_ANALYSIS_REFERENCE};

}  // namespace

ModalDialogANALYSIS::ModalDialogANALYSIS(QWidget* parent, AnalysisDialogModel& model)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_ANALYSIS_DIALOG_TITLE), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  QLabel* picture = MakePicture(kPicture);
  top->addWidget(picture);
  Register(ControlKind::Image, 1, picture);

  QGroupBox* sides = AddGroup(top, 2, msg::M_ANALYSIS_SIDES_GROUP);
  // sidesChecked is a position in this list, 0 for White up to 4 for the winner; the ids 4 to 8
  // serve only to register the buttons.
  sides_ = AddRadios(sides->layout(),
                     {{4, msg::M_WHITE}, {5, msg::M_BLACK}, {6, msg::M_SIDES_BOTH}, {7, msg::M_SIDES_LOSER},
                      {8, msg::M_SIDES_WINNER}},
                     model_.sidesChecked);

  QGroupBox* remarks = AddGroup(top, 1, msg::M_ANNOTATIONS);
  // Same order as kCheckTexts and the pointers in ToModel; index 3 is the reference box, which is
  // also addressed by number below and in Browse.
  const bool values[4] = {model_.verbose, model_.graphical, model_.training, model_.reference};
  for (int i = 0; i < 4; ++i) checks_[i] = AddCheck(remarks->layout(), i + 1, kCheckTexts[i], values[i]);
  checks_[3]->setEnabled(model_.referenceEnabled);
  auto* browse = new QPushButton(MenuText(GetMessageText(msg::M_BROWSE)), this);
  remarks->layout()->addWidget(browse);
  Register(ControlKind::PushButton, 1, browse);
  connect(browse, &QPushButton::clicked, this, &ModalDialogANALYSIS::Browse);

  // The user sees this value as seconds per position, whatever the member is called.
  plyDepth_ = AddNumber(layout, 1, 1, msg::M_SECONDS_PER_POSITION, model_.plyDepth, INT16_MAX);
  threshold_ = AddNumber(layout, 2, 2, msg::M_ANALYSIS_THRESHOLD, model_.threshold, INT16_MAX);
  startMove_ = AddNumber(layout, 3, 3, msg::M_ANALYSIS_START_MOVE, model_.startMove, INT16_MAX);
  // Only the number field is hidden; its label has a flag of its own. The hidden field still holds
  // its value, which ToModel reads like the others.
  startMove_->setHidden(!model_.startMoveVisible);
  Control(ControlKind::FixedText, 3)->setEnabled(model_.startMoveLabelEnabled);

  QGroupBox* database = AddGroup(layout, 3, msg::M_DATABASE_GROUP);
  replace_ = AddRadios(database->layout(), {{3, msg::M_REPLACE_GAMES}, {9, msg::M_KEEP_GAMES}}, model_.replace ? 0 : 1);
  for (QAbstractButton* b : replace_->buttons()) b->setEnabled(model_.replaceEnabled);
  layout->addWidget(MakeStandardButtons());
}

// If the model reports no choice, the box stays as it is. Otherwise the model has the new state
// first and the box must follow, or ToModel would write the box's old state over it.
void ModalDialogANALYSIS::Browse() {
  if (!model_.BrowseReference()) return;
  checks_[3]->setEnabled(model_.referenceEnabled);
  checks_[3]->setChecked(model_.reference);
}

void ModalDialogANALYSIS::ToModel() {
  bool* values[4] = {&model_.verbose, &model_.graphical, &model_.training, &model_.reference};
  for (int i = 0; i < 4; ++i) *values[i] = checks_[i]->isChecked();
  model_.plyDepth = plyDepth_->value();
  model_.threshold = threshold_->value();
  model_.startMove = startMove_->value();
  // With no side checked the result is -1 and the model keeps its earlier side.
  if (const int side = Checked(sides_); side >= 0) model_.sidesChecked = side;
  // Position 0 is the replace button; the keep button gives false.
  model_.replace = Checked(replace_) == 0;
}

bool RunAnalysisDialog(QWidget* parent, AnalysisParams& params, bool fromDatabase) {
  AnalysisDialogModel model(params, fromDatabase);
  ModalDialogANALYSIS dialog(parent, model);
  if (dialog.Run() == 0) return false;
  dialog.ToModel();
  model.WriteBack(params);
  return true;
}

}  // namespace zh
