/*
 * Builds the options dialog from the current settings and passes the answers on after OK. The
 * constructor fills the controls from ReadOptions, Choice reads them back into a fresh
 * OptionsChoice, and RunOptionsDialog hands that to ApplyOptions. The talk setting is the
 * exception: it is changed in the live AppParams while the dialog is open, so the runner saves it
 * beforehand and restores it on Cancel. Click handlers keep the boxes for spoken remarks, spoken
 * moves and the talking coach consistent with one another.
 */
#include "app/ui/options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "app/ui/talk_file_dialog.h"
#include "core/services.h"

namespace zh {
namespace {
QString Text(int id) { return MenuText(GetMessageText(id)); }
// Check box ids and their texts, in the order of the dialog.
struct BoxRow {
  int id;
  int text;
};
// The row order gives both the order on screen and the tab order. Only the ids tie a box to its
// setting, so rows can be moved freely, but an id has to agree with BoxId and with the values
// array in the constructor.
constexpr BoxRow kBoxes[] = {{1, msg::M_RECORD_TIME}, {6, msg::M_RECORD_EVALS}, {2, msg::M_TALKING_COACH},
                             {5, msg::M_SPOKEN_REMARKS}, {7, msg::M_READ_NOTA},  {4, msg::M_SOUND},
                             {8, msg::M_ECO_DISPLAY},  {10, msg::M_MOVE_BEEP},  {3, msg::M_MUSIC},
                             {9, msg::M_SECOND_MUSIC}};
enum BoxId { kRecordTime = 1, kChatter = 2, kMusic = 3, kSound = 4, kTalk = 5, kRecordEvals = 6, kReadNota = 7,
             kEco = 8, kCantus = 9, kMoveBeep = 10 };
}  // namespace

// The dialog keeps a reference to app and writes its talk setting while open, so app must outlive
// it; playing is only read here.
ModalDialogOPTIONS::ModalDialogOPTIONS(QWidget* parent, AppParams& app, const PlayingParams& playing)
    : ModalWithPalette(parent, kResourceId, kHelpId), app_(app) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_OPTIONS_TITLE)));
  const OptionsChoice c = ReadOptions(app, playing);
  auto* top = new QGridLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, 0, 3, 1, Qt::AlignTop);

  auto* boxes = new QGroupBox(Text(msg::M_COACH_AND_SOUND), this);
  Register(ControlKind::GroupBox, 3, boxes);
  auto* boxLayout = new QVBoxLayout(boxes);
  QWidget* previous = nullptr;
  for (const BoxRow& row : kBoxes) {
    auto* box = new QCheckBox(Text(row.text), boxes);
    boxLayout->addWidget(box);
    Register(ControlKind::CheckBox, row.id, box);
    if (previous) setTabOrder(previous, box);
    previous = box;
  }
  // Indexed by box id, which starts at 1, so slot 0 is a filler: values[5] is c.talk because kTalk
  // is 5. A new id needs its entry at the matching place and a higher loop limit.
  const bool values[] = {false, c.recordTime, c.chatter, c.music, c.sound, c.talk,
                         c.recordEvals, c.readNota, c.ecoDisplay, c.cantus, c.moveBeep};
  for (int id = 1; id <= 10; ++id) Box(id)->setChecked(values[id]);
  // Disabling a box keeps its tick, so Choice still returns the stored setting when the folder is
  // missing.
  Box(kMusic)->setEnabled(Coach().HasMusicFolder());
  Box(kCantus)->setEnabled(Coach().HasMusicFolder() && Coach().HasSecondMusicFolder());
  Box(kReadNota)->setEnabled(Coach().HasSpokenMoves());
  auto* talkFile = new QPushButton(Text(msg::M_TALK_FILE), boxes);
  // Buttons in a QDialog are auto-default, so with the focus here Enter would open the talk-file
  // dialog instead of reaching the dialog's default button.
  talkFile->setAutoDefault(false);
  boxLayout->addWidget(talkFile);
  Register(ControlKind::PushButton, 1, talkFile);
  // Said when one of the two coach boxes changes the other: the spoken remarks are the
  // talking coach's remarks, spoken.
  talkNote_ = new QLabel(ToQString(GetMessageTextPlain(msg::M_TALK_NEEDS_COACH)), boxes);
  talkNote_->setWordWrap(true);
  talkNote_->setVisible(false);
  boxLayout->addWidget(talkNote_);
  top->addWidget(boxes, 0, 1, 3, 1);

  auto* right = new QVBoxLayout;
  top->addLayout(right, 0, 2, 3, 1);
  auto* notation = new QGroupBox(ToQString(GetMessageTextPlain(msg::M_NOTATION_PANE)), this);
  auto* notationLayout = new QVBoxLayout(notation);
  // Radio buttons with the same parent exclude each other. The group box as parent keeps this pair
  // independent of the three resign buttons, which have a group box of their own.
  figurines_ = new QRadioButton(Text(msg::M_FIGURINES), notation);
  letters_ = new QRadioButton(Text(msg::M_PIECE_LETTERS), notation);
  notationLayout->addWidget(figurines_), notationLayout->addWidget(letters_);
  (c.figurines ? figurines_ : letters_)->setChecked(true);
  Register(ControlKind::GroupBox, 1, notation);
  Register(ControlKind::RadioButton, 1, figurines_), Register(ControlKind::RadioButton, 2, letters_);
  right->addWidget(notation);

  auto* fields = new QGridLayout;
  right->addLayout(fields);
  hintDepth_ = new QSpinBox(this);
  hintDepth_->setRange(1, 99);
  hintDepth_->setValue(c.hintDepth);
  blunder_ = new QSpinBox(this);
  // The range has to come before the value: a new spin box runs from 0 to 99, so a stored 250
  // would be cut to 99.
  blunder_->setRange(0, 9999);
  blunder_->setValue(c.blunderThresh);
  drive_ = new QLineEdit(ToQString(c.cdDrive), this);
  drive_->setMaxLength(1);
  // One letter or nothing; the question mark lets the field be left empty.
  drive_->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z]?"), drive_));
  auto* l1 = new QLabel(Text(msg::M_HINT_DEPTH), this);
  auto* l3 = new QLabel(Text(msg::M_BLUNDER_THRESHOLD), this);
  auto* l2 = new QLabel(Text(msg::M_DATA_DRIVE), this);
  l1->setBuddy(hintDepth_), l3->setBuddy(blunder_), l2->setBuddy(drive_);
  fields->addWidget(l1, 0, 0), fields->addWidget(hintDepth_, 0, 1);
  fields->addWidget(l3, 1, 0), fields->addWidget(blunder_, 1, 1);
  fields->addWidget(l2, 2, 0), fields->addWidget(drive_, 2, 1);
  Register(ControlKind::Edit, 1, hintDepth_), Register(ControlKind::Edit, 2, blunder_);
  Register(ControlKind::Edit, 3, drive_);

  auto* resign = new QGroupBox(ToQString(GetMessageTextPlain(msg::M_RESIGN_GROUP)), this);
  auto* resignLayout = new QVBoxLayout(resign);
  const int resignTexts[3] = {msg::M_RESIGN_NEVER, msg::M_RESIGN_LATE, msg::M_RESIGN_EARLY};
  for (int i = 0; i < 3; ++i) {
    resign_[i] = new QRadioButton(Text(resignTexts[i]), resign);
    resignLayout->addWidget(resign_[i]);
    // Ids 1 and 2 belong to the notation pair, so these three take 3, 4 and 5.
    Register(ControlKind::RadioButton, 3 + i, resign_[i]);
  }
  // c.resign is used as an array index and must be 0, 1 or 2; Choice returns the same numbers.
  resign_[c.resign]->setChecked(true);
  Register(ControlKind::GroupBox, 2, resign);
  right->addWidget(resign);
  top->addWidget(MakeStandardButtons(), 3, 0, 1, 3);

  // Connected to clicked, not toggled: setChecked does not emit clicked, so the handlers can
  // change each other's boxes without setting one another off.
  connect(Box(kTalk), &QCheckBox::clicked, this, &ModalDialogOPTIONS::OnTalk);
  connect(Box(kReadNota), &QCheckBox::clicked, this, &ModalDialogOPTIONS::OnReadNota);
  connect(Box(kChatter), &QCheckBox::clicked, this, &ModalDialogOPTIONS::OnChatter);
  connect(talkFile, &QPushButton::clicked, this, &ModalDialogOPTIONS::OnTalkFile);
  Box(kRecordTime)->setFocus();
}

