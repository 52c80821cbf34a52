/*
 * Lets the user pick one of seven kinds of level and edit the settings behind them. Edits go
 * straight into the caller's copy of the records, while the radio and the switches are read out
 * through Answer. Clicks drive the flow: changing a number or leaving an edit dialog clicks the
 * matching radio, the radio updates the switch state, and ShowSwitches puts that on the check
 * boxes. RunLevelsDialog runs all this inside RunLevelsCommand and reports whether the user
 * confirmed.
 */
#include "app/ui/commands/levels_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/services.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/handicap_dialog.h"

namespace zh {

namespace {

// Entry id - 1 belongs to radio id, so the order here fixes the radio numbers used throughout the
// dialog.
constexpr int kRadioTexts[7] = {msg::M_LEVEL_BLITZ,    msg::M_LEVEL_TOURNAMENT, msg::M_LEVEL_HANDICAP,
                                msg::M_LEVEL_FUN,      msg::M_LEVEL_QUIZ,       msg::M_LEVEL_DEPTH,
                                msg::M_LEVEL_TIME_PER_MOVE};
constexpr int kEditTexts[4] = {msg::M_LEVEL_EDIT_BLITZ, msg::M_LEVEL_EDIT_TOURN, msg::M_LEVEL_EDIT_HANDICAP,
                               msg::M_LEVEL_EDIT_QUIZ};
constexpr int kMaxDepth = 99;
constexpr int kMaxSeconds = 99999;

QString Text(int id) { return MenuText(GetMessageText(id)); }

}  // namespace

// The copy is held by reference and must outlive the dialog; the switches are the dialog's own.
// Cancelling does not undo edits already made in the copy, so the caller must discard it then.
ModalLEVELS::ModalLEVELS(QWidget* parent, LevelsCopy& copy, const LevelsAnswer& answer, int16_t* lastPreset)
    : ResourceDialog(kResourceId, kHelpId, parent), copy_(copy), switches_(answer.switches), lastPreset_(lastPreset) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_LEVELS_TITLE)));
  auto* grid = new QGridLayout(this);
  auto* group = new QButtonGroup(this);
  QWidget* previous = nullptr;
  auto chain = [&](QWidget* w) {
    if (previous) setTabOrder(previous, w);
    previous = w;
  };
  for (int id = 1; id <= 7; ++id) {
    auto* radio = new QRadioButton(Text(kRadioTexts[id - 1]), this);
    group->addButton(radio, id);
    radios_[static_cast<size_t>(id - 1)] = radio;
    grid->addWidget(radio, id - 1, 0);
    Register(ControlKind::RadioButton, id, radio);
    // The clicked signal comes from the user and from click(), but not from setChecked. Showing
    // the initial radio therefore leaves the given switches alone.
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnRadio(id); });
    chain(radio);
  }
  // The edit buttons stand beside their radios (blitz, tournament, handicap, quiz).
  const int editRows[4] = {0, 1, 2, 4};
  for (int b = 1; b <= 4; ++b) {
    auto* button = new QPushButton(Text(kEditTexts[b - 1]), this);
    button->setAutoDefault(false);
    grid->addWidget(button, editRows[b - 1], 1);
    Register(ControlKind::PushButton, b, button);
    chain(button);
  }
  connect(ControlAs<QPushButton>(ControlKind::PushButton, 1), &QPushButton::clicked, this, &ModalLEVELS::EditBlitz);
  connect(ControlAs<QPushButton>(ControlKind::PushButton, 2), &QPushButton::clicked, this,
          &ModalLEVELS::EditTournament);
  connect(ControlAs<QPushButton>(ControlKind::PushButton, 3), &QPushButton::clicked, this,
          &ModalLEVELS::EditHandicap);
  connect(ControlAs<QPushButton>(ControlKind::PushButton, 4), &QPushButton::clicked, this, &ModalLEVELS::EditQuiz);

  depth_ = new QSpinBox(this);
  depth_->setRange(1, kMaxDepth);
  depth_->setValue(copy_.params.SearchDepth);
  grid->addWidget(depth_, 5, 1);
  Register(ControlKind::NumberField, 1, depth_);
  chain(depth_);
  seconds_ = new QSpinBox(this);
  seconds_->setRange(0, kMaxSeconds);
  seconds_->setValue(copy_.secondsPerMove);
  grid->addWidget(seconds_, 6, 1);
  Register(ControlKind::NumberField, 2, seconds_);
  chain(seconds_);
  // Connected after the initial setValue calls, so opening the dialog neither writes these fields
  // nor changes the radio. Later changes select the level they belong to: index 5 is radio 6,
  // search depth.
  connect(depth_, &QSpinBox::valueChanged, this, [this](int v) {
    copy_.depth = static_cast<int16_t>(v);
    if (!showing_) radios_[5]->click();
  });
  connect(seconds_, &QSpinBox::valueChanged, this, [this](int v) {
    copy_.secondsPerMove = v;
    if (!showing_) radios_[6]->click();
  });

  perm_ = new QCheckBox(Text(msg::M_PERM_BRAIN), this);
  conference_ = new QCheckBox(Text(msg::M_CONFERENCE), this);
  tutor_ = new QCheckBox(Text(msg::M_MOVE_LIST_TUTOR), this);
  Register(ControlKind::CheckBox, 3, perm_);
  Register(ControlKind::CheckBox, 1, conference_);
  Register(ControlKind::CheckBox, 2, tutor_);
  grid->addWidget(perm_, 7, 0, 1, 2);
  grid->addWidget(conference_, 8, 0, 1, 2);
  grid->addWidget(tutor_, 9, 0, 1, 2);
  chain(perm_);
  chain(conference_);
  chain(tutor_);
  // These use clicked rather than toggled, so the setChecked calls in ShowSwitches do not come
  // back into OnSwitch.
  connect(perm_, &QCheckBox::clicked, this, [this](bool on) { OnSwitch(3, on); });
  connect(conference_, &QCheckBox::clicked, this, [this](bool on) { OnSwitch(1, on); });
  connect(tutor_, &QCheckBox::clicked, this, [this](bool on) { OnSwitch(2, on); });
  grid->addWidget(MakeStandardButtons(), 10, 0, 1, 2);

  // The radio must be 1 to 7, as it is used as an index without a check.
  radios_[static_cast<size_t>(answer.radio - 1)]->setChecked(true);
  ShowSwitches();
}

