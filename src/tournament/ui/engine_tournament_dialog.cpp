/*
 * Lets the user edit a tournament on a working copy, so that the caller's tournament stays as it
 * was unless the dialog ends with OK or a start button. SetTournament makes the copy and must run
 * before exec(), because the button handlers dereference copy_; GetTournament reads the fields
 * once more and assigns the copy back. Handlers that change the participants go through FillList,
 * which also refreshes the buttons and the game count. Adding or removing a participant sets
 * modified_, and ProgramTournamentDialog::Run passes that on with the code the dialog ended with.
 * Run also gathers the engine table, the ratings and the user's name from the running program.
 */
#include "tournament/ui/engine_tournament_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/game/game_manager.h"
#include "engines/hash_memory.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/participant_dialog.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_commands.h"

namespace zh {
namespace {

constexpr char kHumanPath[] = "human";
constexpr char kNextGameKey[] = " (^Sh-H)";

QString Message(int id) { return MenuText(GetMessageText(id)); }

// The buttons in their rows: id, text.
struct ButtonRow {
  // The control id the button is registered under, by which ButtonAt finds it again.
  int id;
  int text;
};
// The order here is the order on the screen, from top to bottom. The constructor uses what
// ButtonAt returns without a null test, so an id it connects must keep its row in this table.
constexpr ButtonRow kButtons[] = {
    {ModalENGTOURN::kAddEngine, msg::M_TOURN_ADD_ENGINE},
    {ModalENGTOURN::kAddHuman, msg::M_TOURN_ADD_HUMAN},
    {ModalENGTOURN::kEdit, msg::M_TOURN_EDIT},
    {ModalENGTOURN::kRemove, msg::M_TOURN_REMOVE},
    {ModalENGTOURN::kBlitzClock, msg::M_TOURN_BLITZ_CLOCK},
    {ModalENGTOURN::kTournamentClock, msg::M_TOURN_TOURN_CLOCK},
    {ModalENGTOURN::kEloList, msg::M_TOURN_ELO_LIST},
    {ModalENGTOURN::kBook, msg::M_TOURN_BOOK},
    {ModalENGTOURN::kHash, msg::M_TOURN_HASH},
    {ModalENGTOURN::kCrosstable, msg::M_TOURN_CROSSTABLE},
    {ModalENGTOURN::kPlay, msg::M_TOURN_PLAY},
    {ModalENGTOURN::kNextGame, msg::M_TOURN_NEXT_GAME},
};

}  // namespace

// Builds the controls and their connections but leaves copy_ null until SetTournament.
// UpdateGameCount tests for that, the other handlers do not.
ModalENGTOURN::ModalENGTOURN(QWidget* parent, TournamentDialogLinks links)
    : ModalWithPalette(parent, kResourceId), links_(std::move(links)) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_TOURN_DIALOG_CAPTION)));
  if (!links_.pickBook) links_.pickBook = InstalledEngineDialogLinks().pickBook;

  list_ = new QListWidget(this);
  list_->setGeometry(12, 12, 260, 230);
  Register(ControlKind::ListBox, 1, list_);

  auto* titleLabel = new QLabel(Message(msg::M_TOURN_TITLE), this);
  titleLabel->setGeometry(12, 252, 70, 24);
  title_ = new QLineEdit(this);
  title_->setGeometry(86, 252, 186, 24);
  titleLabel->setBuddy(title_);
  auto* cyclesLabel = new QLabel(Message(msg::M_TOURN_CYCLES), this);
  cyclesLabel->setGeometry(12, 284, 70, 24);
  cycles_ = new QSpinBox(this);
  cycles_->setGeometry(86, 284, 60, 24);
  cycles_->setRange(1, EngineTournament::kMaxCycles);
  cyclesLabel->setBuddy(cycles_);
  roundRobin_ = new QRadioButton(Message(msg::M_TOURN_ROUND_ROBIN), this);
  roundRobin_->setGeometry(12, 316, 130, 24);
  gauntlet_ = new QRadioButton(Message(msg::M_TOURN_GAUNTLET), this);
  gauntlet_->setGeometry(146, 316, 126, 24);
  gameCount_ = new QLabel(this);
  gameCount_->setGeometry(12, 346, 260, 24);
  Register(ControlKind::FixedText, 1, titleLabel);
  Register(ControlKind::Edit, 1, title_);
  Register(ControlKind::FixedText, 2, cyclesLabel);
  Register(ControlKind::NumberField, 1, cycles_);
  Register(ControlKind::RadioButton, 1, roundRobin_);
  Register(ControlKind::RadioButton, 2, gauntlet_);
  Register(ControlKind::FixedText, 3, gameCount_);

  // Twelve rows at a step of 30 take y from 12 to 372. OK and Cancel then stand at 380, and the
  // dialog is max(372 + 48, 384) = 420 high, so a further row makes it grow by itself.
  int y = 12;
  for (const ButtonRow& row : kButtons) {
    auto* button = new QPushButton(Message(row.text), this);
    button->setGeometry(288, y, 170, 26);
    y += 30;
    Register(ControlKind::PushButton, row.id, button);
  }
  ButtonAt(kNextGame)->setText(ButtonAt(kNextGame)->text() + kNextGameKey);
  auto* ok = new QPushButton(ToQString(GetMessageTextPlain(msg::M_OK)), this);
  ok->setGeometry(288, y + 8, 80, 28);
  auto* cancel = new QPushButton(Message(msg::M_CANCEL), this);
  cancel->setGeometry(378, y + 8, 80, 28);
  Register(ControlKind::OkButton, 1, ok);
  Register(ControlKind::CancelButton, 1, cancel);
  setFixedSize(470, std::max(y + 48, 384));

  connect(ButtonAt(kAddEngine), &QPushButton::clicked, this, &ModalENGTOURN::AddEngine);
  connect(ButtonAt(kAddHuman), &QPushButton::clicked, this, &ModalENGTOURN::AddHuman);
  connect(ButtonAt(kEdit), &QPushButton::clicked, this, &ModalENGTOURN::EditParticipant);
  connect(list_, &QListWidget::itemDoubleClicked, this, &ModalENGTOURN::EditParticipant);
  connect(ButtonAt(kRemove), &QPushButton::clicked, this, &ModalENGTOURN::RemoveParticipant);
  connect(ButtonAt(kBlitzClock), &QPushButton::clicked, this, [this] { RunClock(false); });
  connect(ButtonAt(kTournamentClock), &QPushButton::clicked, this, [this] { RunClock(true); });
  connect(ButtonAt(kEloList), &QPushButton::clicked, this, &ModalENGTOURN::TakeElosFromList);
  connect(ButtonAt(kBook), &QPushButton::clicked, this, &ModalENGTOURN::ChooseBook);
  connect(ButtonAt(kHash), &QPushButton::clicked, this, &ModalENGTOURN::AskHash);
  connect(ButtonAt(kCrosstable), &QPushButton::clicked, this, &ModalENGTOURN::ShowCrosstable);
  connect(ButtonAt(kPlay), &QPushButton::clicked, this, [this] { EndWith(TournamentDialog::kPlay); });
  connect(ButtonAt(kNextGame), &QPushButton::clicked, this, [this] { EndWith(TournamentDialog::kNextGame); });
  connect(cycles_, &QSpinBox::valueChanged, this, &ModalENGTOURN::UpdateGameCount);
  // Connecting one of the two radio buttons is enough: they exclude each other under the same
  // parent, so choosing round robin switches gauntlet_ off and that emits toggled too.
  connect(gauntlet_, &QRadioButton::toggled, this, &ModalENGTOURN::UpdateGameCount);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ModalENGTOURN::~ModalENGTOURN() = default;

