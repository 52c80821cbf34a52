/*
 * Edits one match participant: engine, book, title, hash size, Elo and own engine parameters.
 * SetSpec copies the participant into participant_ and fills the controls, and GetSpec later
 * builds the result from both. Engine path, book and parameters live in participant_ and change as
 * soon as they are chosen, while title, hash and Elo are read from their fields only in GetSpec.
 * The engine's name is kept in shownName_ beside its label.
 */
#include "engines/ui/participant_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "shell/message_ids.h"
#include "widgets/dialogs.h"
#include "core/services.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/hash_memory.h"
#include "engines/installed_engines.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/engine_params_dialog.h"

namespace zh {
namespace {

// The spin box clamps to this, so a participant rated 3300 would be shown, and returned by
// GetSpec, as 3200.
constexpr int kEloMax = 3200;

QString Message(int id) { return MenuText(GetMessageText(id)); }

// The modules of the folder but the mate searcher, as the engine buttons offer them.
InstalledEngineList PlayingModules(const std::string& folder) {
  InstalledEngineList list(folder);
  list.RemoveStartingWith("Mate");
  return list;
}

}  // namespace

// Places the controls at fixed positions, registers them and connects the buttons. A physicalKb of
// 0 means that the machine's own memory size sets the upper hash limit.
ModalENGSPEC::ModalENGSPEC(QWidget* parent, EngineTable& table, std::string enginesFolder, int32_t window,
                           uint64_t physicalKb)
    : ModalWithPalette(parent, kResourceId), table_(table), folder_(std::move(enginesFolder)), window_(window) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_PARTICIPANT_CAPTION)));
  editParams_ = [this](eng::ParameterList& list, const std::string& name) { return EditParameterList(this, list, name); };
  pickBook_ = InstalledEngineDialogLinks().pickBook;

  auto* engine = new QPushButton(Message(msg::M_PARTICIPANT_ENGINE_BUTTON), this);
  engine->setGeometry(12, 12, 110, 26);
  name_ = new QLabel(this);
  name_->setGeometry(132, 12, 260, 26);
  auto* book = new QPushButton(Message(msg::M_PARTICIPANT_BOOK_BUTTON), this);
  book->setGeometry(12, 46, 110, 26);
  book_ = new QLabel(this);
  book_->setGeometry(132, 46, 260, 26);
  auto* editParams = new QPushButton(Message(msg::M_ENGINE_SELECT_PARAMETERS) + "...", this);
  editParams->setGeometry(12, 80, 110, 26);
  params_ = new QCheckBox(Message(msg::M_PARTICIPANT_OWN_PARAMETERS), this);
  params_->setGeometry(132, 80, 260, 26);

  auto* titleLabel = new QLabel(Message(msg::M_PRINT_TITLE_LABEL), this);
  titleLabel->setGeometry(12, 120, 110, 24);
  title_ = new QLineEdit(this);
  title_->setGeometry(132, 120, 260, 24);
  titleLabel->setBuddy(title_);
  auto* hashLabel = new QLabel(Message(msg::M_ENGINE_SELECT_HASH_KB), this);
  hashLabel->setGeometry(12, 152, 110, 24);
  hash_ = new QSpinBox(this);
  hash_->setGeometry(132, 152, 90, 24);
  // The range has to be set before the value: a new spin box allows only 0 to 99 and would cut the
  // default hash size down to that.
  hash_->setRange(kParticipantHashMinKb, ParticipantHashMaxKb(physicalKb != 0 ? physicalKb : PhysicalMemoryKb()));
  hash_->setValue(table_.DefaultHashKb());
  hashLabel->setBuddy(hash_);
  auto* eloLabel = new QLabel(Message(msg::M_PARTICIPANT_ELO), this);
  eloLabel->setGeometry(12, 184, 110, 24);
  elo_ = new QSpinBox(this);
  elo_->setGeometry(132, 184, 90, 24);
  elo_->setRange(0, kEloMax);
  eloLabel->setBuddy(elo_);

  auto* ok = new QPushButton(ToQString(GetMessageTextPlain(msg::M_OK)), this);
  ok->setGeometry(92, 224, 100, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Message(msg::M_CANCEL), this);
  cancel->setGeometry(212, 224, 100, 28);
  // The size follows from the positions above plus a margin of 12: 132 + 260 + 12 = 404 wide and
  // 224 + 28 + 12 = 264 high. Moving a control at the edge means changing it here too.
  setFixedSize(404, 264);

  Register(ControlKind::PushButton, 1, engine);
  Register(ControlKind::FixedText, 2, name_);
  Register(ControlKind::PushButton, 2, book);
  Register(ControlKind::FixedText, 4, book_);
  Register(ControlKind::PushButton, 3, editParams);
  Register(ControlKind::CheckBox, 1, params_);
  Register(ControlKind::FixedText, 1, titleLabel);
  Register(ControlKind::Edit, 1, title_);
  Register(ControlKind::FixedText, 3, hashLabel);
  Register(ControlKind::NumberField, 1, hash_);
  Register(ControlKind::FixedText, 5, eloLabel);
  Register(ControlKind::NumberField, 2, elo_);
  Register(ControlKind::OkButton, 1, ok);
  Register(ControlKind::CancelButton, 1, cancel);

  connect(engine, &QPushButton::clicked, this, &ModalENGSPEC::SelectEngine);
  connect(book, &QPushButton::clicked, this, &ModalENGSPEC::SelectBook);
  connect(editParams, &QPushButton::clicked, this, &ModalENGSPEC::EditParams);
  // Uses clicked and not toggled, because setChecked doesn't emit clicked. SetSpec and EditParams
  // can thus set the box without opening the parameter editor or clearing the values.
  connect(params_, &QCheckBox::clicked, this, &ModalENGSPEC::OnParamsCheck);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Changes the label and shownName_ together, since GetSpec and SelectEngine read the string and
