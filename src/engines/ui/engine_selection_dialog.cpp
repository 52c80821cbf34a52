/*
 * Lets the user choose an installed module and set its hash, colour and parameters for a
 * participant. A working copy of the participant's record is filled by SetSpec, and the colour
 * choice changes it directly. Name, title, path and hash are taken from the controls only when
 * GetSelection copies the record out, so a caller uses SetSpec, runs the dialog and then calls
 * GetSelection. A row of the list box is also the index into the module list.
 */
#include "engines/ui/engine_selection_dialog.h"

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/hash_memory.h"
#include "engines/ui/engine_params_dialog.h"

namespace zh {
namespace {

QString Message(int id) { return MenuText(GetMessageText(id)); }

// Filtering happens before the list box is filled, so rows and module indexes agree from the
// start.
InstalledEngineList PlayingModules(const std::string& folder) {
  InstalledEngineList list(folder);
  list.RemoveStartingWith("Mate");
  return list;
}

// The packed colour holds red in the low byte, then green, then blue.
QColor Unpacked(uint32_t c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }
// Red 255, green 128, blue 0 gives 0x0080FF. Alpha is dropped.
uint32_t Packed(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

}  // namespace

ModalENGINE::ModalENGINE(QWidget* parent, EngineTable& table, std::string enginesFolder, int32_t window,
                         uint64_t physicalKb)
    : ModalWithPalette(parent, kResourceId),
      table_(table),
      folder_(std::move(enginesFolder)),
      window_(window),
      modules_(PlayingModules(folder_)) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_SELECT_AN_ENGINE)));
  // QColorDialog returns an invalid colour on cancel; that becomes an empty optional, which
  // ChooseColour takes as no change.
  pickColour_ = [](QWidget* owner, QColor initial) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial, owner);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  editParams_ = [this](eng::ParameterList& list, const std::string& name) { return EditParameterList(this, list, name); };

  list_ = new QListWidget(this);
  list_->setGeometry(12, 12, 260, 220);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Items keep the order of modules_; sorting the list box would break the row-to-module match
  // that Selected and GetSelection rely on.
  for (const InstalledEngineList::Entry& entry : modules_.Entries()) list_->addItem(ToQString(entry.name));
  auto* hashLabel = new QLabel(Message(msg::M_ENGINE_SELECT_HASH_KB), this);
  hashLabel->setGeometry(12, 244, 130, 24);
  hash_ = new QSpinBox(this);
  hash_->setGeometry(150, 244, 90, 24);
  hash_->setRange(kParticipantHashMinKb, ParticipantHashMaxKb(physicalKb != 0 ? physicalKb : PhysicalMemoryKb()));
  // A starting value only; SetSpec replaces it with the participant's hash.
  hash_->setValue(table_.DefaultHashKb());
  hashLabel->setBuddy(hash_);
  auto* colour = new QPushButton(Message(msg::M_ENGINE_SELECT_COLOUR), this);
  colour->setGeometry(284, 12, 110, 28);
  auto* params = new QPushButton(Message(msg::M_ENGINE_SELECT_PARAMETERS) + "...", this);
  params->setGeometry(284, 48, 110, 28);
  auto* ok = new QPushButton(ToQString(GetMessageTextPlain(msg::M_OK)), this);
  ok->setGeometry(284, 168, 110, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Message(msg::M_CANCEL), this);
  cancel->setGeometry(284, 204, 110, 28);
  setFixedSize(406, 280);

  Register(ControlKind::ListBox, 1, list_);
  Register(ControlKind::FixedText, 1, hashLabel);
  Register(ControlKind::NumberField, 1, hash_);
  Register(ControlKind::PushButton, 1, colour);
  Register(ControlKind::PushButton, 2, params);
  Register(ControlKind::OkButton, 1, ok);
  Register(ControlKind::CancelButton, 1, cancel);

  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(colour, &QPushButton::clicked, this, &ModalENGINE::ChooseColour);
  connect(params, &QPushButton::clicked, this, &ModalENGINE::EditParams);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A list widget can have a current row that is not selected, so both are checked; -1 means no
// choice.
int ModalENGINE::Selected() const {
  const int row = list_->currentRow();
  if (row < 0 || row >= modules_.Count() || list_->selectedItems().isEmpty()) return -1;
  return row;
}

void ModalENGINE::SetSpec(const EngineSpec& participant) {
  participant_.Assign(participant);
  // The spin box clamps a hash outside its range, and GetSelection then returns the clamped value.
  hash_->setValue(participant_.hash);
  // A name that matches no module leaves the selection as it was.
  for (int i = 0; i < modules_.Count(); ++i)
    if (modules_.EngineName(i) == participant_.name) {
      list_->setCurrentRow(i);
      break;
    }
}

void ModalENGINE::GetSelection(EngineSpec& participant) const {
  const int row = Selected();
  if (row < 0) return;
  // The whole record is copied first; done after the assignments below, it would overwrite the
  // chosen name, path and hash.
  participant.Assign(participant_);
  participant.name = modules_.EngineName(row);
  participant.title = participant.name;
  participant.path = modules_.FileName(row);
  participant.hash = hash_->value();
}

void ModalENGINE::ChooseColour() {
  if (!pickColour_) return;
  // The colour goes into participant_ at once but reaches the caller only through GetSelection.
  if (const std::optional<QColor> chosen = pickColour_(this, Unpacked(participant_.color))) participant_.color = Packed(*chosen);
}

void ModalENGINE::EditParams() {
  const int row = Selected();
  if (row < 0) return;
  // The editor call gets the module's path joined with the folder, whereas GetSelection stores
  // FileName as it is.
  EditParticipantParameters(table_, window_, (std::filesystem::path(folder_) / modules_.FileName(row)).string(), participant_,
                            editParams_);
}

}  // namespace zh