QPushButton* ModalENGTOURN::ButtonAt(int id) const { return ControlAs<QPushButton>(ControlKind::PushButton, id); }

// Starts a new editing session: an earlier working copy is replaced and modified_ cleared.
void ModalENGTOURN::SetTournament(const EngineTournament& tournament) {
  copy_ = std::make_unique<EngineTournament>(tournament);
  modified_ = false;
  // Without the blockers, setValue would call UpdateGameCount while the radio buttons still show
  // the old type. That would overwrite copy_->type before it is read below, and a gauntlet could
  // turn into a round robin. FillList brings the count up to date at the end instead.
  const QSignalBlocker blockCycles(cycles_);
  const QSignalBlocker blockType(gauntlet_);
  cycles_->setValue(copy_->cycles);
  title_->setText(ToQString(copy_->title));
  (copy_->type == EngineTournament::kGauntlet ? gauntlet_ : roundRobin_)->setChecked(true);
  FillList();
}

// Cycles and type already follow their fields through UpdateGameCount, but the title has no
// handler and reaches the copy here. The caller's object is written by Assign, so this must not be
// called for a cancelled dialog.
void ModalENGTOURN::GetTournament(EngineTournament& tournament) {
  copy_->cycles = cycles_->value();
  copy_->title = title_->text().toStdString();
  copy_->type = gauntlet_->isChecked() ? EngineTournament::kGauntlet : EngineTournament::kRoundRobin;
  tournament.Assign(*copy_);
}

void ModalENGTOURN::FillList() {
  // Read before clear(), which resets the current row to -1.
  const int row = list_->currentRow();
  list_->clear();
  for (int i = 0; i < copy_->count; ++i) list_->addItem(ToQString(copy_->participants[static_cast<size_t>(i)].title));
  // Keeps the selection near its old place: with row 3 current and three participants left, the
  // clamp gives row 2, and -1 becomes row 0. An empty list is skipped because the clamp's upper
  // bound would fall to -1, below its lower one.
  if (copy_->count > 0) list_->setCurrentRow(std::clamp(row, 0, copy_->count - 1));
  EnableButtons();
  UpdateGameCount();
}