// Looks the box up by its registered id, so it works only after the loop over kBoxes has run.
QCheckBox* ModalDialogOPTIONS::Box(int id) const { return ControlAs<QCheckBox>(ControlKind::CheckBox, id); }

void ModalDialogOPTIONS::OnTalk(bool checked) {
  if (!checked) return;
  Box(kReadNota)->setChecked(false);
  // The live setting is switched on before the talk-file dialog is asked, and the box then takes
  // whatever value the call left there.
  app_.talk = true;
  AskTalkFile(this, app_, false);
  update();
  Box(kTalk)->setChecked(app_.talk);
  // The coach speaks only the remarks it makes: it comes on with its spoken remarks,
  // and the dialog says why.
  if (!Box(kChatter)->isChecked()) talkNote_->setVisible(true);
  Box(kChatter)->setChecked(true);
}

// Spoken moves and spoken remarks exclude each other; OnTalk clears this box in the opposite case.
void ModalDialogOPTIONS::OnReadNota(bool checked) {
  if (checked) Box(kTalk)->setChecked(false);
}

void ModalDialogOPTIONS::OnChatter(bool checked) {
  if (checked || !Box(kTalk)->isChecked()) return;
  Box(kTalk)->setChecked(false);
  talkNote_->setVisible(true);
}

