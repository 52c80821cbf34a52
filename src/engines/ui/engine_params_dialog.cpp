/*
 * Builds a form from an engine's parameter list and moves values between the form, the list and
 * the engine's group in the settings file. The row table has one slot per list entry, also for
 * entries that get no row, so value vectors, slots and entries share one index throughout. Saving,
 * loading and resetting touch only the controls or the file; the list itself changes when
 * ReadValues runs after OK. The two free functions at the end run the dialog, one for a loaded
 * engine and one for a bare list.
 */
#include "engines/ui/engine_params_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/profile_file.h"
#include "database/storage/file_fault_text.h"
#include "enginemodule/host/engine_host.h"
#include "engines/engine_instance.h"
#include "engines/engine_params.h"
#include "engines/engine_table.h"

namespace zh {
namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
// '~' marks a mnemonic in the message texts, '&' in Qt.
QString Mnemonic(const std::string& text) {
  // The order matters: literal '&' is doubled first, because doubling afterwards would also hit
  // the '&' made from '~'. "~R&D" becomes "~R&&D", then "&R&&D", which shows as "R&D" with R as
  // the mnemonic.
  QString t = Text(text);
  t.replace(QLatin1Char('&'), QStringLiteral("&&"));
  t.replace(QLatin1Char('~'), QLatin1Char('&'));
  return t;
}
QString Message(int id) { return Mnemonic(GetMessageText(id)); }

constexpr int kColumn1 = 20, kTop = 9;
constexpr int kCheckStep = 27, kRowStep = 31;
// The least sizes of a row's parts; a text or a number that needs more widens its
// column, and the second column and the dialog move over by as much.
constexpr int kCheckWidth = 180, kLabelWidth = 140, kFieldWidth = 60, kChoiceLabelWidth = 120, kChoiceWidth = 80;
constexpr int kGap = 5, kColumnWidth = 205, kColumnGap = 15, kDialogWidth = 460;

}  // namespace