void ModalENGTOURN::EnableButtons() {
  // A full table takes nobody more: its add buttons are off, so that a refused add
  // never reads as a duplicate.
  const bool room = copy_->count < EngineTournament::kMaxParticipants;
  ButtonAt(kAddEngine)->setEnabled(room);
  ButtonAt(kAddHuman)->setEnabled(room);
  // The next game is one against the human participant, so the button needs one in the table.
  // FillList calls this after additions and removals, which keeps it current.
  ButtonAt(kNextGame)->setEnabled(copy_->HasHumanPlayer());
}

// Carries type and cycles from the fields into the copy first, since GameCount() works on the copy
// and not on the controls.
void ModalENGTOURN::UpdateGameCount() {
  // A signal may arrive before SetTournament has made the copy.
  if (!copy_) return;
  copy_->type = gauntlet_->isChecked() ? EngineTournament::kGauntlet : EngineTournament::kRoundRobin;
  copy_->cycles = cycles_->value();
  gameCount_->setText(QString::number(copy_->GameCount()) + " " + ToQString(GetMessageText(msg::M_GAMES_COUNTED)));
}

void ModalENGTOURN::AddEngine() {
  // The limit is tested again although the button is off when the table is full, as the method is
  // public and can be called without the button.
  if (!links_.table || copy_->count >= EngineTournament::kMaxParticipants) return;
  EngineSpec participant(links_.defaultHashKb);
  // The new engine starts with the tournament's book and the default hash size; the participant
  // dialog then shows these as its first values.
  participant.book = copy_->defaultBook;
  ModalENGSPEC dialog(this, *links_.table, links_.enginesFolder, links_.window, links_.physicalKb);
  dialog.SetSpec(participant);
  dialog.SetRatingList(links_.ratings);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.GetSpec(participant);
  // A participant without a title or a name is dropped without a message, just as if the dialog
  // had been cancelled.
  if (participant.title.empty() || participant.name.empty()) return;
  if (!copy_->AddParticipant(participant)) {
    WarningBox(GetMessageText(msg::M_TOURN_ENGINE_EXISTS));
    return;
  }
  modified_ = true;
  FillList();
  // FillList restores the former selection, so the last row is selected explicitly afterwards.
  list_->setCurrentRow(copy_->count - 1);
}

void ModalENGTOURN::AddHuman() {
  EngineSpec human(links_.defaultHashKb);
  // The human is stored as an ordinary participant with this fixed word in place of an engine's
  // path. Title and name are both the user's name.
  human.path = kHumanPath;
  human.title = links_.userName;
  human.name = links_.userName;
  if (!copy_->AddParticipant(human)) {
    WarningBox(GetMessageText(msg::M_TOURN_ENGINE_EXISTS));
    return;
  }
  modified_ = true;
  FillList();
}

// Serves the edit button and a double click on a row. A human participant has nothing to edit in
// the engine dialog and is passed over.
void ModalENGTOURN::EditParticipant() {
  const int row = list_->currentRow();
  if (!links_.table || row < 0 || row >= copy_->count) return;
  EngineSpec& participant = copy_->participants[static_cast<size_t>(row)];
  if (participant.IsHuman()) return;
  ModalENGSPEC dialog(this, *links_.table, links_.enginesFolder, links_.window, links_.physicalKb);
  dialog.SetSpec(participant);
  dialog.SetRatingList(links_.ratings);
  if (dialog.exec() != QDialog::Accepted) return;
  // The result goes into a separate spec, so that a refused title leaves the participant
  // untouched.
  EngineSpec edited(participant.hash);
  dialog.GetSpec(edited);
  // A new title must stay unique, or the schedule could not tell the two apart.
  const EngineSpec* same = copy_->FindParticipant(edited.title);
  // The search also finds the participant itself when its title was kept, hence the comparison of
  // addresses: only a match at another address is a clash.
  if (edited.title.empty() || (same && same != &participant)) {
    WarningBox(GetMessageText(msg::M_TOURN_ENGINE_EXISTS));
    return;
  }
  // The participant keeps its place in the table, and modified_ is left alone, since it stands for
  // additions and removals.
  participant.Assign(edited);
  FillList();
}

void ModalENGTOURN::RemoveParticipant() {
  // currentRow() is -1 when nothing is selected. The result decides whether anything changed, so a
  // refused removal neither sets modified_ nor rebuilds the list.
  if (!copy_->RemoveParticipant(list_->currentRow())) return;
  modified_ = true;
  FillList();
}