void ModalDialogOPTIONS::OnTalkFile() {
  AskTalkFile(this, app_, true);
  update();
  Box(kTalk)->setChecked(app_.talk);
}

OptionsChoice ModalDialogOPTIONS::Choice() const {
  OptionsChoice c;
  c.recordTime = Box(kRecordTime)->isChecked();
  c.recordEvals = Box(kRecordEvals)->isChecked();
  c.chatter = Box(kChatter)->isChecked();
  c.talk = Box(kTalk)->isChecked();
  c.readNota = Box(kReadNota)->isChecked();
  c.sound = Box(kSound)->isChecked();
  c.ecoDisplay = Box(kEco)->isChecked();
  c.moveBeep = Box(kMoveBeep)->isChecked();
  c.music = Box(kMusic)->isChecked();
  c.cantus = Box(kCantus)->isChecked();
  c.figurines = figurines_->isChecked();
  c.hintDepth = hintDepth_->value();
  c.blunderThresh = blunder_->value();
  c.cdDrive = drive_->text().left(1).toStdString();
  // Tested from the last button down, with 0 as the answer when neither of the other two is set.
  c.resign = resign_[2]->isChecked() ? 2 : (resign_[1]->isChecked() ? 1 : 0);
  return c;
}

int RunOptionsDialog(QWidget* parent, AppParams& app, PlayingParams& playing) {
  if (Game().IsRatedGame()) return 1;
  // The talk setting may change while the dialog runs (the talk-file dialog); Cancel
  // puts it back.
  const bool talk = app.talk;
  const std::string talkPath = app.talkPath;
  // Kept from before ApplyOptions overwrites them, to tell below what was newly switched on.
  const bool sound = app.sound, readNota = app.readNota, music = app.music;
  ModalDialogOPTIONS dialog(parent, app, playing);
  if (!dialog.Run()) {
    // Only these two need restoring, since the other choices stay in the controls until
    // ApplyOptions runs.
    app.talk = talk;
    app.talkPath = talkPath;
    return 0;
  }
  const int answer = ApplyOptions(dialog.Choice(), app, playing);
  // Only a change from off to on counts: sound that was on before and after triggers nothing, and
  // several settings coming on together still make one call.
  if ((app.sound && !sound) || (app.talk && !talk) || (app.readNota && !readNota) || (app.music && !music))
    Coach().SoundSwitchedOn();
  return answer;
}

}  // namespace zh
