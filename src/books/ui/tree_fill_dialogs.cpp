/*
 * Asks for the games and conditions used to fill a tree or to let it learn. Both dialogs share the
 * range fields made by `TreeRangeDialog::AddRange` and work on their own copy of the caller's
 * model. The run functions replace that model with `Result` after OK and leave it as it was on
 * Cancel.
 */
#include "books/ui/tree_fill_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

constexpr int kMaxLength = 600;
// Check boxes 2 to 6 in switch order.
constexpr std::array<int, kLearnSwitches> kSwitchTexts{msg::M_TREE_LEARN_WINS, msg::M_TREE_LEARN_LOSSES,
                                                       msg::M_WHITE, msg::M_BLACK, msg::M_TREE_LEARN_PLAYER};

QString Text(int id) { return MenuText(GetMessageText(id)); }
// A message that is a word within sentences ("12 games", "white") shown as a label.
QString Label(int id) { return MenuText(GetMessageTextCapitalized(id)); }

}  // namespace

// Creates `first_` and `last_`, so a derived constructor must call it before anything reads them.
// The caller chooses the field ids because each dialog numbers its number fields differently,
// while the labels are 1 and 2 in both.
void TreeRangeDialog::AddRange(QVBoxLayout& column, int firstId, int lastId, int32_t from, int32_t to,
                               int32_t count) {
  auto* row = new QFormLayout;
  first_ = new QSpinBox(this);
  last_ = new QSpinBox(this);
  // With a count of 0 the range becomes 1 to 1 instead of an inverted one. It is set before the
  // values, which are then clamped: with 50 games, a last game of 80 becomes 50.
  for (QSpinBox* field : {first_, last_}) field->setRange(1, std::max(count, 1));
  first_->setValue(from);
  last_->setValue(to);
  auto* games = new QLabel(Label(msg::M_GAMES_COUNTED), this);
  auto* upTo = new QLabel(QStringLiteral("-"), this);
  Register(ControlKind::FixedText, 1, games);
  Register(ControlKind::FixedText, 2, upTo);
  Register(ControlKind::NumberField, firstId, first_);
  Register(ControlKind::NumberField, lastId, last_);
  row->addRow(games, first_);
  row->addRow(upTo, last_);
  column.addLayout(row);
}

ModalTREEIMPORT::ModalTREEIMPORT(QWidget* parent, const TreeImportModel& model)
    : TreeRangeDialog(kResourceId, kHelpId, parent), model_(model) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_TREE_IMPORT_TITLE)));
  auto* column = new QVBoxLayout(this);
  // The range takes the number field ids 2 and 3 because 1 belongs to the length field.
  AddRange(*column, 2, 3, model.first, model.last, model.count);
  auto* group = new QGroupBox(this);
  auto* inner = new QVBoxLayout(group);
  byPlies_ = new QRadioButton(Text(msg::M_TREE_LENGTH_PLIES), group);
  byEco_ = new QRadioButton(Text(msg::M_TREE_LENGTH_ECO), group);
  length_ = new QSpinBox(group);
  length_->setRange(1, kMaxLength);
  length_->setValue(model.length);
  (model.ecoLength ? byEco_ : byPlies_)->setChecked(true);
  // The list type is spelled out because the elements are pointers to different widget classes.
  // The order places the length directly below the choice by plies.
  for (QWidget* w : std::initializer_list<QWidget*>{byPlies_, length_, byEco_}) inner->addWidget(w);
  column->addWidget(group);
  variations_ = new QCheckBox(Text(msg::M_TREE_INCL_VARS), this);
  variations_->setChecked(model.inclVars);
  column->addWidget(variations_);
  Register(ControlKind::GroupBox, 1, group);
  Register(ControlKind::RadioButton, 1, byPlies_);
  Register(ControlKind::RadioButton, 2, byEco_);
  Register(ControlKind::NumberField, 1, length_);
  Register(ControlKind::CheckBox, 1, variations_);
  column->addWidget(MakeStandardButtons());
}

ModalTREEIMPORT::~ModalTREEIMPORT() = default;

TreeImportModel ModalTREEIMPORT::Result() const {
  // Starting from the copy keeps the parts of the model that have no control here, such as
  // `count`.
  TreeImportModel m = model_;
  m.first = first_->value();
  m.last = last_->value();
  // The narrowing loses nothing, since the field only allows 1 to `kMaxLength`, which is 600.
  m.length = static_cast<int16_t>(length_->value());
  m.ecoLength = byEco_->isChecked();
  m.inclVars = variations_->isChecked();
  return m;
}

ModalIMPLEARN::ModalIMPLEARN(QWidget* parent, const TreeLearnModel& model)
    : TreeRangeDialog(kResourceId, kHelpId, parent), model_(model) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_GW_TREE_LEARN)));
  auto* column = new QVBoxLayout(this);
  AddRange(*column, 1, 2, model.first, model.last, model.count);
  auto* group = new QGroupBox(ToQString(GetMessageTextPlain(msg::M_TREE_LEARN_FROM)), this);
  auto* inner = new QVBoxLayout(group);
  for (int i = 0; i < kLearnSwitches; ++i) {
    auto* box = new QCheckBox(Label(kSwitchTexts[static_cast<size_t>(i)]), group);
    switches_[static_cast<size_t>(i)] = box;
    // The switches take the check box ids 2 to 6; id 1 is the box for the marks.
    Register(ControlKind::CheckBox, i + 2, box);
    inner->addWidget(box);
    // `clicked` is emitted for the user's clicks but not for `setChecked`, so the `Show` call
    // inside cannot start the handler again. All boxes are redrawn because the model decides what
    // a click does to the switches, and the others may change with it.
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
      model_.Click(i, on);
      Show();
    });
  }
  name_ = new QLineEdit(QString::fromStdString(model.name), group);
  inner->addWidget(name_);
  column->addWidget(group);
  marks_ = new QCheckBox(Text(msg::M_TREE_USE_MARKS), this);
  marks_->setChecked(model.useMarks);
  column->addWidget(marks_);
  Register(ControlKind::GroupBox, 1, group);
  Register(ControlKind::Edit, 1, name_);
  Register(ControlKind::CheckBox, 1, marks_);
  column->addWidget(MakeStandardButtons());
  // The boxes were created unchecked and get their first state from the model here, once all of
  // them exist.
  Show();
}

ModalIMPLEARN::~ModalIMPLEARN() = default;

void ModalIMPLEARN::Show() {
  for (int i = 0; i < kLearnSwitches; ++i) switches_[static_cast<size_t>(i)]->setChecked(model_.switches[i]);
}

TreeLearnModel ModalIMPLEARN::Result() const {
  TreeLearnModel m = model_;
  m.first = first_->value();
  m.last = last_->value();
  // After each click `Show` brings the boxes in line with `model_`, so this reads the switches as
  // the model left them.
  for (int i = 0; i < kLearnSwitches; ++i) m.switches[i] = switches_[static_cast<size_t>(i)]->isChecked();
  m.name = name_->text().toStdString();
  m.useMarks = marks_->isChecked();
  return m;
}

bool RunTreeImportDialog(QWidget* parent, TreeImportModel& model) {
  ModalTREEIMPORT dialog(parent, model);
  if (!dialog.Run()) return false;
  model = dialog.Result();
  return true;
}

bool RunTreeLearnDialog(QWidget* parent, TreeLearnModel& model) {
  ModalIMPLEARN dialog(parent, model);
  // Returning before the assignment keeps the caller's model unchanged, including switches clicked
  // before Cancel.
  if (!dialog.Run()) return false;
  model = dialog.Result();
  return true;
}

}  // namespace zh