// Both clock dialogs work on the same ClockPeriods array, while the tournament stores each clock
// in an array of its own. The array starts zeroed, so slots beyond the copied ones are zero, and
// just as many slots are copied back as the tournament's array holds.
void ModalENGTOURN::RunClock(bool tournamentClock) {
  ClockPeriods periods{};
  if (tournamentClock) {
    std::copy(copy_->tournamentPeriods.begin(), copy_->tournamentPeriods.end(), periods.begin());
    ModalDialogTOURN_CLOCK dialog(this);
    dialog.SetTimeControl(periods);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetTimeControl(periods);
    std::copy_n(periods.begin(), copy_->tournamentPeriods.size(), copy_->tournamentPeriods.begin());
    // The type is switched after the dialog was accepted, so cancelling keeps both the old periods
    // and the old kind of clock: 1 for the tournament clock, 0 for blitz.
    copy_->timeControlType = 1;
  } else {
    std::copy(copy_->blitz.begin(), copy_->blitz.end(), periods.begin());
    ModalDialogBLITZ_CLOCK dialog(this);
    dialog.SetTimeControl(periods);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetTimeControl(periods);
    std::copy_n(periods.begin(), copy_->blitz.size(), copy_->blitz.begin());
    copy_->timeControlType = 0;
  }
}

void ModalENGTOURN::TakeElosFromList() {
  if (!links_.ratings) return;
  // A list that cannot be read leaves the ratings typed into the tournament alone.
  if (!LoadEloList(*links_.ratings, links_.ratingFile, false)) return;
  ShowEloListDialog(this, *links_.ratings);
  // Runs however the list dialog was closed; that dialog has no say in whether the ratings are
  // taken over.
  copy_->TakeElosFromList(*links_.ratings);
}

void ModalENGTOURN::ChooseBook() {
  // The picker works on a local string, so a cancelled choice cannot disturb the default book.
  std::string book = copy_->defaultBook;
  if (!links_.pickBook || !links_.pickBook(book)) return;
  // The default serves engines added later, and the loop sets the book of the engines already in
  // the table, replacing books chosen for them one by one.
  copy_->defaultBook = book;
  for (int i = 0; i < copy_->count; ++i)
    if (EngineSpec& participant = copy_->participants[static_cast<size_t>(i)]; !participant.IsHuman())
      participant.book = book;
}

void ModalENGTOURN::AskHash() {
  const int32_t maximum = ParticipantHashMaxKb(links_.physicalKb != 0 ? links_.physicalKb : PhysicalMemoryKb());
  // The inner max keeps the upper bound from falling below the lower one when little memory is
  // available; std::clamp is undefined for reversed bounds.
  int32_t hash = std::clamp(links_.defaultHashKb, kParticipantHashMinKb, std::max(maximum, kParticipantHashMinKb));
  if (!AskNumber(GetMessageTextPlain(msg::M_TOURN_HASH), hash, kParticipantHashMinKb, maximum)) return;
  // The size goes to the engines now in the table. links_.defaultHashKb stays the same, so an
  // engine added afterwards starts from that value again.
  for (int i = 0; i < copy_->count; ++i)
    if (EngineSpec& participant = copy_->participants[static_cast<size_t>(i)]; !participant.IsHuman())
      participant.hash = hash;
}

void ModalENGTOURN::ShowCrosstable() { copy_->ShowCrosstable(); }

// done() closes the dialog and makes exec() return the code, which is how Run tells the start
// buttons from OK.
void ModalENGTOURN::EndWith(int code) { done(code); }

// ---- the program's dialog ----

int ProgramTournamentDialog::Run(EngineTournament& copy, bool& modified) {
  AppShell* app = AppShell::Instance();
  // Whatever part of the program is absent leaves its link at the default. Without an engine
  // manager the table stays null, and adding or editing an engine then does nothing.
  TournamentDialogLinks links;
  if (EngineManager* current = EngineManager::Current()) {
    EngineManager& engines = *current;
    links.table = &engines.Table();
    links.enginesFolder = engines.EnginesFolder();
    links.window = engines.Window();
    links.defaultHashKb = engines.Table().DefaultHashKb();
  }
  if (app && app->Games()) links.userName = app->Games()->settings.userFullName;
  if (app && app->App()) links.ratingFile = app->App()->eloList;
  if (app) links.ratings = app->EloRatings();
  QWidget* parent = app ? app->CurrentWorkWindow() : nullptr;
  ModalENGTOURN dialog(parent ? parent : QApplication::activeWindow(), std::move(links));
  dialog.SetTournament(copy);
  const int code = dialog.exec();
  // Cancelling returns before GetTournament, so neither copy nor modified is written and the
  // caller must not expect modified to be set.
  if (code == QDialog::Rejected) return 0;
  dialog.GetTournament(copy);
  modified = dialog.Modified();
  return code;
}

}  // namespace zh
