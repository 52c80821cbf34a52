/*
 * Builds and runs two modal dialogs: one assigns device drivers to serial ports, the other sets up
 * a series of games against an opponent. The load dialog keeps its state in choice_ and its lists
 * only mirror it; a selected line goes through LineSelected to the port list and on to
 * PortSelected, which shows the status. The match dialog owns a chosen database until TakeDatabase
 * hands it over. The Run functions keep the order: fill the dialog, run it, and apply or read the
 * choice only after OK.
 */
#include "engines/ui/device_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "engines/chess_engine.h"
#include "engines/device_manager.h"
#include "engines/engine_manager.h"

namespace zh {
namespace {

QString Text(int id) {
  return MenuText(GetMessageText(id));
}
QString Plain(int id) {
  return ToQString(GetMessageTextPlain(id));
}

// Port 0 stands for no port. The port list is filled from 0 upwards, so a row is also the port
// number: row 3 reads COM3 with its path.
QString PortLine(int port) {
  if (port == 0) return Plain(msg::M_NO_PORT);
  return QStringLiteral("COM%1  (%2)").arg(port).arg(ToQString(ComPortPath(port)));
}

void Fill(QListWidget* list, const std::vector<std::string>& lines) {
  // Clearing a list that has a current line would report a row change and start the selection
  // handlers in the middle of the refill. Afterwards no line is current, so the next setCurrentRow
  // is a real change and does signal.
  QSignalBlocker block(list);
  list->clear();
  for (const auto& line : lines) list->addItem(ToQString(line));
}

}  // namespace

// ---- Device load dialog ----

ModalDialogDEV_LOAD::ModalDialogDEV_LOAD(QWidget* parent) : ModalWithPalette(parent, kResourceId) {
  setWindowTitle(Plain(msg::M_DEVICES_TITLE));
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  top->addLayout(right);

  auto* lists = new QGridLayout;
  right->addLayout(lists);
  auto* loadedLabel = new QLabel(Text(msg::M_LOADED_DEVICES), this);
  auto* availableLabel = new QLabel(Text(msg::M_AVAILABLE_DRIVERS), this);
  loaded_ = new QListWidget(this);
  available_ = new QListWidget(this);
  loadedLabel->setBuddy(loaded_);
  availableLabel->setBuddy(available_);
  add_ = new QPushButton(Text(msg::M_DEVICE_ADD), this);
  remove_ = new QPushButton(Text(msg::M_DEVICE_REMOVE), this);
  // Push buttons in a QDialog are auto-default unless told otherwise; with focus on one of these
  // two, Enter would move a device instead of confirming the dialog.
  add_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch();
  lists->addWidget(loadedLabel, 0, 0);
  lists->addWidget(availableLabel, 0, 2);
  lists->addWidget(loaded_, 1, 0);
  lists->addLayout(buttons, 1, 1);
  lists->addWidget(available_, 1, 2);

  ports_ = new QListWidget(this);
  for (int port = 0; port <= kLastComPort; ++port) ports_->addItem(PortLine(port));
  // Room for about five lines; a line of 18 pixels gives 98. The ports must be in the list by now,
  // since sizeHintForRow returns -1 for a row that does not exist.
  ports_->setMaximumHeight(ports_->sizeHintForRow(0) * 5 + 8);
  status_ = new QLabel(this);
  right->addWidget(ports_);
  right->addWidget(status_);
  right->addWidget(MakeStandardButtons());

  // The numbers count within a control kind, so FixedText 1 and ListBox 1 are two different
  // controls.
  Register(ControlKind::FixedText, 1, loadedLabel);
  Register(ControlKind::FixedText, 2, availableLabel);
  Register(ControlKind::FixedText, 3, status_);
  Register(ControlKind::ListBox, 1, loaded_);
  Register(ControlKind::ListBox, 2, available_);
  Register(ControlKind::ListBox, 3, ports_);
  Register(ControlKind::PushButton, 1, add_);
  Register(ControlKind::PushButton, 2, remove_);

  // A click on a new line reaches LineSelected twice, first by the row change and then by the
  // click. The second call finds the port row already set and only refreshes the status.
  connect(loaded_, &QListWidget::currentRowChanged, this,
          [this](int line) { LineSelected(true, line); });
  connect(available_, &QListWidget::currentRowChanged, this,
          [this](int line) { LineSelected(false, line); });
  // A click on the line that is already current makes its entry current again.
  connect(loaded_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { LineSelected(true, loaded_->row(item)); });
  connect(available_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { LineSelected(false, available_->row(item)); });
  connect(ports_, &QListWidget::currentRowChanged, this, &ModalDialogDEV_LOAD::PortSelected);
  connect(add_, &QPushButton::clicked, this, [this] { Move(true); });
  connect(remove_, &QPushButton::clicked, this, [this] { Move(false); });
}

ModalDialogDEV_LOAD::~ModalDialogDEV_LOAD() = default;

// choice_ has to be filled first, because ShowLists reads both lists from it.
void ModalDialogDEV_LOAD::Fill(DeviceRoster& roster, const std::string& driverFolder) {
  choice_.Fill(roster, driverFolder);
  ShowLists(0, 0);
}

void ModalDialogDEV_LOAD::ShowLists(int loadedLine, int availableLine) {
  // The qualifier is needed: inside the class the member Fill hides the free function of the same
  // name.
  zh::Fill(loaded_, choice_.LoadedList());
  zh::Fill(available_, choice_.AvailableList());
  // The available list first, so that the loaded list's entry ends up current.
  if (available_->count() > 0) available_->setCurrentRow(availableLine);
  // The refill left no current line, so this signals and runs LineSelected, which also moves the
  // port list to the port of the entry.
  if (loaded_->count() > 0) loaded_->setCurrentRow(loadedLine);
  // With both lists empty no selection signal comes, so the status is set here. A port list
  // without a current row (-1) counts as port 0, no port.
  if (loaded_->count() == 0 && available_->count() == 0)
    PortSelected(ports_->currentRow() < 0 ? 0 : ports_->currentRow());
}

// Makes the line current in choice_ and shows its port. Row -1, which Qt reports when a list loses
// its current line, is ignored, and so is a negative port from choice_.
void ModalDialogDEV_LOAD::LineSelected(bool loadedList, int line) {
  if (line < 0) return;
  int port = loadedList ? choice_.SelectLoaded(line) : choice_.SelectAvailable(line);
  if (port < 0) return;
  // setCurrentRow emits nothing when the row stays the same. If the previous entry was on port 2
  // and this one is too, PortSelected has to be called directly or the status would stay that of
  // the previous entry.
  if (ports_->currentRow() == port)
    PortSelected(port);
  else
    ports_->setCurrentRow(port);
}

// Passes the port to choice_, which answers with the message id of the status text. Only the port
// is passed, not a line, so the entry must have been selected in choice_ before.
void ModalDialogDEV_LOAD::PortSelected(int port) {
  if (port < 0) return;
  status_->setText(Plain(choice_.SelectPort(port)));
}

// Moves the current line of one list to the other. Without a current line the row is -1; it is
// passed on as it is, and a negative result leaves the lists untouched.
void ModalDialogDEV_LOAD::Move(bool toLoaded) {
  QListWidget* from = toLoaded ? available_ : loaded_;
  const int line = from->currentRow();
  const int moved = toLoaded ? choice_.MoveToLoaded(line) : choice_.MoveToAvailable(line);
  if (moved < 0) return;
  // The result is the line's index in the list it went to; the other list goes back to its first
  // line. ShowLists selects in the loaded list last, so after a move to the available list the
  // closing LineSelected is what makes the moved entry current again.
  if (toLoaded)
    ShowLists(moved, 0);
  else
    ShowLists(0, moved);
  // The moved line stays selected in its new list.
  LineSelected(toLoaded, moved);
}

// The callback captures this dialog, so it is set for the length of the call only. It repaints the
// main window, if there is one, and the dialog.
void ModalDialogDEV_LOAD::Apply(DeviceRoster& roster) {
  choice_.afterLoad = [this] {
    if (AppShell* app = AppShell::Instance(); app && app->MainFrame()) app->MainFrame()->update();
    update();
  };
  choice_.Apply(roster);
  choice_.afterLoad = nullptr;
}

// On Cancel the roster gets no Apply. After OK the dialog is hidden but stays alive until the end,
// because the choice being applied lives in it.
bool RunDeviceLoadDialog(QWidget* parent, DeviceRoster& roster, const std::string& driverFolder) {
  ModalDialogDEV_LOAD dialog(parent);
  dialog.Fill(roster, driverFolder);
  if (!dialog.Run()) return false;
  // Loading waits for the devices' names and lets the user's keys through meanwhile:
  // they go to the program's window, not to the closed dialog.
  dialog.hide();
  if (parent) parent->window()->activateWindow();
  if (AppShell* app = AppShell::Instance(); app && app->GameWindow()) app->ShowGameWindow();
  dialog.Apply(roster);
  return true;
}

bool RunDeviceLoadDialog(QWidget* parent, DeviceManager& manager) {
  // The adapter is a local that outlives the dialog, which is gone when the inner call returns.
  DeviceManagerRoster roster(manager);
  return RunDeviceLoadDialog(parent, roster, manager.GetDevicesDirectory().string());
}

// ---- Autoplayer dialog ----

ModalDialogCOMP_DEV::ModalDialogCOMP_DEV(QWidget* parent, const std::string& firstName,
                                         const std::string& secondName)
    : ModalWithPalette(parent, kResourceId) {
  setWindowTitle(Plain(msg::M_AUTOPLAYER_TITLE));
  auto* top = new QHBoxLayout(this);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  top->addLayout(right);

  flag_ = new QCheckBox(Text(msg::M_AUTOPLAYER_SAVE_GAMES), this);
  databaseOption_ = new QCheckBox(MenuText(GetMessageText(msg::M_AUTOPLAYER_ENGINE) + " " +
                                           GetMessageText(msg::M_AUTOPLAYER_FROM_DATABASE)),
                                  this);
  // Stays off until ChooseDatabase has obtained a database.
  databaseOption_->setEnabled(false);
  right->addWidget(flag_);
  right->addWidget(databaseOption_);

  auto* games = new QHBoxLayout;
  databaseButton_ = new QPushButton(Text(msg::M_AUTOPLAYER_DATABASE), this);
  databaseButton_->setAutoDefault(false);
  number_ = new QSpinBox(this);
  // setValue clamps to this range, so a database with more games than the maximum shows the
  // maximum.
  number_->setRange(0, 9999999);
  number_->setValue(kDefaultGames);
  games->addWidget(databaseButton_);
  games->addWidget(number_);
  right->addLayout(games);

  auto* group = new QGroupBox(Text(msg::M_AUTOPLAYER_ENGINE_COLOUR), this);
  auto* groupLayout = new QVBoxLayout(group);
  list_ = new QListWidget(group);
  // The line preselected is the colours in turn: a match plays both sides unless the
  // user picks one.
  for (int id : {msg::M_WHITE, msg::M_AUTOPLAYER_BOTH_COLOURS, msg::M_BLACK})
    list_->addItem(Plain(id));
  list_->setCurrentRow(kBothColoursLine);
  list_->setMaximumHeight(list_->sizeHintForRow(0) * 3 + 8);
  groupLayout->addWidget(list_);
  colourNote_ = new QLabel(Plain(msg::M_AUTOPLAYER_COLOURS_BY_OPENING), group);
  colourNote_->setWordWrap(true);
  colourNote_->hide();
  groupLayout->addWidget(colourNote_);
  right->addWidget(group);

  auto* players = new QGridLayout;
  auto* engineLabel = new QLabel(Text(msg::M_AUTOPLAYER_ENGINE), this);
  auto* opponentLabel = new QLabel(Text(msg::M_AUTOPLAYER_OPPONENT), this);
  // The name stays empty, and the label blank, when there is no current engine manager or it has
  // no engine.
  std::string engine;
  if (EngineManager* manager = EngineManager::Current(); manager && manager->Engine())
    manager->Engine()->GetEngineName(engine, false);
  engineName_ = new QLabel(ToQString(engine), this);
  names_[0] = new QLineEdit(ToQString(firstName), this);
  names_[1] = new QLineEdit(ToQString(secondName), this);
  engineLabel->setBuddy(names_[0]);
  opponentLabel->setBuddy(names_[1]);
  players->addWidget(engineLabel, 0, 0);
  players->addWidget(engineName_, 0, 1);
  players->addWidget(names_[0], 1, 0, 1, 2);
  players->addWidget(opponentLabel, 2, 0);
  players->addWidget(names_[1], 3, 0, 1, 2);
  right->addLayout(players);
  right->addWidget(MakeStandardButtons());

  Register(ControlKind::CheckBox, 1, flag_);
  Register(ControlKind::CheckBox, 2, databaseOption_);
  Register(ControlKind::PushButton, 1, databaseButton_);
  Register(ControlKind::Edit, 1, number_);
  Register(ControlKind::GroupBox, 1, group);
  Register(ControlKind::ListBox, 1, list_);
  Register(ControlKind::FixedText, 1, engineLabel);
  Register(ControlKind::FixedText, 2, opponentLabel);
  Register(ControlKind::FixedText, 3, engineName_);
  Register(ControlKind::Edit, 2, names_[0]);
  Register(ControlKind::Edit, 3, names_[1]);

  connect(databaseButton_, &QPushButton::clicked, this, &ModalDialogCOMP_DEV::ChooseDatabase);
  setTabOrder(names_[0], names_[1]);
  names_[0]->setFocus();
}

// Gives back a database that was chosen but not taken, which is the case after Cancel. After
// TakeDatabase the pointer is null and nothing is released here.
ModalDialogCOMP_DEV::~ModalDialogCOMP_DEV() {
  if (database_ != nullptr)
    if (DatabaseManager* manager = CurrentDatabaseManager()) manager->Release(database_);
}

void ModalDialogCOMP_DEV::ChooseDatabase() {
  DatabaseManager* manager = CurrentDatabaseManager();
  // A second click while the file dialog is open does nothing.
  if (manager == nullptr || choosing_) return;
  choosing_ = true;
  Database* chosen = manager->OpenWithDialog();
  choosing_ = false;
  if (chosen == nullptr) return;
  // The earlier database is released only once a new one is there, so cancelling the file dialog
  // keeps the earlier choice.
  if (database_ != nullptr) manager->Release(database_);
  database_ = chosen;
  databaseOption_->setEnabled(true);
  // Each opening is played twice with the colours exchanged: no colour to choose.
  list_->setEnabled(false);
  colourNote_->show();
  // Shows the number of games in the database; a negative count is shown as 0.
  number_->setValue(std::max(0, database_->GetCount()));
}

// Clearing the pointer passes the ownership on: the destructor no longer releases the database,
// and Number returns the field's value again.
Database* ModalDialogCOMP_DEV::TakeDatabase() {
  Database* database = database_;
  database_ = nullptr;
  return database;
}

int ModalDialogCOMP_DEV::ListPosition() const {
  return list_->currentRow();
}
int32_t ModalDialogCOMP_DEV::Number() const {
  return database_ != nullptr ? 0 : number_->value();
}
bool ModalDialogCOMP_DEV::Flag() const {
  return flag_->isChecked();
}
std::string ModalDialogCOMP_DEV::FirstName() const {
  return names_[0]->text().toStdString();
}
std::string ModalDialogCOMP_DEV::SecondName() const {
  return names_[1]->text().toStdString();
}

// The names shown come from the arguments, not from the settings. On Cancel the output arguments
// and the settings keep their values, and the dialog's destructor releases a chosen database.
bool RunAutoplayerDialog(QWidget* parent, Database*& database, int& listPosition, int32_t& number,
                         bool& flag, std::string& firstName, std::string& secondName,
                         AppParams* app) {
  if (app == nullptr)
    if (AppShell* shell = AppShell::Instance()) app = shell->App();
  ModalDialogCOMP_DEV dialog(parent, firstName, secondName);
  // The choices of the last setup come back.
  if (app != nullptr) {
    dialog.FlagBox()->setChecked(app->autoplayerSaveGames);
    // A negative stored count leaves the default of 10 games; 0 is accepted as a stored value.
    if (app->autoplayerGames >= 0) dialog.NumberField()->setValue(app->autoplayerGames);
    if (app->autoplayerColourLine >= 0 && app->autoplayerColourLine < dialog.List()->count())
      dialog.List()->setCurrentRow(app->autoplayerColourLine);
  }
  if (!dialog.Run()) return false;
  listPosition = dialog.ListPosition();
  number = dialog.Number();
  flag = dialog.Flag();
  firstName = dialog.FirstName();
  secondName = dialog.SecondName();
  // A database's count of games is its own, not a choice to keep.
  const bool withDatabase = dialog.ChosenDatabase() != nullptr;
  // Must come after Number and ChosenDatabase, which both look at the pointer cleared here. With a
  // database of 300 games Number returns 0 before this line, but the 300 in the field after it.
  database = dialog.TakeDatabase();
  if (app != nullptr) {
    app->autoplayerFirstName = firstName;
    app->autoplayerSecondName = secondName;
    app->autoplayerSaveGames = flag;
    // With a database the colour list was disabled and the count replaced, so the values stored
    // from an earlier setup stay. The names and the check box are stored in either case.
    if (!withDatabase) {
      app->autoplayerGames = number;
      app->autoplayerColourLine = listPosition;
    }
  }
  return true;
}

}  // namespace zh
