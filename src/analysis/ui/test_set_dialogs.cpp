/*
 * Runs the settings dialog of a test set and the list of its stored results. In both, Choose
 * resets a member, runs the dialog modally and turns what the buttons left in that member into the
 * answer for the caller. The settings go back to the model after OK alone. The results dialog
 * changes nothing itself: it reports an action and a line, and leaves the work to the caller.
 */
#include "analysis/ui/test_set_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "analysis/testsets/test_set_models.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

ModalTESTSET::ModalTESTSET(QWidget* parent, TestSetDialogModel& model)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_TESTSET_COMMAND), model_(model) {
  setWindowTitle(ToQString(model_.title));
  auto* layout = new QVBoxLayout(this);
  time_ = AddNumber(layout, kTime, 1, msg::M_TESTSET_TIME, model_.testTime, INT_MAX);
  // The upper limit is that of int16_t, the type Choose casts to, so the largest entry, 32767,
  // still fits.
  extraPly_ = AddNumber(layout, kExtraPly, 2, msg::M_TESTSET_EXTRA_PLY, model_.extraPly, INT16_MAX);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  auto* label = new QLabel(MenuText(GetMessageText(msg::M_TESTSET_RESULT_NAME)), this);
  name_ = new QLineEdit(ToQString(model_.resultName), this);
  label->setBuddy(name_);
  row->addWidget(label);
  row->addWidget(name_, 1);
  Register(ControlKind::FixedText, 3, label);
  Register(ControlKind::Edit, 1, name_);
  first_ = AddNumber(layout, kFirstPosition, 4, msg::M_TESTSET_FIRST_POSITION, model_.firstPosition,
                     model_.lastPosition);
  // Positions count from 1. Qt adjusts the field to the new minimum, so a stored 0 shows as 1.
  first_->setMinimum(1);
  auto* results = new QPushButton(MenuText(GetMessageText(msg::M_TESTSET_RESULTS_BUTTON)), this);
  layout->addWidget(results);
  Register(ControlKind::PushButton, 1, results);
  connect(results, &QPushButton::clicked, this, [this] {
    // Closing by reject makes Run return 0, just as Cancel does. The flag, set first, lets Choose
    // tell the two apart.
    results_ = true;
    reject();
  });
  layout->addWidget(MakeStandardButtons());
}

TestSetChoice ModalTESTSET::Choose() {
  // Cleared so that a results click from an earlier run can't be taken for this one's.
  results_ = false;
  if (Run() == 0) return results_ ? TestSetChoice::kShowResults : TestSetChoice::kCancel;
  // Reached after OK only, so Cancel and the results button leave the model as it was and drop the
  // edits.
  model_.testTime = time_->value();
  model_.extraPly = static_cast<int16_t>(extraPly_->value());
  model_.resultName = name_->text().toStdString();
  model_.firstPosition = first_->value();
  return TestSetChoice::kOk;
}

ModalTESTRESULTS::ModalTESTRESULTS(QWidget* parent, const TestResultsModel& model)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_TESTSET_RESULTS_TITLE) {
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  for (const std::string& line : model.Lines()) list_->addItem(ToQString(line));
  layout->addWidget(list_);
  Register(ControlKind::ListBox, 1, list_);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  struct ButtonText {
    Button id;
    int text;
    TestResultsChoice::Action action;
  };
  constexpr ButtonText kButtons[] = {{kDelete, msg::M_TESTSET_DELETE, TestResultsChoice::kDeleteSelected},
                                     {kDeleteAll, msg::M_TESTSET_DELETE_ALL_BUTTON, TestResultsChoice::kDeleteAll},
                                     {kCopy, msg::M_TESTSET_COPY, TestResultsChoice::kCopyTable}};
  for (const ButtonText& b : kButtons) {
    auto* button = new QPushButton(MenuText(GetMessageText(b.text)), this);
    buttons->addWidget(button);
    Register(ControlKind::PushButton, b.id, button);
    // The action is captured by value because `b` is gone by the time the button is clicked.
    connect(button, &QPushButton::clicked, this, [this, action = b.action] {
      // Delete needs a selected line.
      if (action == TestResultsChoice::kDeleteSelected && SelectedLine() < 0) return;
      // Stored before accept, since Choose reads it as soon as Run returns.
      action_ = action;
      accept();
    });
  }
  layout->addWidget(MakeStandardButtons(false));
}

TestResultsChoice ModalTESTRESULTS::Choose() {
  // Run's result isn't needed: the three buttons are what changes this value, so any other way out
  // answers kClose.
  action_ = TestResultsChoice::kClose;
  Run();
  // The list still belongs to the dialog object after closing, so its selection can be read here.
  // The line may be -1 for the actions that need no selection.
  return {action_, SelectedLine()};
}

int ModalTESTRESULTS::SelectedLine() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // Rows count from 0 in the order of the model's lines, so the third line gives 2.
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

}  // namespace zh
