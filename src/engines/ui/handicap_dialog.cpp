/*
 * Shows a handicap record on eight sliders and six piece boxes and reads it back. Show writes a
 * record to the controls, and Shown builds one from them on top of the stored record, which
 * supplies the fields that have no control. Presets pass through the same two methods, so a chosen
 * preset is simply new control values that the user can still change. RunHandicapDialog gives the
 * order of use: SetHandicap, Run, then GetHandicap after OK.
 */
#include "engines/ui/handicap_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/handicap_presets.h"

namespace zh {
namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// One bit per box, in the order king, queen, rook, bishop, knight, pawn: queen and pawn together
// are 2 + 32 = 34.
constexpr int kPieceBits[6] = {1, 2, 4, 8, 16, 32};

// Maps a slider number to its record field. The array must keep the order of the Slider enum,
// since Show and Shown go through both by the same index.
int16_t* Field(HandicapRecord& r, int slider) {
  int16_t* fields[ModalDialogHAND_OPT::kSliders] = {&r.PlayStrength, &r.EvalRange, &r.KingAttack, &r.KingDefence,
                                                    &r.TakeRate,     &r.PlayDir1,  &r.PlayDir2,   &r.PiecePlay};
  return fields[slider];
}

}  // namespace

ModalDialogHAND_OPT::ModalDialogHAND_OPT(QWidget* parent, int16_t* lastPreset)
    : ModalWithPalette(parent, kResourceId), lastPreset_(lastPreset) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_LEVEL_HANDICAP)));
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* grid = new QGridLayout;
  top->addLayout(grid, 1);
  const int labels[kSliders] = {msg::M_HANDICAP_STRENGTH,     msg::M_HANDICAP_EVAL_RANGE, msg::M_HANDICAP_KING_ATTACK,
                                msg::M_HANDICAP_KING_DEFENCE, msg::M_HANDICAP_TAKE_RATE,  msg::M_HANDICAP_PLAY_DIR1,
                                msg::M_HANDICAP_PLAY_DIR2,    msg::M_HANDICAP_PIECE_PLAY};
  for (int i = 0; i < kSliders; ++i) {
    auto* label = new QLabel(Text(labels[i]), this);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, kHandicapSliderMax);
    label->setBuddy(slider);
    sliders_[static_cast<size_t>(i)] = slider;
    Register(ControlKind::FixedText, i + 1, label);
    // Sliders 0 to 6 use grid rows 0 to 6, the boxes take row 7 and the last slider moves to row
    // 8.
    const int row = i == kPiecePlay ? i + 1 : i;  // the piece boxes stand above their slider
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 2);
  }
  sliders_[kEvalRange]->setRange(0, kEvalRangeMax);
  limits_[0] = new QLabel(this);
  limits_[1] = new QLabel(this);
  strengthText_ = new QLabel(this);
  evalText_ = new QLabel(this);
  grid->addWidget(limits_[0], 0, 1);
  grid->addWidget(limits_[1], 0, 3);
  grid->addWidget(strengthText_, 0, 4);
  grid->addWidget(evalText_, 1, 4);
  connect(sliders_[kStrength], &QSlider::valueChanged, this,
          [this](int v) { strengthText_->setText(QString::number(v)); });
  // The zh:: is needed: inside the class the plain name finds the member EvalRangeText, which
  // returns the label.
  connect(sliders_[kEvalRange], &QSlider::valueChanged, this,
          [this](int v) { evalText_->setText(ToQString(zh::EvalRangeText(v))); });

  auto* boxes = new QHBoxLayout;
  const int pieceTexts[6] = {msg::M_HANDICAP_KING,   msg::M_HANDICAP_QUEEN,  msg::M_HANDICAP_ROOK,
                             msg::M_HANDICAP_BISHOP, msg::M_HANDICAP_KNIGHT, msg::M_HANDICAP_PAWN};
  for (int i = 0; i < 6; ++i) {
    pieces_[static_cast<size_t>(i)] = new QCheckBox(Text(pieceTexts[i]), this);
    Register(ControlKind::CheckBox, i + 1, pieces_[static_cast<size_t>(i)]);
    boxes->addWidget(pieces_[static_cast<size_t>(i)]);
  }
  grid->addLayout(boxes, kPiecePlay, 0, 1, 5);

  auto* right = new QVBoxLayout;
  top->addLayout(right);
  auto* presetLabel = new QLabel(Text(msg::M_HANDICAP_PRESETS), this);
  presets_ = new QListWidget(this);
  presetLabel->setBuddy(presets_);
  Register(ControlKind::FixedText, kSliders + 1, presetLabel);
  Register(ControlKind::ListBox, 1, presets_);
  // Presets count from 1, list rows and message offsets from 0: preset 3 is row 2 and message
  // M_HANDICAP_PRESET_1 + 2.
  for (int p = 1; p <= kHandicapPresets; ++p)
    presets_->addItem(ToQString(GetMessageTextPlain(msg::M_HANDICAP_PRESET_1 + p - 1)));
  if (lastPreset_ != nullptr && *lastPreset_ >= 1 && *lastPreset_ <= kHandicapPresets)
    presets_->setCurrentRow(*lastPreset_ - 1);
  // Only a click applies a preset; the setCurrentRow above just highlights the last one and leaves
  // the values alone.
  connect(presets_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ChoosePreset(presets_->row(item) + 1); });
  right->addWidget(presetLabel);
  right->addWidget(presets_);
  right->addWidget(MakeStandardButtons());
  // Comes last because Show uses the sliders, labels and piece boxes created above.
  Show(record_);
}

