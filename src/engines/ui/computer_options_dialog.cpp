/*
 * Lets the user pick the engines for three slots, the default slot, the opening book and pondering
 * for one chess engine. The constructor only builds the controls; Fill loads the lists and shows
 * the engine's current settings, Choice reads the controls back and Apply passes the result on.
 * List rows are tied to engines and books through positions_ and bookEntries_, with row 0 meaning
 * none, so lists and vectors must be rebuilt together. RunComputerOptions shows the required
 * order: exclusions, Fill, run, then Apply after OK.
 */
#include "engines/ui/computer_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/engine_params_dialog.h"

namespace zh {
namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// Rounds of info questions after loading, until every engine has answered.
constexpr int kInfoRounds = 10;

}  // namespace

ModalDialogCOMP_OPT::ModalDialogCOMP_OPT(QWidget* parent, EngineTable& table, EnginePool* pool, LoadedBooks* books)
    : ModalWithPalette(parent, kResourceId), table_(table), pool_(pool), loadedBooks_(books) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_COMPOPT_TITLE)));
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  top->addLayout(right);

  permBrain_ = new QCheckBox(Text(msg::M_COMPOPT_PERM_BRAIN), this);
  Register(ControlKind::CheckBox, 2, permBrain_);
  right->addWidget(permBrain_);

  auto* slotGroup = new QGroupBox(this);
  Register(ControlKind::GroupBox, 5, slotGroup);
  auto* grid = new QGridLayout(slotGroup);
  auto* radioGroup = new QButtonGroup(this);  // one of the four at a time
  const int radioTexts[4] = {msg::M_COMPOPT_AUTO_SLOT, msg::M_COMPOPT_SLOT_1, msg::M_COMPOPT_SLOT_2,
                             msg::M_COMPOPT_SLOT_3};
  // Control ids step by four per slot: slot 1 has radio 8, list 9 and button 10, slot 2 has 12, 13
  // and 14.
  const int radioIds[4] = {6, 8, 12, 16};
  for (int s = 0; s < 4; ++s) {
    radios_[static_cast<size_t>(s)] = new QRadioButton(Text(radioTexts[s]), slotGroup);
    // The button's id in the group is its slot number, 0 being the automatic choice.
    radioGroup->addButton(radios_[static_cast<size_t>(s)], s);
    Register(ControlKind::RadioButton, radioIds[s], radios_[static_cast<size_t>(s)]);
    grid->addWidget(radios_[static_cast<size_t>(s)], s, 0);
  }
  auto* load = new QPushButton(Text(msg::M_COMPOPT_LOAD) + "...", slotGroup);
  load->setAutoDefault(false);
  Register(ControlKind::PushButton, 7, load);
  grid->addWidget(load, 0, 1, 1, 2);
  connect(load, &QPushButton::clicked, this, &ModalDialogCOMP_OPT::LoadEngines);
  for (int s = 1; s <= 3; ++s) {
    auto* list = new QComboBox(slotGroup);
    auto* params = new QPushButton(Text(msg::M_ENGINE_PARAMETERS), slotGroup);
    params->setAutoDefault(false);
    slotLists_[static_cast<size_t>(s - 1)] = list;
    Register(ControlKind::ListBox, 4 * s + 5, list);
    Register(ControlKind::PushButton, 4 * s + 6, params);
    grid->addWidget(list, s, 1);
    grid->addWidget(params, s, 2);
    connect(params, &QPushButton::clicked, this, [this, s] { EditParameters(s); });
  }
  right->addWidget(slotGroup);

  auto* bookGroup = new QGroupBox(Text(msg::M_COMPOPT_BOOK_GROUP), this);
  Register(ControlKind::GroupBox, 29, bookGroup);
  auto* bookRow = new QHBoxLayout(bookGroup);
  auto* bookLabel = new QLabel(Text(msg::M_COMPOPT_BOOK_LABEL), bookGroup);
  Register(ControlKind::FixedText, 21, bookLabel);
  books_ = new QComboBox(bookGroup);
  bookLabel->setBuddy(books_);
  Register(ControlKind::ListBox, 23, books_);
  auto* loadBook = new QPushButton(Text(msg::M_COMPOPT_LOAD_BOOK) + "...", bookGroup);
  loadBook->setAutoDefault(false);
  Register(ControlKind::PushButton, 22, loadBook);
  connect(loadBook, &QPushButton::clicked, this, &ModalDialogCOMP_OPT::LoadBook);
  bookRow->addWidget(bookLabel);
  bookRow->addWidget(books_, 1);
  bookRow->addWidget(loadBook);
  right->addWidget(bookGroup);
  right->addWidget(MakeStandardButtons());
}

