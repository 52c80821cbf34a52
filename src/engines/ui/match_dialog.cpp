/*
 * Sets up a match between pool sessions 0 and 1 and starts it once the dialog is accepted.
 * RunEngineMatch fills in the callbacks its caller left empty, builds the dialog, calls Refresh to
 * give both sides an engine and their texts, runs it, and reads the result with GetSettings before
 * StartMatch. The buttons open further dialogs through those callbacks, and busy_ keeps a second
 * one from opening while one is still running. The chosen database is held in database_ until
 * another choice replaces it or RunEngineMatch releases it.
 */
#include "engines/ui/match_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/ui/computer_options_dialog.h"
#include "engines/ui/engine_dialog_links.h"

namespace zh {
namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// Only slots 1 to 3 count as playing, and one filled slot is enough. An object whose sole engine
// sits in another slot is reported as having none.
bool HasPlayingEngine(const ChessEngine& engine) {
  return engine.Slots[1] != nullptr || engine.Slots[2] != nullptr || engine.Slots[3] != nullptr;
}

// A null engine object gives an empty list, so RunOptions can pass the other side's session
// without checking that it exists.
std::vector<EngineInstance*> SlotEngines(const ChessEngine* engine) {
  std::vector<EngineInstance*> list;
  if (engine != nullptr) engine->ListSlotEngines(list);
  return list;
}

}  // namespace