// A list without entries is treated like no list, so the code below tests only list_.
// openingHashKb_ keeps the hash the dialog started with, since LoadFromFile may replace hashKb_.
ModalEngParams::ModalEngParams(QWidget* parent, const eng::ParameterList* list, std::string engineName, int32_t hashKb)
    : QDialog(parent),
      list_(list != nullptr && list->entries != nullptr ? list : nullptr),
      name_(std::move(engineName)),
      group_(EngineNameKey(name_)),
      hashKb_(hashKb),
      openingHashKb_(hashKb) {
  // A name that cannot serve as a group leaves group_ empty; Layout then disables the file
  // buttons, and SaveToFile and LoadFromFile return at once.
  if (!IsStorableName(group_)) group_.clear();
  Layout();
  // A window title has no mnemonics, so the '~' marks are removed rather than turned into '&'.
  std::string caption = GetMessageText(msg::M_ENGINE_PARAMETERS);
  caption.erase(std::remove(caption.begin(), caption.end(), '~'), caption.end());
  setWindowTitle(Text(caption + ": " + name_));
  // Must follow Layout, which creates the controls that the values go into.
  ShowValues(CurrentRowValues(list_));
  connect(save_, &QPushButton::clicked, this, &ModalEngParams::SaveToFile);
  connect(load_, &QPushButton::clicked, this, &ModalEngParams::LoadFromFile);
  connect(defaults_, &QPushButton::clicked, this, &ModalEngParams::SetDefaults);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Works in two passes: the first creates the controls and notes each one's column and y, the
// second sets x and width from the widest texts and fields found.
void ModalEngParams::Layout() {
  const uint32_t count = list_ ? list_->count : 0;
  rows_.assign(count, Row{});
  // The rows first, each with its column and y; the x and widths once every text and
  // range is known.
  struct Placed {
    int32_t type;
    QLabel* label;
    QWidget* control;
    int column;
    int y;
  };
  std::vector<Placed> placed;
  int column = 0, y = kTop, inColumn = 0, bottom = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const eng::ParameterEntry& entry = list_->entries[i];
    // The second column starts once the first has count / 2 + 1 entries, and not before the fourth
    // entry. With 10 entries the first column takes 6 and the second 4; up to three entries stay
    // in one column. Entries without a row are counted too, as the test comes before HasRow.
    if (inColumn + 1 > static_cast<int>(count / 2) + 1 && i >= 3) {
      bottom = std::max(bottom, y);
      column = 1;
      y = kTop;
      inColumn = 0;
    } else {
      ++inColumn;
    }
    if (!HasRow(entry)) continue;
    Row& row = rows_[i];
    row.type = entry.type;
    const std::string name = ParamName(entry);
    if (entry.type == kParamCheck) {
      row.check = new QCheckBox(Mnemonic("~" + name), this);
      placed.push_back({entry.type, nullptr, row.check, column, y});
      y += kCheckStep;
    } else if (entry.type == kParamNumber) {
      row.label = new QLabel(Mnemonic("~" + name + ":"), this);
      row.number = new QSpinBox(this);
      // Limits given in reverse order still yield the full range.
      row.number->setRange(std::min(entry.minimum, entry.maximum), std::max(entry.minimum, entry.maximum));
      row.label->setBuddy(row.number);
      placed.push_back({entry.type, row.label, row.number, column, y});
      y += kRowStep;
    } else {
      row.label = new QLabel(Mnemonic("~" + name + ":"), this);
      row.choice = new QComboBox(this);
      for (const std::string& text : ChoiceTexts(entry)) row.choice->addItem(Text(text));
      row.label->setBuddy(row.choice);
      placed.push_back({entry.type, row.label, row.choice, column, y});
      y += kRowStep;
    }
  }
  // y now belongs to the last column only, so bottom keeps the lower end of both for placing the
  // buttons.
  bottom = std::max(bottom, y);
  if (hashKb_ >= 0) {
    hashLabel_ = new QLabel(Message(msg::M_ENGPARAM_HASH_LABEL), this);
    hashField_ = new QSpinBox(this);
    hashField_->setRange(kParamHashMinKb, kParamHashMaxKb);
    hashField_->setSingleStep(kParamHashStepKb);
    hashField_->setValue(hashKb_);
    hashLabel_->setBuddy(hashField_);
    // The hash row goes below the last row of the column in use and is measured as a number row,
    // so its label can widen the others.
    placed.push_back({kParamNumber, hashLabel_, hashField_, column, y});
    y += kRowStep;
  }
  int check = kCheckWidth, label = kLabelWidth, field = kFieldWidth, choiceLabel = kChoiceLabelWidth,
      choice = kChoiceWidth;
  for (const Placed& p : placed) {
    const int labelHint = p.label ? p.label->sizeHint().width() : 0, hint = p.control->sizeHint().width();
    if (p.type == kParamCheck) {
      check = std::max(check, hint);
    } else if (p.type == kParamNumber) {
      label = std::max(label, labelHint);
      field = std::max(field, hint);
    } else {
      choiceLabel = std::max(choiceLabel, labelHint);
      choice = std::max(choice, hint);
    }
  }
  // With no text above the least sizes this is 205, the second column starts at 20 + 205 + 15 =
  // 240 and the dialog is 240 + 205 + 15 = 460 wide. A number label of 200 gives 200 + 5 + 60 =
  // 265, a second column at 300 and a width of 580.
  const int columnWidth = std::max({kColumnWidth, check, label + kGap + field, choiceLabel + kGap + choice});
  const int columnX[2] = {kColumn1, kColumn1 + columnWidth + kColumnGap};
  for (const Placed& p : placed) {
    const int x = columnX[p.column];
    if (p.type == kParamCheck) {
      p.control->setGeometry(x, p.y, check, 18);
    } else if (p.type == kParamNumber) {
      p.label->setGeometry(x, p.y, label, 22);
      p.control->setGeometry(x + label + kGap, p.y, field, 22);
    } else {
      p.label->setGeometry(x, p.y, choiceLabel, 22);
      p.control->setGeometry(x + choiceLabel + kGap, p.y, choice, 110);
    }
  }
  const int b = std::max(y, bottom);
  auto button = [&](QString text, int bx, int by) {
    auto* p = new QPushButton(text, this);
    p->setGeometry(bx, by, 110, 28);
    // Buttons in a QDialog are auto-default, so a focused one would take Enter; switched off here,
    // Enter in a field stays with OK.
    p->setAutoDefault(false);
    return p;
  };
  save_ = button(Message(msg::M_ENGPARAM_SAVE), 20, b + 18);
  load_ = button(Message(msg::M_ENGPARAM_LOAD), 175, b + 18);
  defaults_ = button(Message(msg::M_ENGPARAM_DEFAULTS), 330, b + 18);
  ok_ = button(QStringLiteral("&OK"), 20, b + 55);
  ok_->setDefault(true);
  cancel_ = button(Message(msg::M_CANCEL), 330, b + 55);
  save_->setEnabled(!group_.empty());
  load_->setEnabled(!group_.empty());
  setFixedSize(std::max(kDialogWidth, columnX[column] + columnWidth + kColumnGap), b + 92);
}

// Values pair with rows by index; a shorter vector leaves the remaining rows as they are. A number
// outside its field's range is clamped by the spin box, so ShownValues can differ from what was
// passed in.
void ModalEngParams::ShowValues(const std::vector<int32_t>& values) {
  for (size_t i = 0; i < rows_.size() && i < values.size(); ++i) {
    Row& row = rows_[i];
    if (row.check) row.check->setChecked(values[i] != 0);
    if (row.number) row.number->setValue(values[i]);
    if (row.choice) row.choice->setCurrentIndex(values[i]);
  }
}