// Rebuilds all lists and then selects what `engine` uses now. It can be called again after
// loading; selections that were not applied are then replaced by the engine's settings. With a
// null engine the lists are filled but nothing is selected from an engine.
void ModalDialogCOMP_OPT::Fill(ChessEngine* engine, bool attach) {
  engine_ = engine;
  attach_ = attach;
  const QString none = ToQString(GetMessageTextPlain(msg::M_SYMBOL_NONE));
  for (QComboBox* list : slotLists_) {
    list->clear();
    list->addItem(none);
  }
  books_->clear();
  books_->addItem(none);
  // positions_ holds table indexes of the offered engines, without the excluded ones. Row r of a
  // slot list stands for positions_[r - 1].
  positions_ = OfferedEngines(table_, excluded_);
  for (int index : positions_) {
    const QString name = ToQString(table_.GetInstance(index)->GetName());
    for (QComboBox* list : slotLists_) list->addItem(name);
  }
  bookEntries_.clear();
  if (loadedBooks_ != nullptr)
    for (int i = 0; i < loadedBooks_->Count(); ++i)
      if (BookManager* book = loadedBooks_->At(i)) {
        // Empty entries are skipped in both the vector and the list, so row numbers follow
        // bookEntries_ and not the index in loadedBooks_.
        bookEntries_.push_back(book);
        books_->addItem(ToQString(book->FileName()));
      }
  if (engine_ == nullptr) return;

  const ComputerOptionsChoice current = CurrentChoice(*engine_);
  permBrain_->setChecked(current.permBrain);
  if (current.defaultSlot >= 0 && current.defaultSlot <= 3)
    radios_[static_cast<size_t>(current.defaultSlot)]->setChecked(true);
  for (size_t s = 0; s < slotLists_.size(); ++s) {
    // Row 0 remains if the slot is empty or its engine is not among those offered.
    int row = 0;
    for (size_t p = 0; p < positions_.size(); ++p)
      if (current.engines[s] != nullptr && table_.GetInstance(positions_[p]) == current.engines[s])
        row = static_cast<int>(p + 1);
    slotLists_[s]->setCurrentIndex(row);
  }
  // Without a match the list stays on its first row, none, which Qt selects when the first item is
  // added to an empty list.
  for (size_t b = 0; b < bookEntries_.size(); ++b)
    if (bookEntries_[b] == current.book) books_->setCurrentIndex(static_cast<int>(b + 1));
}

EngineInstance* ModalDialogCOMP_OPT::Chosen(int slot) const {
  const int row = SlotList(slot)->currentIndex();
  // Covers row 0 (none) and -1 (no selection) as well as rows past the end. Row 3 gives the engine
  // at positions_[2].
  if (row < 1 || static_cast<size_t>(row) > positions_.size()) return nullptr;
  return table_.GetInstance(positions_[static_cast<size_t>(row - 1)]);
}

// Reads the controls without changing the engine. Slots or a book set to none leave null pointers,
// and if no radio is checked defaultSlot keeps its initial value.
ComputerOptionsChoice ModalDialogCOMP_OPT::Choice() const {
  ComputerOptionsChoice choice;
  choice.permBrain = permBrain_->isChecked();
  for (int s = 0; s < 4; ++s)
    if (radios_[static_cast<size_t>(s)]->isChecked()) choice.defaultSlot = s;
  for (int s = 1; s <= 3; ++s) choice.engines[static_cast<size_t>(s - 1)] = Chosen(s);
  const int book = books_->currentIndex();
  if (book >= 1 && static_cast<size_t>(book) <= bookEntries_.size())
    choice.book = bookEntries_[static_cast<size_t>(book - 1)];
  return choice;
}

void ModalDialogCOMP_OPT::Apply() {
  if (engine_ != nullptr) ApplyComputerOptions(*engine_, pool_, Choice());
}

void ModalDialogCOMP_OPT::EditParameters(int slot) {
  // Uses the engine selected in the list at this moment, applied or not; with none selected the
  // button does nothing.
  if (EngineInstance* instance = Chosen(slot)) EditEngineParameters(this, *instance, table_);
}

void ModalDialogCOMP_OPT::LoadEngines() {
  // Events run while engines are loaded, so another click could arrive here; busy_ turns it away,
  // and LoadBook shares the flag.
  if (busy_) return;
  auto& run = InstalledEngineDialogLinks().loadEngines;
  if (!run) return;
  busy_ = true;
  if (run(this, engine_, attach_)) {
    // Asks up to ten times and handles pending events between the rounds so that answers can come
    // in. An engine that stays silent can't hold up the dialog for longer.
    for (int round = 0; round < kInfoRounds && !table_.QueryEngineInfo(); ++round) RunPendingEvents();
    // The table may have changed, so the old rows and positions_ no longer fit and are built anew.
    Fill(engine_, attach_);
  }
  busy_ = false;
}

void ModalDialogCOMP_OPT::LoadBook() {
  // Unlike LoadEngines, this needs an engine, because the link takes it by reference.
  if (busy_ || engine_ == nullptr) return;
  auto& run = InstalledEngineDialogLinks().loadBook;
  if (!run) return;
  busy_ = true;
  if (run(this, *engine_)) Fill(engine_, attach_);
  busy_ = false;
}

bool RunComputerOptions(QWidget* parent, ChessEngine& engine, EngineTable& table, EnginePool* pool,
                        LoadedBooks* books, std::vector<EngineInstance*> excluded, bool attach) {
  ModalDialogCOMP_OPT dialog(parent, table, pool, books);
  // Must come before Fill, which reads the exclusions to build the lists.
  dialog.SetExcluded(std::move(excluded));
  dialog.Fill(&engine, attach);
  // Cancel returns before Apply, so the choices made in the lists never reach the engine.
  if (!dialog.Run()) return false;
  dialog.Apply();
  return true;
}

}  // namespace zh
