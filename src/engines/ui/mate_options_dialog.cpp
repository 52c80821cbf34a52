/*
 * Lets the user pick a loaded mate search engine and a kind of mate search, and puts that engine
 * into the mate slot. RunMateOptions drives it: the constructor sees to a mate engine, SetLevel
 * checks a kind and fills the list, and after OK GetLevel reads the choice back. The selected
 * engine's option bits decide which kind buttons are enabled, and GetLevel uses that same enabled
 * state to accept or refuse the choice. The list is refilled only while refresh_ is set.
 */
#include "engines/ui/mate_options_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_table.h"
#include "engines/mate_engines.h"
#include "engines/mate_modules.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/engine_params_dialog.h"

namespace zh {
namespace {
QString Text(int id) { return MenuText(GetMessageText(id)); }
// Counted in moves, as the field shows them; GetLevel converts the value with MateDepthPlies.
constexpr int kMaxMoves = 99;
}  // namespace

ModalDialogMATE_OPT::ModalDialogMATE_OPT(QWidget* parent, EngineTable& table, int32_t window,
                                         const std::string& enginesFolder)
    : ModalWithPalette(parent, kResourceId), table_(table) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_MATE_TITLE)));
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  top->addLayout(right);

  auto* kinds = new QGroupBox(Text(msg::M_MATE_KIND_GROUP), this);
  Register(ControlKind::GroupBox, 5, kinds);
  auto* kindColumn = new QVBoxLayout(kinds);
  auto* group = new QButtonGroup(this);
  const int texts[3] = {msg::M_MATE_KIND_DIRECT, msg::M_MATE_KIND_SELF, msg::M_MATE_KIND_HELP};
  for (int k = 0; k < 3; ++k) {
    QRadioButton*& radio = radios_[static_cast<size_t>(k)];
    radio = new QRadioButton(Text(texts[k]), kinds);
    // The button's index is the kind used throughout: it picks the entry in radios_,
    // kMateOptionBits and kMateLevelTypes. The order of the texts above must match those tables.
    group->addButton(radio, k);
    Register(ControlKind::RadioButton, k + 2, radio);
    kindColumn->addWidget(radio);
  }
  right->addWidget(kinds);

  auto* depthRow = new QHBoxLayout;
  auto* depthLabel = new QLabel(Text(msg::M_MATE_DEPTH), this);
  depth_ = new QSpinBox(this);
  depth_->setRange(1, kMaxMoves);
  depth_->setValue(kDefaultMoves);
  depthLabel->setBuddy(depth_);
  Register(ControlKind::FixedText, 6, depthLabel);
  Register(ControlKind::NumberField, 7, depth_);
  depthRow->addWidget(depthLabel);
  depthRow->addWidget(depth_);
  right->addLayout(depthRow);

  auto* enginesLabel = new QLabel(Text(msg::M_MATE_ENGINES), this);
  list_ = new QListWidget(this);
  enginesLabel->setBuddy(list_);
  Register(ControlKind::FixedText, 8, enginesLabel);
  Register(ControlKind::ListBox, 9, list_);
  right->addWidget(enginesLabel);
  right->addWidget(list_);
  connect(list_, &QListWidget::currentRowChanged, this, &ModalDialogMATE_OPT::SelectionChanged);

  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton(Text(msg::M_COMPOPT_LOAD), this);
  auto* params = new QPushButton(Text(msg::M_ENGINE_PARAMETERS), this);
  load->setAutoDefault(false);
  params->setAutoDefault(false);
  Register(ControlKind::PushButton, 10, load);
  Register(ControlKind::PushButton, 11, params);
  connect(load, &QPushButton::clicked, this, &ModalDialogMATE_OPT::LoadEngines);
  connect(params, &QPushButton::clicked, this, &ModalDialogMATE_OPT::EditParameters);
  buttons->addWidget(load);
  buttons->addWidget(params);
  right->addLayout(buttons);
  right->addWidget(MakeStandardButtons());

  // The depth is shown but can't be edited, so GetLevel reads the kDefaultMoves that SetLevel puts
  // there, not a value typed by the user.
  depthLabel->setEnabled(false);
  depth_->setEnabled(false);
  enginesLabel->setEnabled(false);
  // The list is not filled here. This has to come before SetLevel, whose RefreshEngines lists the
  // mate engines loaded by then.
  EnsureMateEngine(table_, window, enginesFolder);
}

// Takes only the kind from the level; the depth goes back to kDefaultMoves. The checked kind stays
// checked even if RefreshEngines then disables its button, and GetLevel refuses it in that case.
void ModalDialogMATE_OPT::SetLevel(const SearchParams& level, EngineInstance* mateEngine) {
  (void)mateEngine;  // the list shows the loaded mate engines; the last one is chosen
  depth_->setValue(kDefaultMoves);
  radios_[static_cast<size_t>(MateKindOfLevel(level.SearchType))]->setChecked(true);
  RefreshEngines();
}

