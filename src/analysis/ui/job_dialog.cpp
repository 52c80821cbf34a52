/*
 * Builds the labelled controls that the analysis dialogs share and registers each under a kind and
 * an id. Radio buttons carry two numbers: the registered id, by which a control is looked up, and
 * the position in their row, which the dialogs store and Checked returns. The time or depth pair
 * is built from the simpler helpers and keeps just one of its two number fields in sight.
 */
#include "analysis/ui/job_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

JobDialog::JobDialog(QWidget* parent, int resourceId, int helpId, int titleText)
    : ModalWithPalette(parent, resourceId, helpId) {
  setWindowTitle(ToQString(GetMessageTextPlain(titleText)));
}

QGroupBox* JobDialog::AddGroup(QLayout* layout, int id, int text) {
  auto* group = new QGroupBox(MenuText(GetMessageText(text)), this);
  // The new layout installs itself in the group, which is how callers can fill it through
  // group->layout().
  new QVBoxLayout(group);
  layout->addWidget(group);
  Register(ControlKind::GroupBox, id, group);
  return group;
}

// `checked` is a position, not an id: with {7, ...}, {8, ...} and 1, the button with id 8 is
// checked. It must be below the number of buttons, as button() gives null for an unknown position.
QButtonGroup* JobDialog::AddRadios(QLayout* layout, std::initializer_list<std::pair<int, int>> buttons,
                                   int checked) {
  auto* group = new QButtonGroup(this);
  int index = 0;
  // Each button's text begins with a capital: the side words, "both sides", "time"
  // and "depth" are written small for the sentences they also stand in.
  for (const auto& [id, text] : buttons) {
    auto* radio = new QRadioButton(MenuText(GetMessageTextCapitalized(text)), this);
    group->addButton(radio, index);
    layout->addWidget(radio);
    Register(ControlKind::RadioButton, id, radio);
    ++index;
  }
  // No value of the row: every button clear until the user picks one.
  if (checked >= 0) group->button(checked)->setChecked(true);
  return group;
}

QCheckBox* JobDialog::AddCheck(QLayout* layout, int id, int text, bool checked) {
  auto* box = new QCheckBox(MenuText(GetMessageText(text)), this);
  box->setChecked(checked);
  layout->addWidget(box);
  Register(ControlKind::CheckBox, id, box);
  return box;
}

QSpinBox* JobDialog::AddNumber(QLayout* layout, int id, int labelId, int labelText, int value, int max) {
  auto* row = new QHBoxLayout;
  auto* field = new QSpinBox(this);
  // The range must be set before the value: a new spin box allows 0 to 99 and would cut a value of
  // 500 to 99.
  field->setRange(0, max);
  field->setValue(value);
  // Text 0 means no label; labelId is then unused and nothing is registered under it.
  if (labelText != 0) {
    auto* label = new QLabel(MenuText(GetMessageText(labelText)), this);
    // The shortcut letter in the label's text moves the focus to the field.
    label->setBuddy(field);
    row->addWidget(label, 1);
    Register(ControlKind::FixedText, labelId, label);
  }
  row->addWidget(field);
  Register(ControlKind::NumberField, id, field);
  // Only box layouts can take a nested layout; for another kind the row is wrapped in a widget.
  if (auto* box = qobject_cast<QBoxLayout*>(layout))
    box->addLayout(row);
  else {
    auto* holder = new QWidget(this);
    holder->setLayout(row);
    layout->addWidget(holder);
  }
  return field;
}

bool JobDialog::TimeOrDepth::ByDepth() const { return depth->isChecked(); }

JobDialog::TimeOrDepth JobDialog::AddTimeOrDepth(QLayout* layout, int firstRadio, int timeField, int depthField,
                                                 bool byDepth, int time, int depth) {
  QButtonGroup* group =
      AddRadios(layout, {{firstRadio, msg::M_BY_TIME}, {firstRadio + 1, msg::M_SEARCH_DEPTH}}, byDepth ? 1 : 0);
  // Braces evaluate their parts from left to right, so the time field enters the layout before the
  // depth field.
  TimeOrDepth parts{qobject_cast<QRadioButton*>(group->button(0)), qobject_cast<QRadioButton*>(group->button(1)),
                    AddNumber(layout, timeField, 0, 0, time, INT_MAX), AddNumber(layout, depthField, 0, 0, depth, 99)};
  // `parts` is captured by value because the handler outlives this call; it holds only pointers to
  // the dialog's controls.
  auto show = [parts] {
    parts.timeField->setHidden(parts.ByDepth());
    parts.depthField->setHidden(!parts.ByDepth());
  };
  // The first button was checked before the signal is connected, so the starting state has to be
  // shown by hand.
  show();
  connect(group, &QButtonGroup::idToggled, this, show);
  return parts;
}

// The sides use radio ids 1 to 4, so time and depth follow as 5 and 6; number fields are counted
// separately and start at 1.
JobDialog::SearchGroup JobDialog::AddCheckSearchGroup(QLayout* layout, int sideChecked, bool byDepth, int time,
                                                      int depth) {
  QGroupBox* box = AddGroup(layout, 1, msg::M_SEARCH_GROUP);
  QButtonGroup* side = AddRadios(
      box->layout(), {{1, msg::M_WHITE}, {2, msg::M_BLACK}, {3, msg::M_SIDES_WINNER}, {4, msg::M_SIDES_BOTH}},
      sideChecked);
  return {box, side, AddTimeOrDepth(box->layout(), 5, 1, 2, byDepth, time, depth)};
}

// AddRadios numbers the buttons from 0 without gaps, so the first missing one ends the search. The
// result is -1 when none is checked, and callers must allow for it.
int JobDialog::Checked(const QButtonGroup* group) {
  for (int i = 0; group->button(i) != nullptr; ++i)
    if (group->button(i)->isChecked()) return i;
  return -1;
}

}  // namespace zh