// Entries without a row still push a 0, which keeps later values at their entry's index. A list
// box with no current item reports -1 and is read as 0.
std::vector<int32_t> ModalEngParams::ShownValues() const {
  std::vector<int32_t> values;
  for (const Row& row : rows_) {
    if (row.check) values.push_back(row.check->isChecked() ? 1 : 0);
    else if (row.number) values.push_back(row.number->value());
    else if (row.choice) values.push_back(std::max(row.choice->currentIndex(), 0));
    else values.push_back(0);
  }
  return values;
}

QWidget* ModalEngParams::RowControl(size_t entry) const {
  if (entry >= rows_.size()) return nullptr;
  const Row& row = rows_[entry];
  if (row.check) return row.check;
  if (row.number) return row.number;
  return row.choice;
}

QLabel* ModalEngParams::RowLabel(size_t entry) const { return entry < rows_.size() ? rows_[entry].label : nullptr; }

bool ModalEngParams::ReadValues(eng::ParameterList* list, int32_t& hashKb) const {
  if (list != nullptr && list->entries != nullptr) {
    const std::vector<int32_t> values = ShownValues();
    // The HasRow test keeps the placeholder 0 of an entry without a row from overwriting its
    // value.
    for (uint32_t i = 0; i < list->count && i < values.size(); ++i)
      if (HasRow(list->entries[i])) StoreRowValue(list->entries[i], values[i]);
  }
  // On false, hashKb is left as the caller set it.
  if (hashKb_ <= 0 || hashField_ == nullptr) return false;
  hashKb = hashField_->value();
  return true;
}

// The hash goes back to the value at opening, even after LoadFromFile has brought in another.
void ModalEngParams::SetDefaults() {
  ShowValues(DefaultRowValues(list_));
  if (hashField_ != nullptr) hashField_->setValue(openingHashKb_);
}

void ModalEngParams::SaveToFile() {
  if (group_.empty()) return;
  const std::string path = EnginesIniPath().string();
  ProfileFile file;
  TakeFileFault();
  if (file.Open(path)) {
    // A hash of 0 is passed when the dialog has none to save. Only a successful Flush ends the
    // save quietly; a failed Open or Flush falls through to the error box.
    SaveEngineParams(file, group_, list_, ShownValues(), hashKb_ > 0 && hashField_ ? hashField_->value() : 0);
    if (file.Flush()) return;
  }
  // The user asked for the save: a failed one is said with its cause and the file.
  const std::string heading = GetMessageText(msg::M_SETTINGS_FILE_NOT_WRITTEN);
  ErrorBox(WithWriteFault(heading, path, heading + "\n" + path));
}

void ModalEngParams::LoadFromFile() {
  if (group_.empty()) return;
  ProfileFile file;
  if (!file.Open(EnginesIniPath())) return;
  std::vector<int32_t> values;
  int32_t hash = hashKb_;
  // Both failure returns come before ShowValues, so the fields keep what they show.
  if (!LoadEngineParams(file, group_, list_, values, hash)) return;
  ShowValues(values);
  if (hashKb_ > 0 && hashField_ != nullptr) {
    hashKb_ = hash;
    hashField_->setValue(hash);
  }
}

// The dialog works on clone, filled by Func12, and writes to it only after OK. An engine without
// parameters leaves clone null, and the dialog then shows just the hash row.
bool EditEngineParameters(QWidget* parent, EngineInstance& instance, EngineTable& table) {
  eng::ParameterList* clone = nullptr;
  if (instance.Parameters() != nullptr) Func12(&clone, instance.Parameters());
  int32_t hash = instance.HashKb();
  ModalEngParams dialog(parent, clone, instance.GetName(), hash);
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (ok) {
    dialog.ReadValues(clone, hash);
    if (clone != nullptr) instance.PostParameters(clone);
    // When ReadValues returned false, hash still holds the engine's own value, and that is what
    // gets posted and made the default.
    instance.PostHashSize(hash);
    table.SetDefaultHashKb(hash);
  }
  // Runs after OK and after Cancel, and has to stay behind PostParameters, which still uses clone.
  Func11(&clone);
  return ok;
}

bool EditParameterList(QWidget* parent, eng::ParameterList& list, const std::string& engineName) {
  // The -1 leaves out the hash row, so ReadValues never writes to unused.
  ModalEngParams dialog(parent, &list, engineName, -1);
  if (dialog.exec() != QDialog::Accepted) return false;
  int32_t unused = 0;
  dialog.ReadValues(&list, unused);
  return true;
}

}  // namespace zh