// not the label.
void ModalENGSPEC::ShowName(const std::string& name) {
  shownName_ = name;
  name_->setText(ToQString(name));
}

// Copies the participant first and fills the controls from that copy. Hash and Elo values outside
// their ranges are clamped by the spin boxes, and GetSpec then returns the clamped values.
void ModalENGSPEC::SetSpec(const EngineSpec& participant) {
  participant_.Assign(participant);
  title_->setText(ToQString(participant_.title));
  hash_->setValue(participant_.hash);
  ShowName(participant_.name);
  book_->setText(ToQString(participant_.book));
  elo_->setValue(participant_.elo);
  params_->setChecked(participant_.ParamCount() > 0);
}

// Starts from participant_, which carries the path, book and parameters, and then overwrites the
// four values the controls and shownName_ hold. Assigning participant_ last would bring back the
// old ones.
void ModalENGSPEC::GetSpec(EngineSpec& participant) const {
  participant.Assign(participant_);
  participant.hash = hash_->value();
  participant.name = shownName_;
  participant.title = title_->text().toStdString();
  participant.elo = elo_->value();
}

void ModalENGSPEC::SelectEngine() {
  const InstalledEngineList modules = PlayingModules(folder_);
  class ListDialog dialog(this, ToQString(GetMessageText(msg::M_SELECT_AN_ENGINE)), 16, 350);
  for (int i = 0; i < modules.Count(); ++i) {
    dialog.AddLine(ToQString(modules.EngineName(i)));
    // Selects the current engine's row, so accepting at once keeps the choice.
    if (modules.EngineName(i) == shownName_) dialog.List().setCurrentRow(i);
  }
  // With no modules the list isn't opened at all; the rating lookup below still runs.
  if (modules.Count() > 0 && dialog.exec() == QDialog::Accepted) {
    const int chosen = dialog.SelectedLine();
    if (chosen >= 0 && chosen < modules.Count()) {
      ShowName(modules.EngineName(chosen));
      // Fills the title only when it is empty, so a title the user typed survives a change of
      // engine.
      if (title_->text().isEmpty()) title_->setText(ToQString(shownName_));
      // Stored relative to folder_; EditParams joins the two again.
      participant_.path = modules.FileName(chosen);
    }
  }
  // Runs after Cancel as well. The lookup works on a temporary participant built from what is
  // shown, and only its Elo goes back into the dialog.
  if (ratings_ != nullptr) {
    EngineSpec shown;
    GetSpec(shown);
    shown.LookUpRating(ratings_);
    elo_->setValue(shown.elo);
  }
}

// The picker starts from the current book and changes a local copy, so cancelling leaves both
// participant_ and the label as they were.
void ModalENGSPEC::SelectBook() {
  std::string chosen = participant_.book;
  if (!pickBook_ || !pickBook_(chosen)) return;
  participant_.book = chosen;
  book_->setText(ToQString(chosen));
}

void ModalENGSPEC::EditParams() {
  // An empty path is kept empty on purpose: joined with the folder it would name the folder
  // itself, and the test below would take that for an engine.
  const std::string path = participant_.path.empty() ? std::string() : (std::filesystem::path(folder_) / participant_.path).string();
  if (!path.empty() && EditParticipantParameters(table_, window_, path, participant_, editParams_)) params_->setChecked(true);
  // The box shows whether the participant holds values, whatever the editing gave.
  params_->setChecked(participant_.ParamCount() > 0);
}

// Ticking opens the parameter editor, and EditParams clears the tick again if the participant ends
// up with no values. Unticking drops the values at once by setting their count to 0.
void ModalENGSPEC::OnParamsCheck(bool ticked) {
  if (ticked) {
    EditParams();
  } else {
    participant_.SetParamCount(0);
  }
}

}  // namespace zh