// Button k is enabled when the options share a bit with kMateOptionBits[k], so 0 disables all
// three. Disabling a button does not uncheck it.
void ModalDialogMATE_OPT::ShowKinds(uint32_t options) {
  for (size_t k = 0; k < radios_.size(); ++k) radios_[k]->setEnabled((options & kMateOptionBits[k]) != 0);
}

// Works once for each time refresh_ is set, and returns at once otherwise. The flag starts as
// true, so the first SetLevel fills the list.
void ModalDialogMATE_OPT::RefreshEngines() {
  if (!refresh_) return;
  refresh_ = false;
  // Without the blocker each setCurrentRow below would run SelectionChanged in the middle of
  // filling. ShowKinds is therefore called directly.
  const QSignalBlocker quiet(list_);
  list_->clear();
  ShowKinds(0);
  for (EngineInstance* engine : MateSearchEngines(table_)) {
    list_->addItem(ToQString(engine->GetName()));
    // Each added engine becomes the current one, so the last stays selected: with three engines
    // that is row 2, and the buttons show its kinds.
    list_->setCurrentRow(list_->count() - 1);
    ShowKinds(engine->GetOptions());
  }
}

// The row holds only the name, so the engine is looked up in the table again. No selection, or a
// name that is no longer loaded, disables the kinds.
void ModalDialogMATE_OPT::SelectionChanged() {
  QListWidgetItem* item = list_->currentItem();
  EngineInstance* engine = item ? FindLoadedByName(table_, item->text().toStdString()) : nullptr;
  ShowKinds(engine != nullptr ? engine->GetOptions() : 0);
}

// Writes the level even when it returns false, so callers should pass a copy. The engine argument
// is left alone when nothing is selected or the name isn't found.
bool ModalDialogMATE_OPT::GetLevel(SearchParams& level, EngineInstance*& engine) const {
  level.MateDepth = static_cast<int16_t>(MateDepthPlies(depth_->value()));
  int kind = 0;
  if (radios_[1]->isChecked())
    kind = 1;
  else if (radios_[2]->isChecked())
    kind = 2;
  level.SearchType = kMateLevelTypes[kind];
  if (QListWidgetItem* item = list_->currentItem())
    if (EngineInstance* found = FindLoadedByName(table_, item->text().toStdString())) engine = found;
  // Kind 0 is also the fallback when neither of the other two is checked, so the button itself is
  // tested as well as its enabled state.
  const QRadioButton* checked = radios_[static_cast<size_t>(kind)];
  return checked->isChecked() && checked->isEnabled();
}

void ModalDialogMATE_OPT::LoadEngines() {
  auto& run = InstalledEngineDialogLinks().loadEngines;
  if (!run || !run(this, nullptr, false)) return;
  // RefreshEngines does nothing without this mark, and newly loaded engines would be absent from
  // the list.
  refresh_ = true;
  RefreshEngines();
}

void ModalDialogMATE_OPT::EditParameters() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr) return;
  if (EngineInstance* engine = FindLoadedByName(table_, item->text().toStdString()))
    EditEngineParameters(this, *engine, table_);
}

bool RunMateOptions(QWidget* parent, ChessEngine& engine, EngineTable& table, int32_t window,
                    const std::string& enginesFolder, SearchParams& level) {
  ModalDialogMATE_OPT dialog(parent, table, window, enginesFolder);
  dialog.SetLevel(level, engine.Slots[kMateSlot]);
  if (!dialog.Run()) return false;
  // GetLevel fills a copy, so the caller's level stays unchanged on each path that returns false.
  SearchParams chosenLevel = level;
  EngineInstance* chosen = nullptr;
  if (!dialog.GetLevel(chosenLevel, chosen) || chosen == nullptr) return false;
  // The mate slot takes it, whatever else the engine can do.
  EngineInstance* former = engine.Slots[kMateSlot];
  // The engine leaving the mate slot is unbound only if no playing slot still holds it. If it also
  // sits in slot 2, for example, it stays bound and goes on playing.
  if (former != nullptr && former != chosen && former != engine.Slots[1] && former != engine.Slots[2] &&
      former != engine.Slots[3])
    engine.UnbindInstance(former);
  engine.SetSlot(kMateSlot, chosen);
  engine.BindInstance(chosen);
  engine.RefreshRating();
  // Only depth and type are handed back; the other search parameters keep the caller's values.
  level.MateDepth = chosenLevel.MateDepth;
  level.SearchType = chosenLevel.SearchType;
  return true;
}

}  // namespace zh