// The group is exclusive, so at most one radio is checked. If none is, the radio keeps the default
// of LevelsAnswer.
LevelsAnswer ModalLEVELS::Answer() const {
  LevelsAnswer a;
  // The first checked radio, in the order 1 to 7.
  for (int id = 1; id <= 7; ++id) {
    if (radios_[static_cast<size_t>(id - 1)]->isChecked()) {
      a.radio = id;
      break;
    }
  }
  a.switches = switches_;
  return a;
}

// Takes the state the controls show now together with the copy, so it must run while the dialog
// still exists.
void ModalLEVELS::Apply(ChessEngine& engine, PlayingParams& playing, EngineManager* manager) {
  const LevelsAnswer a = Answer();
  LevelsApply(engine, playing, manager).Apply(a.radio, a.switches, copy_);
}

// The rules for which switches a level allows are applied to the record first; the check boxes
// then follow it.
void ModalLEVELS::OnRadio(int id) {
  OnLevelRadio(id, switches_);
  ShowSwitches();
}

// Box 3 is the permanent brain switch with its own rule. Boxes 1 and 2 share the exclusive rule,
// which receives true for conference and false for tutor.
void ModalLEVELS::OnSwitch(int box, bool checked) {
  if (box == 3)
    OnPermSwitch(checked, switches_);
  else
    OnExclusiveSwitch(box == 1, checked, switches_);
  ShowSwitches();
}

// The record decides, not the boxes: a click that the rules turned down is reset here, and one
// that changed another switch shows up there too.
void ModalLEVELS::ShowSwitches() {
  showing_ = true;
  perm_->setEnabled(switches_.permEnabled);
  conference_->setEnabled(switches_.conferenceEnabled);
  tutor_->setEnabled(switches_.tutorEnabled);
  perm_->setChecked(switches_.perm);
  conference_->setChecked(switches_.conference);
  tutor_->setChecked(switches_.tutor);
  showing_ = false;
}

// The radio is clicked even after a cancel, so opening the editor selects blitz while the old time
// control stays.
void ModalLEVELS::EditBlitz() {
  ModalDialogBLITZ_CLOCK dialog(this);
  dialog.SetTimeControl(copy_.blitz);
  if (dialog.exec() == QDialog::Accepted) dialog.GetTimeControl(copy_.blitz);
  radios_[0]->click();
}

void ModalLEVELS::EditTournament() {
  ModalDialogTOURN_CLOCK dialog(this);
  dialog.SetTimeControl(copy_.tournament);
  if (dialog.exec() == QDialog::Accepted) dialog.GetTimeControl(copy_.tournament);
  radios_[1]->click();
}

// The handicap dialog works on a local record, so whatever it does to it before a cancel never
// reaches the copy.
void ModalLEVELS::EditHandicap() {
  HandicapRecord edited = copy_.handicap;
  if (RunHandicapDialog(this, edited, lastPreset_)) copy_.handicap = edited;
  radios_[2]->click();
}

void ModalLEVELS::EditQuiz() {
  QuizChoice edited = copy_.quiz;
  if (QuizOptions().Run(edited)) copy_.quiz = edited;
  // Index 4 is radio 5, quiz; the fun level at index 3 has no edit button, so button and radio
  // numbers part here.
  radios_[4]->click();
}

bool RunLevelsDialog(QWidget* parent, ChessEngine& engine, PlayingParams& playing, EngineManager* manager,
                     GameManager* game, int16_t* lastPreset) {
  // On cancel the callback returns false and leaves the answer untouched, though the copy may
  // already hold edits. On OK the answer must be read before the dialog goes out of scope.
  return RunLevelsCommand(engine, playing, manager, game, [&](LevelsCopy& copy, LevelsAnswer& answer) {
    ModalLEVELS dialog(parent, copy, answer, lastPreset);
    if (!dialog.Run()) return false;
    answer = dialog.Answer();
    return true;
  });
}

}  // namespace zh
