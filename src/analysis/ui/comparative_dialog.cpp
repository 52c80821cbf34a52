/*
 * Sets up a run in which several engines check a game. The constructor fills the controls and
 * list_ from the parameters, the three buttons edit list_, and WriteBack carries both into the
 * parameters. list_ is the master copy and the list widget only mirrors its lines, so an edit is
 * made in list_ first and shown afterwards. RunComparativeAnalysisDialog calls WriteBack only
 * after a nonzero Run, so a cancelled dialog leaves the parameters as they were.
 */
#include "analysis/ui/comparative_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "analysis/jobs/blunder_dialog_model.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_manager.h"
#include "engines/ui/engine_selection_dialog.h"

namespace zh {

ModalCOMPARATIVE::ModalCOMPARATIVE(QWidget* parent, const BlunderCheckParams& params, bool fromDatabase,
                                   EngineChooser choose)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_COMPARATIVE_TITLE),
      choose_(std::move(choose)),
      fromDatabase_(fromDatabase) {
  list_.LoadFrom(params);
  // Needed only to turn the stored sides into a radio button index; time, depth and the flags are
  // read from `params` directly.
  const BlunderDialogModel model(params, fromDatabase);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  const SearchGroup search = AddCheckSearchGroup(top, model.sideChecked, params.doPly, params.time, params.plyDepth);
  side_ = search.side;
  timeOrDepth_ = search.timeOrDepth;

  auto* column = new QVBoxLayout;
  top->addLayout(column);
  auto* label = new QLabel(MenuText(GetMessageText(msg::M_ENGINES_LABEL)), this);
  column->addWidget(label);
  Register(ControlKind::FixedText, 1, label);
  engines_ = new QListWidget(this);
  column->addWidget(engines_);
  Register(ControlKind::ListBox, 1, engines_);
  auto* buttons = new QHBoxLayout;
  column->addLayout(buttons);
  const std::pair<int, int> texts[] = {{kAdd, msg::M_ADD_ENGINE}, {kRemove, msg::M_REMOVE_ENGINE},
                                       {kChange, msg::M_CHANGE_ENGINE}};
  // Runs parallel to `texts`: entry i of both arrays describes one button, so a new button needs
  // an entry in each and a higher loop bound.
  void (ModalCOMPARATIVE::*handlers[])() = {&ModalCOMPARATIVE::AddEngine, &ModalCOMPARATIVE::RemoveEngine,
                                            &ModalCOMPARATIVE::ChangeEngine};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(MenuText(GetMessageText(texts[i].second)), this);
    buttons->addWidget(button);
    Register(ControlKind::PushButton, texts[i].first, button);
    connect(button, &QPushButton::clicked, this, handlers[i]);
  }
  writeNodes_ = AddCheck(column, 1, msg::M_WRITE_NODES, params.writeNodes);
  erase_ = AddCheck(column, 2, msg::M_ERASE_ANNOTATIONS, params.eraseAnnos);

  QGroupBox* database = AddGroup(layout, 2, msg::M_DATABASE_GROUP);
  // 7 and 8 are control ids; the checked value counts positions instead, 0 for replace and 1 for
  // keep, and WriteBack relies on that order.
  replace_ = AddRadios(database->layout(), {{7, msg::M_REPLACE_GAMES}, {8, msg::M_KEEP_GAMES}}, params.replace ? 0 : 1);
  for (QAbstractButton* b : replace_->buttons()) b->setEnabled(fromDatabase);
  layout->addWidget(MakeStandardButtons());
  // ShowList switches the OK button, so it has to come after MakeStandardButtons.
  ShowList();
}

// Clearing the widget loses its current row, so the row is set again from list_. OK is switched
// here too, so a change in the number of engines has to pass through this method.
void ModalCOMPARATIVE::ShowList() {
  engines_->clear();
  for (int i = 0; i < list_.Count(); ++i) engines_->addItem(ToQString(list_.Line(i)));
  engines_->setCurrentRow(list_.Selected());
  Control(ControlKind::OkButton, 1)->setEnabled(list_.CanStart());
}

// The list changes only if the chooser accepts, and the widget only if the list accepts the engine
// too.
void ModalCOMPARATIVE::AddEngine() {
  EngineSpec participant(ComparativeEngineList::kNewHashKb);
  if (choose_ && choose_(this, participant) && list_.Add(participant)) ShowList();
}

void ModalCOMPARATIVE::RemoveEngine() {
  if (list_.Remove(engines_->currentRow())) ShowList();
}

void ModalCOMPARATIVE::ChangeEngine() {
  const int row = engines_->currentRow();
  // With nothing selected the row is -1; At(row) below needs a valid row.
  if (row < 0 || row >= list_.Count()) return;
  EngineSpec participant(ComparativeEngineList::kNewHashKb);
  // The chooser edits this separate spec, not the entry in list_, so cancelling it leaves the
  // entry alone.
  participant.Assign(list_.At(row));
  if (!choose_ || !choose_(this, participant) || !list_.Change(row, participant)) return;
  // The number of rows is the same, so replacing one text is enough and the selection stays.
  engines_->item(row)->setText(ToQString(list_.Line(row)));
}

void ModalCOMPARATIVE::WriteBack(BlunderCheckParams& params) const {
  BlunderDialogModel model(params, fromDatabase_);
  // Checked gives -1 when no side is picked; the side from `params` then stays.
  if (const int side = Checked(side_); side >= 0) model.sideChecked = side;
  model.byDepth = timeOrDepth_.ByDepth();
  model.time = timeOrDepth_.timeField->value();
  model.plyDepth = timeOrDepth_.depthField->value();
  model.replace = Checked(replace_) == 0;
  model.WriteBack(params);
  params.eraseAnnos = erase_->isChecked();
  params.writeNodes = writeNodes_->isChecked();
  // Comes last, so where the list sets a field that an earlier step also set, the list's value
  // stands.
  list_.WriteTo(params);
}

// Without an engine manager the result is false, which AddEngine and ChangeEngine treat like a
// cancel; `participant` is written only after OK.
bool ChooseEngineInDialog(QWidget* parent, EngineSpec& participant) {
  EngineManager* engines = EngineManager::Current();
  if (engines == nullptr) return false;
  ModalENGINE dialog(parent, engines->Table(), engines->EnginesFolder(), engines->Window());
  dialog.SetSpec(participant);
  if (dialog.Run() == 0) return false;
  dialog.GetSelection(participant);
  return true;
}

bool RunComparativeAnalysisDialog(QWidget* parent, BlunderCheckParams& params, bool fromDatabase,
                                  ModalCOMPARATIVE::EngineChooser choose) {
  ModalCOMPARATIVE dialog(parent, params, fromDatabase, std::move(choose));
  if (dialog.Run() == 0) return false;
  dialog.WriteBack(params);
  return true;
}

}  // namespace zh
