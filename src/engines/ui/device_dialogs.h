// The two device dialogs: which drivers are loaded on which serial port, and the
// setup of a match against an opponent reached through a device ("Autoplayer").
#pragma once

#include <cstdint>
#include <string>

#include "widgets/modal_with_palette.h"
#include "engines/device_choice.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zh {

class AppParams;
class Database;
class DeviceManager;

class ModalDialogDEV_LOAD final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 630;
  static constexpr int kPictureIndex = 4;

  explicit ModalDialogDEV_LOAD(QWidget* parent);
  ~ModalDialogDEV_LOAD() override;

  // Probes the ports, lists the devices and the drivers of the folder.
  void Fill(DeviceRoster& roster, const std::string& driverFolder);
  // Unloads and loads what the lists say now.
  void Apply(DeviceRoster& roster);

  DeviceChoice& Choice() { return choice_; }
  QListWidget* LoadedList() const { return loaded_; }
  QListWidget* AvailableList() const { return available_; }
  QListWidget* PortList() const { return ports_; }
  QLabel* PortStatus() const { return status_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }

 private:
  void ShowLists(int loadedLine, int availableLine);
  void LineSelected(bool loadedList, int line);
  void PortSelected(int port);
  void Move(bool toLoaded);

  DeviceChoice choice_;
  QListWidget* loaded_;
  QListWidget* available_;
  QListWidget* ports_;
  QLabel* status_;
  QPushButton* add_;
  QPushButton* remove_;
  bool filling_ = false;
};

class ModalDialogCOMP_DEV final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 585;
  static constexpr int kPictureIndex = 3;
  static constexpr int kDefaultGames = 10;
  // The lines of "The engine plays": White, both colours in turn, Black.
  static constexpr int kBothColoursLine = 1;
  // The engine's colour of a line: 0 White, 1 Black, 2 both in turn.
  static constexpr int EngineColourOfLine(int line) { return line == 0 ? 0 : line == 2 ? 1 : 2; }

  ModalDialogCOMP_DEV(QWidget* parent, const std::string& firstName, const std::string& secondName);
  // Releases a chosen database that was not taken.
  ~ModalDialogCOMP_DEV() override;

  // Asks for a database; a chosen one replaces (and releases) the one before.
  void ChooseDatabase();
  // Hands the chosen database to the caller, who releases it.
  Database* TakeDatabase();
  Database* ChosenDatabase() const { return database_; }

  int ListPosition() const;
  int32_t Number() const;
  bool Flag() const;
  std::string FirstName() const;
  std::string SecondName() const;

  QCheckBox* FlagBox() const { return flag_; }
  QCheckBox* DatabaseOption() const { return databaseOption_; }
  QPushButton* DatabaseButton() const { return databaseButton_; }
  QListWidget* List() const { return list_; }
  // Why the list is off: the openings of a database are each played with both colours.
  QLabel* ColourNote() const { return colourNote_; }
  QSpinBox* NumberField() const { return number_; }
  QLabel* EngineName() const { return engineName_; }
  QLineEdit* FirstNameField() const { return names_[0]; }
  QLineEdit* SecondNameField() const { return names_[1]; }

 private:
  Database* database_ = nullptr;
  bool choosing_ = false;
  QCheckBox* flag_;
  QCheckBox* databaseOption_;
  QPushButton* databaseButton_;
  QListWidget* list_;
  QLabel* colourNote_;
  QSpinBox* number_;
  QLabel* engineName_;
  QLineEdit* names_[2];
};

// Runs the load dialog over the device list and the drivers of the folder; true on
// OK, after the choice was applied and the game window brought to the front.
bool RunDeviceLoadDialog(QWidget* parent, DeviceRoster& roster, const std::string& driverFolder);
// The same over the program's device manager and its devices folder.
bool RunDeviceLoadDialog(QWidget* parent, DeviceManager& manager);

// True on OK: the database chosen for the games (null for none; the caller releases
// it), the position chosen in the list, the number field (0 when a database was
// chosen), the check box and the two names, which are also kept in the general
// settings (`app`; null: the application's).
bool RunAutoplayerDialog(QWidget* parent, Database*& database, int& listPosition, int32_t& number,
                         bool& flag, std::string& firstName, std::string& secondName,
                         AppParams* app = nullptr);

}  // namespace zh