// Builds the controls and connects them, but leaves the side texts empty; Refresh must run before
// the dialog is shown. The setup is moved into setup_, so the body reads setup_ and not the
// parameter.
ModalDialogCOMP_COMP::ModalDialogCOMP_COMP(QWidget* parent, EnginePool& pool, EngineTable& table, LoadedBooks* books,
                                           MatchDialogSetup setup)
    : ModalWithPalette(parent, kResourceId), pool_(pool), table_(table), books_(books), setup_(std::move(setup)) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_MATCH_DIALOG_TITLE)));
  // The default runner reads table_, pool_ and books_ through this at the time of the call.
  // SetOptionsRunner can replace it as long as the new one takes the same four arguments.
  optionsRunner_ = [this](QWidget* parent, ChessEngine& engine, std::vector<EngineInstance*> excluded, bool attach) {
    return RunComputerOptions(parent, engine, table_, &pool_, books_, std::move(excluded), attach);
  };
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  top->addLayout(right);

  // One group per side: its computer options, its engine and book, its book options.
  const int groupTexts[2] = {msg::M_WHITE, msg::M_BLACK};
  // Control numbers need to differ only within one ControlKind: 4 is both the second side's name
  // text and the first side's book button.
  const int groupIds[2] = {5, 9};
  const int engineTexts[2] = {msg::M_MATCH_ENGINES_1, msg::M_MATCH_ENGINES_2};
  const int engineIds[2] = {2, 6}, nameIds[2] = {3, 4}, bookIds[2] = {4, 8};
  auto* sides = new QHBoxLayout;
  right->addLayout(sides);
  for (int side = 0; side < 2; ++side) {
    // The colours' messages are words within sentences; as titles they start with a capital.
    auto* group = new QGroupBox(MenuText(GetMessageTextCapitalized(groupTexts[side])), this);
    Register(ControlKind::GroupBox, groupIds[side], group);
    auto* column = new QVBoxLayout(group);
    engines_[side] = new QPushButton(Text(engineTexts[side]), group);
    names_[side] = new QLabel(group);
    bookOptions_[side] = new QPushButton(Text(msg::M_MATCH_BOOK_OPTIONS), group);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
    // instead of OK.
    engines_[side]->setAutoDefault(false);
    bookOptions_[side]->setAutoDefault(false);
    Register(ControlKind::PushButton, engineIds[side], engines_[side]);
    Register(ControlKind::FixedText, nameIds[side], names_[side]);
    Register(ControlKind::PushButton, bookIds[side], bookOptions_[side]);
    column->addWidget(engines_[side]);
    column->addWidget(names_[side]);
    column->addWidget(bookOptions_[side]);
    sides->addWidget(group);
    // The side is captured by value because the loop variable is gone by the time the button is
    // clicked.
    connect(engines_[side], &QPushButton::clicked, this, [this, side] { RunOptions(side); });
    connect(bookOptions_[side], &QPushButton::clicked, this, [this, side] { RunBookOptions(side); });
  }

  alternate_ = new QCheckBox(Text(msg::M_MATCH_ALTERNATE), this);
  singleGame_ = new QCheckBox(Text(msg::M_MATCH_SINGLE_GAME), this);
  permBrain_ = new QCheckBox(Text(msg::M_MATCH_PERM_BRAIN), this);
  Register(ControlKind::CheckBox, 11, alternate_);
  Register(ControlKind::CheckBox, 1, singleGame_);
  Register(ControlKind::CheckBox, 2, permBrain_);
  alternate_->setChecked(true);
  // Any non-zero byte ticks the box, and a null pointer leaves it clear. GetSettings writes the
  // state back as 1 or 0.
  singleGame_->setChecked(setup_.singleGame != nullptr && *setup_.singleGame != 0);
  // Thinking on the opponent's time takes a processor of its own.
  const bool twoProcessors = ProcessorCount() > 1;
  // On a single processor the box is both clear and disabled, so GetSettings then reports
  // permBrain as false.
  permBrain_->setChecked(twoProcessors);
  permBrain_->setEnabled(twoProcessors);
  right->addWidget(alternate_);
  right->addWidget(singleGame_);
  right->addWidget(permBrain_);

  auto* grid = new QGridLayout;
  right->addLayout(grid);
  auto* nameLabel = new QLabel(Text(msg::M_MATCH_NAME_LABEL), this);
  name_ = new QLineEdit(StartName(), this);
  nameLabel->setBuddy(name_);
  Register(ControlKind::FixedText, 1, nameLabel);
  Register(ControlKind::Edit, 1, name_);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  auto* database = new QPushButton(Text(msg::M_MATCH_CHOOSE_DATABASE), this);
  database->setAutoDefault(false);
  Register(ControlKind::PushButton, 1, database);
  connect(database, &QPushButton::clicked, this, &ModalDialogCOMP_COMP::ChooseDatabase);
  firstGameLabel_ = new QLabel(Text(msg::M_MATCH_FIRST_GAME), this);
  firstGame_ = new QSpinBox(this);
  // Until a database is chosen the only value is 1, which is what GetSettings then reports as the
  // first game. ChooseDatabase widens the range.
  firstGame_->setRange(1, 1);
  firstGameLabel_->setBuddy(firstGame_);
  firstGameLabel_->setEnabled(false);
  firstGame_->setEnabled(false);
  Register(ControlKind::FixedText, 2, firstGameLabel_);
  Register(ControlKind::NumberField, 1, firstGame_);
  grid->addWidget(database, 1, 0);
  grid->addWidget(firstGameLabel_, 1, 1);
  grid->addWidget(firstGame_, 1, 2);
  gamesLine_ = new QLabel(this);
  Register(ControlKind::FixedText, 5, gamesLine_);
  grid->addWidget(gamesLine_, 2, 1, 1, 2);

  auto* clocks = new QGroupBox(this);
  Register(ControlKind::GroupBox, 14, clocks);
  auto* clockRow = new QHBoxLayout(clocks);
  auto* blitz = new QPushButton(Text(msg::M_MATCH_BLITZ_CLOCK), clocks);
  auto* tourn = new QPushButton(Text(msg::M_MATCH_TOURN_CLOCK), clocks);
  blitz->setAutoDefault(false);
  tourn->setAutoDefault(false);
  Register(ControlKind::PushButton, 3, blitz);
  Register(ControlKind::PushButton, 5, tourn);
  clockRow->addWidget(blitz);
  clockRow->addWidget(tourn);
  // Both clock buttons share RunClock and differ only in the kind they pass on.
  connect(blitz, &QPushButton::clicked, this, [this] { RunClock(kBlitzControl); });
  connect(tourn, &QPushButton::clicked, this, [this] { RunClock(kTournamentControl); });
  right->addWidget(clocks);
  right->addWidget(MakeStandardButtons());
}

ModalDialogCOMP_COMP::~ModalDialogCOMP_COMP() = default;

// Joins the level text and the suffix with a slash: a level "Blitz" with the suffix "Room" gives
// "Blitz/Room". An empty suffix adds no slash, and a missing levelText callback counts as an empty
// level.
QString ModalDialogCOMP_COMP::StartName() const {
  std::string text = setup_.levelText ? setup_.levelText() : std::string();
  if (!setup_.nameSuffix.empty()) text += "/" + setup_.nameSuffix;
  return ToQString(text);
}

