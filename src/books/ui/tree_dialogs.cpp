/*
 * Builds the two small dialogs of the tree pane, one with three numbers for weeding and one with
 * four option switches. Neither applies anything: the caller sets the initial values, runs the
 * dialog and reads the controls back through the accessors.
 */
#include "books/ui/tree_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

constexpr int kWeedMaximum = 9999;
constexpr const char* kWeedLabels[] = {"Depth (plies):", "Minimum games:", "Decrement per ply:"};
constexpr int kOptionTitleMessage = 552;
// The order follows the check box ids, which are index + 1: message 558 at index 2 labels box 3,
// `kElos`.
constexpr std::array<int, 4> kOptionMessages{553, 554, 558, 680};

}  // namespace

ModalWEED_TREE::ModalWEED_TREE(QWidget* parent) : ResourceDialog(kResourceId, kHelpId, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_TREE_WEED)));
  auto* column = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  for (int i = 0; i < 3; ++i) {
    auto* field = new QSpinBox(this);
    field->setRange(0, kWeedMaximum);
    auto* label = new QLabel(QString::fromUtf8(kWeedLabels[i]), this);
    label->setBuddy(field);
    // The ids 1 to 3 equal `kDepth`, `kMinimum` and `kDecrement`. Field and label share a number
    // but are registered under different control kinds.
    Register(ControlKind::NumberField, i + 1, field);
    Register(ControlKind::FixedText, i + 1, label);
    form->addRow(label, field);
    fields_[static_cast<size_t>(i)] = field;
  }
  column->addLayout(form);
  column->addWidget(MakeStandardButtons());
  // Has to come after the loop, since `SetNumbers` uses the fields created there. It shows 10, 10
  // and 1 until the caller sets other numbers.
  SetNumbers(kPresets[0], kPresets[1], kPresets[2]);
}

void ModalWEED_TREE::SetNumbers(int depth, int minimum, int decrement) {
  // The spin boxes clamp to 0 to 9999, so a depth of 12000 is shown and read back as 9999.
  fields_[0]->setValue(depth);
  fields_[1]->setValue(minimum);
  fields_[2]->setValue(decrement);
}

void ModalWEED_TREE::GetNumbers(int& depth, int& minimum, int& decrement) const {
  depth = fields_[0]->value();
  minimum = fields_[1]->value();
  decrement = fields_[2]->value();
}

ModalTREE_OPT::ModalTREE_OPT(QWidget* parent, const std::string& title, uint32_t positions)
    : ResourceDialog(kResourceId, kHelpId, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(kOptionTitleMessage) + ": " + title));
  auto* column = new QVBoxLayout(this);
  count_ = new QLabel(QString::fromStdString("Np = " + std::to_string(positions)), this);
  Register(ControlKind::FixedText, 1, count_);
  column->addWidget(count_);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    // The boxes start unchecked; the caller sets and reads them through `Box`, where id 3 gives
    // `boxes_[2]`.
    boxes_[i] = new QCheckBox(MenuText(GetMessageText(kOptionMessages[i])), this);
    Register(ControlKind::CheckBox, static_cast<int>(i) + 1, boxes_[i]);
    column->addWidget(boxes_[i]);
  }
  column->addWidget(MakeStandardButtons());
}

}  // namespace zh