void ModalDialogHAND_OPT::Show(const HandicapRecord& record) {
  // A copy, because Field hands out pointers to non-const fields.
  HandicapRecord r = record;
  const int base = r.BaseStrength;
  // The strength range moves with the record's base strength and must be set before the value,
  // which the slider would otherwise clamp to the old range.
  sliders_[kStrength]->setRange(base - kStrengthBelowBaseMin, base - kStrengthBelowBaseMax);
  limits_[0]->setText(QString::number(base - kStrengthBelowBaseMin));
  limits_[1]->setText(QString::number(base - kStrengthBelowBaseMax));
  for (int i = 0; i < kSliders; ++i) {
    sliders_[static_cast<size_t>(i)]->setValue(*Field(r, i));
    // The texts follow the value even when the slider did not move.
    if (i == kStrength) strengthText_->setText(QString::number(sliders_[kStrength]->value()));
    if (i == kEvalRange) evalText_->setText(ToQString(zh::EvalRangeText(sliders_[kEvalRange]->value())));
  }
  for (size_t b = 0; b < pieces_.size(); ++b) pieces_[b]->setChecked((r.Pieces & kPieceBits[b]) != 0);
}

// Starting from record_ keeps fields such as BaseStrength. Pieces is rebuilt from zero, so only
// the bits of the six boxes can be set in the result.
HandicapRecord ModalDialogHAND_OPT::Shown() const {
  HandicapRecord r = record_;
  for (int i = 0; i < kSliders; ++i) *Field(r, i) = static_cast<int16_t>(sliders_[static_cast<size_t>(i)]->value());
  r.Pieces = 0;
  for (size_t b = 0; b < pieces_.size(); ++b)
    if (pieces_[b]->isChecked()) r.Pieces = static_cast<int16_t>(r.Pieces | kPieceBits[b]);
  return r;
}

void ModalDialogHAND_OPT::SetHandicap(const HandicapRecord& record) {
  record_ = record;
  Show(record_);
}

void ModalDialogHAND_OPT::GetHandicap(HandicapRecord& record) const {
  record = Shown();
  record.FunScheme = 0;
}

void ModalDialogHAND_OPT::ChoosePreset(int preset) {
  if (preset < 1 || preset > kHandicapPresets) return;
  // For every preset but the last, the values on the controls are kept in record_ before they are
  // replaced. The last preset leaves record_ alone, so after an edit, preset 3 and then the last
  // one, ApplyHandicapPreset still receives the edited values as its third argument.
  if (preset != kHandicapPresets) record_ = Shown();
  presets_->setCurrentRow(preset - 1);
  Show(ApplyHandicapPreset(preset, Shown(), record_));
  // Written at the choice, not at OK, so the number stays even if the dialog is cancelled.
  if (lastPreset_ != nullptr) *lastPreset_ = static_cast<int16_t>(preset);
}

bool RunHandicapDialog(QWidget* parent, HandicapRecord& record, int16_t* lastPreset) {
  ModalDialogHAND_OPT dialog(parent, lastPreset);
  dialog.SetHandicap(record);
  // On Cancel the caller's record is left untouched.
  if (!dialog.Run()) return false;
  dialog.GetHandicap(record);
  return true;
}

}  // namespace zh
