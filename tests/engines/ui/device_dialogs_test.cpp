// The device dialogs offscreen: the load dialog over a fake port table, the test
// drivers and a fake device list; the Autoplayer dialog's values, names and database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "engines/device_fakes.h"
#include "engines/device_manager.h"
#include "engines/engine_fixture.h"
#include "engines/ui/device_dialogs.h"
#include "engines/ui/engine_dialog_test.h"

namespace zh::test {
namespace {

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  // The zero timer fires in the event loop of the dialog that the test opens next. If no modal
  // dialog of type T is active yet, the call queues itself again. `act` is captured by value
  // because WhenShown has returned by then.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    WhenShown<T>(act);
  });
}

// Item rectangles are in viewport coordinates, so the row is scrolled into view first and the
// click goes to the viewport, not to the list widget.
void ClickRow(QListWidget* list, int row) {
  list->scrollToItem(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

class DeviceDialogs : public ::testing::Test {
 protected:
  // The application has to exist before a test builds its first widget. The texts loaded here are
  // the ones Text() looks up, so expected strings come from the same table as the dialog's.
  DeviceDialogs() {
    EngineDialogApp();
    LoadEnglishTexts(services);
  }
  QString Text(int id) { return QString::fromStdString(services.texts[id]); }
  RecordingServices services;
  FakeRoster roster;
};

TEST_F(DeviceDialogs, PortStatusTextsFollowTheProbes) {
  // The fake ports are not passed to the dialog; they apply while this object is in scope.
  FakePorts fake;
  roster.devices = {{"Sensor", 7}};
  ModalDialogDEV_LOAD dialog(nullptr);
  dialog.Fill(roster, DriverFolder());
  dialog.show();
  // The row clicks below need a laid-out window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), "Devices");
  EXPECT_EQ(Lines(dialog.LoadedList()), QStringList{"Board Sensor"});
  EXPECT_EQ(Lines(dialog.AvailableList()), QStringList{"Board Usable"});
  EXPECT_EQ(dialog.Control(ControlKind::ListBox, 3), dialog.PortList());
  EXPECT_EQ(dialog.PortList()->count(), 10);
  // The loaded device's port is shown first; COM7 is missing.
  EXPECT_EQ(dialog.PortList()->currentRow(), 7);
  EXPECT_EQ(dialog.PortStatus()->text(), Text(msg::M_PORT_MISSING));

  ClickRow(dialog.AvailableList(), 0);
  // Selecting another driver switches the port list to that driver's port. This one has none yet,
  // and port 1 is missing, so it gets port 2.
  EXPECT_EQ(dialog.PortList()->currentRow(), 2);  // the first free port
  EXPECT_EQ(dialog.PortStatus()->text(), Text(msg::M_PORT_FREE));
  struct Case {
    int port;
    int text;
  };
  for (const Case& c : {Case{3, msg::M_PORT_BUSY}, Case{4, msg::M_PORT_ERROR},
                        Case{1, msg::M_PORT_MISSING}, Case{2, msg::M_PORT_FREE}}) {
    ClickRow(dialog.PortList(), c.port);
    EXPECT_EQ(dialog.PortStatus()->text(), Text(c.text)) << c.port;
    // A click in the port list writes to the selected driver's entry. Entry 1 is the available
    // driver; entry 0, the loaded one, has to keep port 7.
    EXPECT_EQ(dialog.Choice().Entries()[1].port, c.port);
  }
  EXPECT_EQ(dialog.Choice().Entries()[0].port, 7);
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(DeviceDialogs, WithoutAFreePortTheNewDriverShowsPortZero) {
  // With an empty table no port can be free, so the list falls back to row 0 and its own status
  // text.
  PortTable none(ComPortTable{});
  ModalDialogDEV_LOAD dialog(nullptr);
  dialog.Fill(roster, DriverFolder());
  EXPECT_EQ(dialog.LoadedList()->count(), 0);
  EXPECT_EQ(dialog.AvailableList()->currentRow(), 0);
  EXPECT_EQ(dialog.PortList()->currentRow(), 0);
  EXPECT_EQ(dialog.PortStatus()->text(), Text(msg::M_PORT_NONE));
}

TEST_F(DeviceDialogs, MovedAndBackBeforeOkLoadsNothing) {
  PortTable none(ComPortTable{});
  roster.devices = {{"Sensor", 1}};
  WhenShown<ModalDialogDEV_LOAD>([](ModalDialogDEV_LOAD& d) {
    // Add moves the selected available driver and selects it in the loaded list, so the Remove
    // that follows takes the same driver back out.
    QTest::mouseClick(d.AddButton(), Qt::LeftButton);
    EXPECT_EQ(Lines(d.LoadedList()), (QStringList{"Board Sensor", "Board Usable"}));
    EXPECT_EQ(d.LoadedList()->currentRow(), 1);
    EXPECT_EQ(d.AvailableList()->count(), 0);
    QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Lines(d.AvailableList()), QStringList{"Board Usable"});
    EXPECT_EQ(d.LoadedList()->currentRow(), 0);
    d.Control(ControlKind::OkButton, 1)->setFocus();
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  EXPECT_TRUE(RunDeviceLoadDialog(nullptr, roster, DriverFolder()));
  // OK applies only the difference from the state at the start: the driver ended where it began,
  // so the roster sees no call, though the dialog still reports OK.
  EXPECT_TRUE(roster.log.empty());
}

TEST_F(DeviceDialogs, UnloadingTwoAtOnceUnloadsExactlyThose) {
  PortTable none(ComPortTable{});
  roster.devices = {{"A", 1}, {"B", 2}, {"C", 3}};
  WhenShown<ModalDialogDEV_LOAD>([](ModalDialogDEV_LOAD& d) {
    ClickRow(d.LoadedList(), 2);
    QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
    // A is still row 0 after C has left the list.
    ClickRow(d.LoadedList(), 0);
    QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Lines(d.LoadedList()), QStringList{"Board B"});
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  EXPECT_TRUE(RunDeviceLoadDialog(nullptr, roster, DriverFolder()));
  // The higher index goes first. Removing 0 first would shift C from 2 to 1, and the second call
  // would miss it.
  EXPECT_EQ(roster.log, (std::vector<std::string>{"Remove 2", "Remove 0"}));
  ASSERT_EQ(roster.Count(), 1);
  EXPECT_EQ(roster.devices[0].baseName, "B");

  // Cancel applies nothing.
  WhenShown<ModalDialogDEV_LOAD>([](ModalDialogDEV_LOAD& d) {
    QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::CancelButton, 1), Qt::LeftButton);
  });
  // B was moved out in the dialog, yet after Cancel it is still in the roster.
  EXPECT_FALSE(RunDeviceLoadDialog(nullptr, roster, DriverFolder()));
  EXPECT_EQ(roster.Count(), 1);
}

TEST_F(DeviceDialogs, AddedDriverLoadsOnItsChosenPort) {
  FakePorts fake;
  WhenShown<ModalDialogDEV_LOAD>([](ModalDialogDEV_LOAD& d) {
    // The only available driver is already selected, so the port click applies to it and Add
    // carries port 6 along.
    ClickRow(d.PortList(), 6);
    QTest::mouseClick(d.AddButton(), Qt::LeftButton);
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  EXPECT_TRUE(RunDeviceLoadDialog(nullptr, roster, DriverFolder()));
  // The roster is given the driver's base name, not the "Board Usable" shown in the list.
  EXPECT_EQ(roster.log, (std::vector<std::string>{"Add Usable 6", "Wait", "Wait"}));
}

// Over the program's device manager with its event sink: the simulator driver is
// added on the pseudo-terminal of COM1, the first free port, and its host attaches.
class SimulatorDialog : public EngineTest {
 protected:
  SimulatorDialog() { EngineDialogApp(); }
  // The order matters: the hooks let go of the manager before it is destroyed, then the hosts get
  // up to ten seconds to end while their events are drained, and the terminal is closed only after
  // that.
  ~SimulatorDialog() override {
    hooks.SetDeviceManager(nullptr);
    manager.reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end) {
      inbox.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(RunningDeviceHosts(), 0);
    if (master >= 0) close(master);
  }
  std::unique_ptr<DeviceManager> manager;
  int master = -1;
};

TEST_F(SimulatorDialog, LoadsOnTheFirstFreePortThroughTheDeviceManager) {
  // O_NOCTTY keeps the terminal from becoming the controlling one of the test process. grantpt and
  // unlockpt have to succeed before the other end can be opened by its name.
  master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ComPortTable ports;
  // Only COM1 is given a path, that of the terminal's slave end, so the dialog has to propose port
  // 1.
  ports[1] = ptsname(master);
  PortTable table(ports);
  DeviceTempFolder folder;
  DeviceManager::Links links;
  links.eventWindow = inbox.InstallDeviceSink();
  links.devicesFolder = std::string(ZH_OUTPUT_DIR) + "/Devices";
  // The settings go to a temporary folder, so a run neither reads nor leaves settings elsewhere.
  links.settingsFile = folder / "Z5.ini";
  manager = std::make_unique<DeviceManager>(links);
  hooks.SetDeviceManager(manager.get());
  WhenShown<ModalDialogDEV_LOAD>([](ModalDialogDEV_LOAD& d) {
    // The folder may hold other drivers too, so the row is looked up by name instead of being
    // assumed.
    const QList<QListWidgetItem*> found =
        d.AvailableList()->findItems("Simulator", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ClickRow(d.AvailableList(), d.AvailableList()->row(found[0]));
    EXPECT_EQ(d.PortList()->currentRow(), 1);
    QTest::mouseClick(d.AddButton(), Qt::LeftButton);
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  EXPECT_TRUE(RunDeviceLoadDialog(nullptr, *manager));
  ASSERT_EQ(manager->Count(), 1);
  Device* device = manager->GetDevice(0);
  EXPECT_EQ(device->BaseName(), "Simulator");
  EXPECT_EQ(device->Port(), 1);
  // The host attaches on its own time after the dialog has closed, so its thread is waited for.
  EXPECT_TRUE(WaitFor([&] { return device->HostThread() != 0; }));
}

// ---- Autoplayer ----

TEST_F(DeviceDialogs, AutoplayerReturnsItsValuesAndKeepsTheNames) {
  AppParams app{ShellEnvironment{}};
  WhenShown<ModalDialogCOMP_DEV>([](ModalDialogCOMP_DEV& d) {
    EXPECT_EQ(d.windowTitle(), "Autoplayer");
    EXPECT_EQ(d.FirstNameField()->text(), "Zelko");
    EXPECT_EQ(d.SecondNameField()->text(), "Opponent X");
    EXPECT_EQ(d.focusWidget(), d.FirstNameField());
    EXPECT_FALSE(d.FlagBox()->isChecked());
    EXPECT_FALSE(d.DatabaseOption()->isChecked());
    // Without a database there are no openings to play, so the option is disabled until one is
    // chosen.
    EXPECT_FALSE(d.DatabaseOption()->isEnabled());
    EXPECT_EQ(d.DatabaseOption()->text(), "Engine plays the openings of the database");
    // Row 1 is the start whatever position the caller passes: here it is -1, and in the database
    // test 0.
    EXPECT_EQ(d.List()->currentRow(), 1);
    EXPECT_EQ(d.Control(ControlKind::Edit, 2), d.FirstNameField());
    EXPECT_FALSE(d.grab().isNull());
    // The click lands near the left edge, on the box itself, because the widget's full width does
    // not take clicks.
    QTest::mouseClick(d.FlagBox(), Qt::LeftButton, {}, QPoint(8, d.FlagBox()->height() / 2));
    ClickRow(d.List(), 2);
    d.NumberField()->setValue(7);
    d.FirstNameField()->clear();
    QTest::keyClicks(d.FirstNameField(), "Engine A");
    d.SecondNameField()->setText("Board B");
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  // A marker that must not be followed: it only makes visible that OK without a chosen database
  // writes null.
  Database* database = reinterpret_cast<Database*>(1);
  int position = -1;
  int32_t number = -1;
  bool flag = false;
  std::string first = "Zelko", second = "Opponent X";
  ASSERT_TRUE(RunAutoplayerDialog(nullptr, database, position, number, flag, first, second, &app));
  EXPECT_EQ(database, nullptr);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(flag);
  EXPECT_EQ(first, "Engine A");
  EXPECT_EQ(second, "Board B");
  // The names go back to the caller and are also kept in the settings passed as the last argument.
  EXPECT_EQ(app.autoplayerFirstName, "Engine A");
  EXPECT_EQ(app.autoplayerSecondName, "Board B");

  // Cancel changes neither the values nor the settings.
  WhenShown<ModalDialogCOMP_DEV>([](ModalDialogCOMP_DEV& d) {
    d.SecondNameField()->setText("Other");
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::CancelButton, 1), Qt::LeftButton);
  });
  EXPECT_FALSE(RunAutoplayerDialog(nullptr, database, position, number, flag, first, second, &app));
  EXPECT_EQ(second, "Board B");
  EXPECT_EQ(app.autoplayerSecondName, "Board B");
}

class AutoplayerDatabase : public DeviceDialogs {
 protected:
  // The manager is a member, so it is already built when it is registered here. Each press of the
  // database button uses up one queued answer: first the file with three games, then the one with
  // two.
  AutoplayerDatabase() {
    SetCurrentDatabaseManager(&manager);
    for (int games : {3, 2}) {
      std::string path = folder / ("games" + std::to_string(games) + ".pgn");
      std::ofstream out(path);
      for (int i = 0; i < games; ++i)
        out << "[Event \"E\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n";
      FileDialogAnswer answer;
      answer.ok = true;
      answer.path = path;
      services.fileDialogAnswers.push_back(answer);
    }
  }
  // Deregistered here because members are destroyed only after this body has run.
  ~AutoplayerDatabase() override { SetCurrentDatabaseManager(nullptr); }
  DeviceTempFolder folder;
  DatabaseManager manager;
};

TEST_F(AutoplayerDatabase, AChosenDatabaseReplacesTheFirstShowsItsGamesAndIsHandedOver) {
  WhenShown<ModalDialogCOMP_DEV>([this](ModalDialogCOMP_DEV& d) {
    QTest::mouseClick(d.DatabaseButton(), Qt::LeftButton);
    // The number field shows how many games the chosen database has.
    EXPECT_EQ(d.NumberField()->value(), 3);
    EXPECT_TRUE(d.DatabaseOption()->isEnabled());
    QTest::mouseClick(d.DatabaseButton(), Qt::LeftButton);
    EXPECT_EQ(d.NumberField()->value(), 2);
    EXPECT_EQ(manager.OpenCount(), 1u);  // the first was released
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  Database* database = nullptr;
  int position = 0;
  int32_t number = -1;
  bool flag = true;
  std::string first, second;
  ASSERT_TRUE(RunAutoplayerDialog(nullptr, database, position, number, flag, first, second));
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->GetCount(), 2);
  // With a database handed over the number comes back as 0, although the field showed 2.
  EXPECT_EQ(number, 0);
  EXPECT_EQ(position, 1);
  // The box starts unchecked even though the caller passed true, and OK returns what the box
  // shows.
  EXPECT_FALSE(flag);
  // The one remaining use now belongs to the caller, who has to release it.
  EXPECT_EQ(manager.UseCount(database), 1);
  EXPECT_TRUE(manager.Release(database));
  EXPECT_EQ(services.fileDialogRequests.size(), 2u);
}

TEST_F(AutoplayerDatabase, CancelReleasesTheChosenDatabase) {
  WhenShown<ModalDialogCOMP_DEV>([](ModalDialogCOMP_DEV& d) {
    QTest::mouseClick(d.DatabaseButton(), Qt::LeftButton);
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::CancelButton, 1), Qt::LeftButton);
  });
  Database* database = nullptr;
  int position = 0;
  int32_t number = 0;
  bool flag = false;
  std::string first, second;
  EXPECT_FALSE(RunAutoplayerDialog(nullptr, database, position, number, flag, first, second));
  EXPECT_EQ(database, nullptr);
  // The dialog gives up its own hold on Cancel, so the database closes and the caller's pointer
  // stays null.
  EXPECT_EQ(manager.OpenCount(), 0u);
}

}  // namespace
}  // namespace zh::test
