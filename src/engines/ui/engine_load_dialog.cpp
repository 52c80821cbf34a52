/*
 * Lets the user move engines between a loaded and an available list and set the hash size, then
 * puts the result into effect. The state of the lists is in choice_: a move changes it first, and
 * ShowLists then rebuilds both lists from it. FillLists reads the engines folder and sets the
 * starting values, so it comes before the dialog is shown. OK only closes the dialog; the caller
 * must then call Apply, which gathers the controls into one request for choice_.
 */
#include "engines/ui/engine_load_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_table.h"
#include "engines/hash_memory.h"

namespace zh {
namespace {

QString Message(int id) { return MenuText(GetMessageText(id)); }

}  // namespace

ModalDialogENG_LOAD::ModalDialogENG_LOAD(QWidget* parent, EngineTable& table, std::string enginesFolder,
                                         uint64_t physicalKb)
    : ModalWithPalette(parent, kResourceId), choice_(table, physicalKb), folder_(std::move(enginesFolder)) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_ENGINE_LOAD_CAPTION)));
  QLabel* picture = MakePicture(4);
  picture->setGeometry(12, 12, 64, 64);
  auto* loadedHeading = new QLabel(Message(msg::M_ENGINE_LOAD_LOADED), this);
  loadedHeading->setGeometry(88, 8, 200, 20);
  loaded_ = new QListWidget(this);
  loaded_->setGeometry(88, 30, 200, 180);
  auto* toLoaded = new QPushButton(ToQString(GetMessageTextPlain(msg::M_ENGINE_LOAD_TO_LOADED)), this);
  toLoaded->setGeometry(298, 80, 44, 28);
  auto* toAvailable = new QPushButton(ToQString(GetMessageTextPlain(msg::M_ENGINE_LOAD_TO_AVAILABLE)), this);
  toAvailable->setGeometry(298, 120, 44, 28);
  auto* availableHeading = new QLabel(Message(msg::M_ENGINE_LOAD_AVAILABLE), this);
  availableHeading->setGeometry(352, 8, 200, 20);
  available_ = new QListWidget(this);
  available_->setGeometry(352, 30, 200, 180);
  automatic_ = new QCheckBox(Message(msg::M_ENGINE_LOAD_BY_POSITION), this);
  automatic_->setGeometry(88, 218, 464, 22);

  auto* hashLabel = new QLabel(Message(msg::M_ENGINE_HASH_SIZE), this);
  hashLabel->setGeometry(88, 248, 100, 24);
  hash_ = new QSpinBox(this);
  hash_->setGeometry(190, 248, 80, 24);
  // Setting the range may already change the value. The handler that marks the size as edited is
  // connected further down, so this does not count as the user's edit.
  hash_->setRange(1, choice_.HashFieldMaxMb());
  hash_->setSuffix(QStringLiteral(" ") + ToQString(GetMessageTextPlain(msg::M_ENGINE_LOAD_MB)));
  hashLabel->setBuddy(hash_);
  // The presets fill rows of three: index 4 is in column 1 of row 1, at x 88 + 80 = 168 and y 280
  // + 24 = 304. Sizes are kept in KB and shown in MB, so 65536 would read 64 MB.
  for (size_t i = 0; i < presets_.size(); ++i) {
    auto* radio = new QRadioButton(QString::number(kHashPresets[i].kb / 1024) + QStringLiteral(" MB"), this);
    radio->setGeometry(88 + static_cast<int>(i % 3) * 80, 280 + static_cast<int>(i / 3) * 24, 78, 22);
    radio->setEnabled(choice_.PresetFits(i));
    // Only a preset that equals the table's default exactly is checked; with another default none
    // is.
    radio->setChecked(kHashPresets[i].kb == table.DefaultHashKb());
    presets_[i] = radio;
    connect(radio, &QRadioButton::clicked, this, [this, i] {
      SetHashMb(kHashPresets[i].kb / 1024);
      // SetHashMb suppresses the edit mark, so the click sets it itself. A preset equal to the
      // value already shown thus counts as the user's choice too.
      hashEdited_ = true;
    });
    Register(ControlKind::RadioButton, static_cast<int>(i) + 1, radio);
  }
  // Whole megabytes, rounded down: 2100000 KB shows as 2050MB.
  free_ = new QLabel(ToQString(GetMessageTextPlain(msg::M_ENGINE_LOAD_FREE_MEMORY) + ": " +
                               std::to_string(choice_.FreeKb() / 1024) + "MB"),
                     this);
  free_->setGeometry(352, 248, 200, 24);
  toAll_ = new QCheckBox(Message(msg::M_ENGINE_LOAD_HASH_TO_ALL), this);
  toAll_->setGeometry(88, 332, 464, 22);
  auto* ok = new QPushButton(ToQString(GetMessageTextPlain(msg::M_OK)), this);
  ok->setGeometry(352, 280, 96, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Message(msg::M_CANCEL), this);
  cancel->setGeometry(456, 280, 96, 28);
  setFixedSize(564, 366);

  Register(ControlKind::Image, 1, picture);
  Register(ControlKind::FixedText, 2, loadedHeading);
  Register(ControlKind::ListBox, 3, loaded_);
  Register(ControlKind::PushButton, 4, toLoaded);
  Register(ControlKind::PushButton, 5, toAvailable);
  Register(ControlKind::FixedText, 6, availableHeading);
  Register(ControlKind::ListBox, 7, available_);
  Register(ControlKind::CheckBox, 1, automatic_);
  Register(ControlKind::FixedText, 8, hashLabel);
  Register(ControlKind::NumberField, 9, hash_);
  Register(ControlKind::FixedText, 1, free_);
  Register(ControlKind::CheckBox, 10, toAll_);
  Register(ControlKind::OkButton, 12, ok);
  Register(ControlKind::CancelButton, 14, cancel);

  // valueChanged also comes for values set by the program; settingHash_ tells those from the
  // user's input.
  connect(hash_, &QSpinBox::valueChanged, this, [this] {
    if (!settingHash_) hashEdited_ = true;
  });
  connect(toLoaded, &QPushButton::clicked, this, &ModalDialogENG_LOAD::MoveToLoaded);
  connect(toAvailable, &QPushButton::clicked, this, &ModalDialogENG_LOAD::MoveToAvailable);
  // A double click moves the line the other way from its list. The slots take the list's current
  // row, which the click has just set.
  connect(loaded_, &QListWidget::itemDoubleClicked, this, &ModalDialogENG_LOAD::MoveToAvailable);
  connect(available_, &QListWidget::itemDoubleClicked, this, &ModalDialogENG_LOAD::MoveToLoaded);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The signal is emitted inside setValue, so the flag has to be up around just that call. A value
