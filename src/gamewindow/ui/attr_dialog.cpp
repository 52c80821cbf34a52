/*
 * Edits a set of medal bits through check boxes, with the model holding the value behind them. A
 * toggle goes to the model first and from there to the preview window, so both agree after each
 * change. The caller's value is written only when the dialog is accepted.
 */
#include "gamewindow/ui/attr_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/rules/medals.h"
#include "core/services.h"
#include "gamewindow/ui/attr_window.h"

namespace zh {

namespace {

constexpr int kColumns = 2;
constexpr int kWindowHeight = 24;

}  // namespace

ModalDialogGAMEATTR::ModalDialogGAMEATTR(QWidget* parent, uint16_t value)
    : ResourceDialog(kResourceId, kHelpId, parent), model_(value) {
  setWindowTitle(MenuText(GetMessageTextPlain(msg::M_MEDALS_TITLE)));
  auto* layout = new QVBoxLayout(this);
  window_ = new AttrWindow(this, value);
  window_->setMinimumHeight(kWindowHeight);
  Register(ControlKind::Image, kAttrWindow, window_);
  layout->addWidget(window_);
  auto* grid = new QGridLayout;
  // Ids run from 1, while the messages and the array count from 0; id 3 lands in row 1, column 0.
  for (int id = 1; id <= MedalModel::kBoxes; ++id) {
    auto* box = new QCheckBox(MenuText(GetMessageText(Medals::MessageId(id - 1))), this);
    box->setChecked(model_.IsChecked(id));
    // Connected after the initial setChecked, so that filling in the starting value does not set
    // off OnBox.
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) { OnBox(id, on); });
    boxes_[static_cast<size_t>(id - 1)] = box;
    Register(ControlKind::CheckBox, id, box);
    grid->addWidget(box, (id - 1) / kColumns, (id - 1) % kColumns);
  }
  layout->addLayout(grid);
  auto* clear = new QPushButton(MenuText(GetMessageText(msg::M_MEDALS_CLEAR)), this);
  Register(ControlKind::PushButton, kClearButton, clear);
  connect(clear, &QPushButton::clicked, this, &ModalDialogGAMEATTR::ClearAll);
  layout->addWidget(clear);
  layout->addWidget(MakeStandardButtons(true));
}

void ModalDialogGAMEATTR::OnBox(int id, bool checked) {
  model_.SetBox(id, checked);
  window_->SetValue(model_.Value());
}

void ModalDialogGAMEATTR::ClearAll() {
  // Each box's own reaction recomputes the value from the boxes.
  for (QCheckBox* box : boxes_) box->setChecked(false);
  // Boxes that were already unchecked emit no toggled signal; these two calls leave model and
  // window at 0 whichever boxes were set.
  model_.Clear();
  window_->SetValue(0);
}

bool RunGameAttrDialog(uint16_t& medals, QWidget* parent) {
  ModalDialogGAMEATTR dialog(parent, medals);
  if (!dialog.Run()) return false;
  medals = dialog.Value();
  return true;
}

}  // namespace zh