// A missing session clears the text and disables the book button. Otherwise the engine name comes
// first and the book's file name, if there is a book, follows on a second line.
void ModalDialogCOMP_COMP::ShowSide(int side) {
  const ChessEngine* engine = pool_.GetSession(side);
  std::string text;
  if (engine != nullptr) {
    text = engine->GetPlayerEngineName();
    if (engine->Book != nullptr) text += "\n" + engine->Book->FileName();
  }
  names_[side]->setText(ToQString(text));
  bookOptions_[side]->setEnabled(engine != nullptr && engine->Book != nullptr);
}

// Without session 0 nothing is prepared, since session 1 takes its settings from it. A session 1
// created here goes through the same engine check as one that already existed, so it too gets a
// free engine when it has none.
void ModalDialogCOMP_COMP::Refresh() {
  alternate_->setChecked(true);
  ChessEngine* first = pool_.GetSession(0);
  if (first == nullptr) return;
  ShowSide(0);
  ChessEngine* second = pool_.GetSession(1);
  if (second == nullptr) {
    const int index = pool_.CreateSession();
    // The dialog addresses the second side by index 1, so a session created under another index is
    // treated as no second side.
    second = index == 1 ? pool_.GetSession(1) : nullptr;
    if (second != nullptr) second->CopySettings(*first);
  }
  if (second == nullptr) {
    // With only one side there are no colours to alternate between, so the box is cleared and
    // locked.
    alternate_->setChecked(false);
    alternate_->setEnabled(false);
  } else if (!HasPlayingEngine(*second)) {
    std::vector<EngineInstance*> playing;
    table_.ListPlayingEngines(playing);
    // Takes the first loaded playing engine that is not in use. When all are taken, session 1
    // stays without one and GetSettings reports a one-engine match.
    auto free = std::find_if(playing.begin(), playing.end(), [](EngineInstance* e) { return !e->InUse(); });
    if (free != playing.end()) second->AttachEngine(*free);
  }
  ShowSide(1);
  ShowSide(0);
}

// The other side's engines go to the runner as the excluded list: for side 0 those of session 1,
// for side 1 those of session 0.
void ModalDialogCOMP_COMP::RunOptions(int side) {
  if (busy_) return;
  ChessEngine* engine = pool_.GetSession(side);
  if (engine == nullptr) return;
  ShowSide(side);
  busy_ = true;
  // The runner's result is not looked at. Refresh follows after Cancel too, so the texts show the
  // engines the sides hold now.
  optionsRunner_(this, *engine, SlotEngines(pool_.GetSession(1 - side)), true);
  Refresh();
  if (QWidget* ok = Control(ControlKind::OkButton, 1)) ok->update();
  busy_ = false;
}

// Edits copies of the search parameters and book options, and writes them back only when the link
// returns true. Without a book the link receives default options, and these are dropped
// afterwards.
void ModalDialogCOMP_COMP::RunBookOptions(int side) {
  if (busy_) return;
  ChessEngine* engine = pool_.GetSession(side);
  auto& run = InstalledEngineDialogLinks().bookOptions;
  if (engine == nullptr || !run) return;
  busy_ = true;
  SearchParams params = engine->Params;
  BookOptions options = engine->Book != nullptr ? engine->Book->Options() : BookOptions{};
  if (run(this, engine->Book, params, options)) {
    engine->SetSearchParams(params);
    if (engine->Book != nullptr) engine->Book->SetOptions(options);
  }
  busy_ = false;
}

// Cancelling keeps the database chosen before, together with its game count and first-game range.
void ModalDialogCOMP_COMP::ChooseDatabase() {
  if (busy_ || !setup_.chooseDatabase) return;
  busy_ = true;
  Database* chosen = setup_.chooseDatabase(this);
  // The flag is cleared before the null test; otherwise a cancelled choice would leave the
  // dialog's other buttons blocked.
  busy_ = false;
  if (chosen == nullptr) return;
  // A replaced database is released here, but picking the same one again must not release it
  // because it stays in use. Choosing A and then B releases A; choosing A twice releases nothing.
  if (database_ != nullptr && database_ != chosen && setup_.releaseDatabase) setup_.releaseDatabase(database_);
  database_ = chosen;
  const int count = std::max(0, database_->GetCount());
  matchGames_ = MatchGamesOf(count);
  // Each position is played with both colours.
  gamesLine_->setText(QString::number(matchGames_) + " " + ToQString(GetMessageText(msg::M_GAMES_COUNTED)));
  // With the box ticked GetSettings would report one game whatever the database holds, so a new
  // choice clears it. The user may tick it again.
  singleGame_->setChecked(false);
  firstGameLabel_->setEnabled(true);
  firstGame_->setEnabled(true);
  // A database of 250 games allows 1 to 250. An empty one keeps the range at 1 to 1, so the
  // maximum never drops below the minimum.
  firstGame_->setMaximum(std::max(1, count));
}