// outside the range is clamped: 4096 with a maximum of 2048 shows 2048.
void ModalDialogENG_LOAD::SetHashMb(int32_t mb) {
  settingHash_ = true;
  hash_->setValue(mb);
  settingHash_ = false;
}

// Reads the engines folder into choice_ and resets the controls. List rows are added in the order
// of the texts in choice_, because the move methods pass a row on as an index into them.
void ModalDialogENG_LOAD::FillLists(const SearchParams* settings) {
  choice_.Fill(folder_);
  loaded_->clear();
  available_->clear();
  for (const std::string& text : choice_.Loaded()) loaded_->addItem(ToQString(text));
  for (const std::string& text : choice_.Available()) available_->addItem(ToQString(text));
  if (loaded_->count() > 0) loaded_->setCurrentRow(0);
  if (available_->count() > 0) available_->setCurrentRow(0);
  SetHashMb(choice_.InitialHashMb());
  toAll_->setChecked(false);
  automatic_->setEnabled(settings != nullptr);
  // The null test comes first, since the settings may be missing; the box is then both disabled
  // and unchecked. With settings it is checked for EngineType 0 only.
  automatic_->setChecked(settings != nullptr && settings->EngineType == 0);
}

// Rebuilds both lists after a successful move, so that rows and indices in choice_ agree again.
// The source list returns to its first line and the target list goes to its last: with three
// entries, row 2. An empty list gets no current line.
void ModalDialogENG_LOAD::ShowLists(bool intoLoaded) {
  QListWidget* source = intoLoaded ? available_ : loaded_;
  QListWidget* target = intoLoaded ? loaded_ : available_;
  const std::vector<std::string>& sourceTexts = intoLoaded ? choice_.Available() : choice_.Loaded();
  const std::vector<std::string>& targetTexts = intoLoaded ? choice_.Loaded() : choice_.Available();
  source->clear();
  target->clear();
  for (const std::string& text : sourceTexts) source->addItem(ToQString(text));
  for (const std::string& text : targetTexts) target->addItem(ToQString(text));
  if (source->count() > 0) source->setCurrentRow(0);
  if (target->count() > 0) target->setCurrentRow(target->count() - 1);
}

void ModalDialogENG_LOAD::MoveToLoaded() {
  const int row = available_->currentRow();
  // A list can have a current row without a selected one, so both are tested before anything is
  // moved.
  if (row < 0 || available_->selectedItems().isEmpty()) return;
  // choice_ may refuse the move by returning false; the lists and their selection then stay as
  // they are.
  if (choice_.MoveToLoaded(static_cast<size_t>(row))) ShowLists(true);
}

void ModalDialogENG_LOAD::MoveToAvailable() {
  const int row = loaded_->currentRow();
  if (row < 0 || loaded_->selectedItems().isEmpty()) return;
  if (choice_.MoveToAvailable(static_cast<size_t>(row))) ShowLists(false);
}

// Reads the controls as they stand and leaves the work to choice_. The request carries the hash
// size together with whether the user set it, so a value that was only preset can be told from a
// chosen one. The outcome goes back to the caller unchanged.
EngineLoadChoice::Outcome ModalDialogENG_LOAD::Apply(ChessEngine* engine, bool attach, int32_t window, EnginePool* pool) {
  EngineLoadChoice::Request request;
  request.hashMb = hash_->value();
  request.hashEdited = hashEdited_;
  request.sendHashToAll = toAll_->isChecked();
  request.automaticSlot = automatic_->isChecked();
  EngineLoadChoice::Outcome outcome = choice_.Apply(request, window, pool, engine, attach);
  update();
  return outcome;
}

}  // namespace zh