// The clock dialog may change the level, so the name field is filled again from levelText,
// replacing what was typed there.
void ModalDialogCOMP_COMP::RunClock(int kind) {
  if (busy_ || !setup_.runClock) return;
  busy_ = true;
  setup_.runClock(this, kind);
  if (setup_.pauseClock) setup_.pauseClock();
  if (setup_.levelText) name_->setText(ToQString(setup_.levelText()));
  busy_ = false;
}

// Reads the controls, so it must be called while the dialog object still exists. A oneEngine flag
// the caller has already set is kept; otherwise it is set when session 1 is missing or has no
// playing engine.
void ModalDialogCOMP_COMP::GetSettings(MatchSettings& settings) {
  const ChessEngine* second = pool_.GetSession(1);
  if (!settings.oneEngine) settings.oneEngine = second == nullptr || !HasPlayingEngine(*second);
  // The ticked box wins over the database. Without either, matchGames_ still holds
  // kMatchGamesUnbounded.
  settings.games = singleGame_->isChecked() ? 1 : matchGames_;
  settings.alternate = alternate_->isChecked();
  settings.permBrain = permBrain_->isChecked();
  // Handed over whether the dialog was accepted or not, so that the caller can release it in both
  // cases.
  settings.database = database_;
  settings.firstGame = firstGame_->value();
  settings.text = name_->text().toStdString();
  if (setup_.singleGame != nullptr) *setup_.singleGame = singleGame_->isChecked() ? 1 : 0;
}

// Callbacks set by the caller are kept and only empty ones get a default. With no current database
// manager the database callbacks can stay empty, and ChooseDatabase then does nothing.
bool RunEngineMatch(QWidget* parent, EngineManager& engines, GameManager& games, MatchDialogSetup setup) {
  if (!setup.levelText)
    setup.levelText = [&engines] { return engines.Engine() ? engines.Engine()->DescribeLevel() : std::string(); };
  if (!setup.pauseClock) setup.pauseClock = [&engines] { engines.PauseClock(); };
  DatabaseManager* databases = CurrentDatabaseManager();
  if (!setup.chooseDatabase && databases != nullptr)
    setup.chooseDatabase = [databases](QWidget*) -> Database* {
      // The folders the user last opened from stay those of his own databases.
      AppSettings& app = Settings();
      // Both values are copied before the dialog opens and written back afterwards, even when no
      // database was opened.
      const std::string lastOpen = app.lastOpenFolder, folder = app.databaseFolder;
      Database* chosen = databases->OpenWithDialog();
      app.lastOpenFolder = lastOpen;
      app.databaseFolder = folder;
      return chosen;
    };
  if (!setup.releaseDatabase && databases != nullptr)
    setup.releaseDatabase = [databases](Database* database) { databases->Release(database); };
  // These are copied before setup is moved into the dialog, because a moved-from std::function
  // can't be relied on to hold its target.
  auto release = setup.releaseDatabase;
  auto before = setup.beforeMatch, after = setup.afterMatch;
  ModalDialogCOMP_COMP dialog(parent, engines.Pool(), engines.Table(), &engines.Books(), std::move(setup));
  dialog.Refresh();
  const bool ok = dialog.Run() != 0;
  MatchSettings settings;
  // Runs after Cancel as well: it stores the single-game box and fetches the database that has to
  // be released below.
  dialog.GetSettings(settings);
  // The database stays open for the whole match and is released after it.
  if (ok) {
    if (before) before();
    StartMatch(games, settings);
    if (after) after();
  }
  if (settings.database != nullptr && release) release(settings.database);
  return ok;
}

}  // namespace zh
