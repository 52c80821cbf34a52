// Port and driver probing and the device load dialog's choice, over a fake port
// table, the test drivers and a fake device list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "engines/device_choice.h"
#include "engines/device_fakes.h"
#include "engines/device_manager.h"
#include "engines/engine_fixture.h"

namespace zh::test {
namespace {

TEST(PortProbe, MapsOpenAndLockFailuresToCodesAndStatusTexts) {
  FakePorts fake;
  PortProbes probes = ProbeComPorts();
  EXPECT_EQ(probes, (PortProbes{0, 2, 0, 5, EISDIR, 2, 2, 2, 2, 2}));
  EXPECT_EQ(FirstFreePort(probes), 2);
  // The lock is given back: a second probe finds the free port still free.
  EXPECT_EQ(ProbeComPort(2), 0);

  struct Case {
    int probe;
    int message;
  };
  for (const Case& c :
       {Case{0, msg::M_PORT_FREE}, Case{2, msg::M_PORT_MISSING}, Case{5, msg::M_PORT_BUSY},
        Case{EISDIR, msg::M_PORT_ERROR}, Case{EINVAL, msg::M_PORT_ERROR}})
    EXPECT_EQ(PortStatusMessage(c.probe), c.message) << c.probe;
  EXPECT_EQ(msg::M_PORT_FREE, 616);
  EXPECT_EQ(msg::M_PORT_MISSING, 613);
  EXPECT_EQ(msg::M_PORT_BUSY, 615);
  EXPECT_EQ(msg::M_PORT_ERROR, 617);
}

TEST(PortProbe, ErrnoTable) {
  for (int e : {ENOENT, ENXIO, ENODEV}) EXPECT_EQ(PortProbeCode(e), 2) << e;
  for (int e : {EACCES, EPERM, EBUSY, EWOULDBLOCK}) EXPECT_EQ(PortProbeCode(e), 5) << e;
  for (int e : {EINVAL, EISDIR, ELOOP}) EXPECT_EQ(PortProbeCode(e), e) << e;
  EXPECT_EQ(PortProbeCode(0), 0);
}

TEST(PortProbe, NoFreePortGivesPortZero) {
  PortTable none(ComPortTable{});
  PortProbes probes = ProbeComPorts();
  EXPECT_EQ(probes, (PortProbes{0, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(FirstFreePort(probes), 0);
}

TEST(DriverProbe, ListsDriversWithBothExportsInFileOrder) {
  std::vector<DeviceDriver> drivers = ListDeviceDrivers(DriverFolder());
  ASSERT_EQ(drivers.size(), 2u);  // no NoSer5, Notes.dev or Folder.dev
  EXPECT_EQ(drivers[0].name, "Board Refusing");
  EXPECT_FALSE(drivers[0].usable);
  EXPECT_EQ(drivers[1].name, "Board Usable");
  EXPECT_TRUE(drivers[1].usable);
  EXPECT_EQ(drivers[1].path, DriverFolder() + "/Usable.dev");
  EXPECT_EQ(DriverBaseName(drivers[1].path), "Usable");
  EXPECT_TRUE(ListDeviceDrivers(DriverFolder() + "/missing").empty());
}

TEST(DeviceChoice, FillsBothListsWithTheDefaultPortAndShowsPortStatus) {
  RecordingServices services;
  LoadEnglishTexts(services);
  FakePorts fake;
  FakeRoster roster;
  roster.devices = {{"Sensor", 7}};
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  EXPECT_EQ(choice.LoadedList(), std::vector<std::string>{"Board Sensor"});
  EXPECT_EQ(choice.AvailableList(), std::vector<std::string>{"Board Usable"});
  ASSERT_EQ(choice.Entries().size(), 2u);
  EXPECT_EQ(choice.Entries()[0].position, 0);
  EXPECT_EQ(choice.Entries()[0].port, 7);
  EXPECT_EQ(choice.Entries()[1].position, -1);
  EXPECT_EQ(choice.Entries()[1].port, 2);  // the first free port

  EXPECT_EQ(choice.SelectAvailable(0), 2);
  EXPECT_EQ(choice.SelectPort(3), msg::M_PORT_BUSY);
  EXPECT_EQ(choice.Entries()[1].port, 3);
  EXPECT_EQ(choice.SelectPort(1), msg::M_PORT_MISSING);
  EXPECT_EQ(choice.SelectPort(4), msg::M_PORT_ERROR);
  EXPECT_EQ(choice.SelectPort(2), msg::M_PORT_FREE);
  EXPECT_EQ(choice.SelectLoaded(0), 7);
  EXPECT_EQ(choice.SelectLoaded(5), -1);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
}

// One device of the driver "Usable" on port 3, which it holds open (the probe finds
// the port busy), known by the name it answered with.
class AnsweredRoster final : public DeviceRoster {
 public:
  std::vector<std::string> log;
  int Count() const override { return removed ? 0 : 1; }
  std::string FirstName(int) override { return "Sim 2000"; }
  int Port(int) const override { return 3; }
  std::string DriverName(int) const override { return "Usable"; }
  int Add(const std::string& baseName, int port) override {
    log.push_back("Add " + baseName + " " + std::to_string(port));
    return 0;
  }
  bool Remove(int position) override {
    log.push_back("Remove " + std::to_string(position));
    removed = true;
    return true;
  }
  void WaitForNames() override {}
  bool removed = false;
};

// A loaded device that answered with its own name stands for its driver: the driver is
// not listed again; its own port is not in use to it; removed, it is listed by its
// driver's name, and taken back by its own; Remove unloads it.
TEST(DeviceChoice, ALoadedDeviceKnownByItsOwnNameStandsForItsDriver) {
  RecordingServices services;
  LoadEnglishTexts(services);
  FakePorts fake;
  AnsweredRoster roster;
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  EXPECT_EQ(choice.LoadedList(), std::vector<std::string>{"Sim 2000"});
  EXPECT_EQ(choice.AvailableList(), std::vector<std::string>{});
  EXPECT_EQ(choice.SelectLoaded(0), 3);
  EXPECT_EQ(choice.SelectPort(3), msg::M_PORT_FREE);
  EXPECT_EQ(choice.SelectPort(1), msg::M_PORT_MISSING);
  EXPECT_EQ(choice.SelectPort(3), msg::M_PORT_FREE);
  EXPECT_EQ(choice.MoveToAvailable(0), 0);
  EXPECT_EQ(choice.AvailableList(), std::vector<std::string>{"Board Usable"});
  EXPECT_EQ(choice.MoveToLoaded(0), 0);
  EXPECT_EQ(choice.LoadedList(), std::vector<std::string>{"Sim 2000"});
  EXPECT_EQ(choice.MoveToAvailable(0), 0);
  choice.Apply(roster);
  EXPECT_EQ(roster.log, std::vector<std::string>{"Remove 0"});
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
}

TEST(DeviceChoice, WithoutAFreePortNewDriversGetPortZeroAndItsStatus) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  FakeRoster roster;
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  ASSERT_EQ(choice.Entries().size(), 1u);
  EXPECT_EQ(choice.Entries()[0].port, 0);
  EXPECT_EQ(choice.SelectAvailable(0), 0);
  // No port is not a port that is ready: a device there cannot answer.
  EXPECT_EQ(choice.StatusMessage(0), msg::M_PORT_NONE);
}

TEST(DeviceChoice, DriversBeyondTwentyEntriesAreToldOnceEachAndNotListed) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  DeviceTempFolder folder;
  CopyDrivers(folder, 21);
  FakeRoster roster;
  roster.devices = {{"Sensor", 1}};  // a loaded device takes an entry too
  DeviceChoice choice;
  choice.Fill(roster, folder.Path());
  EXPECT_EQ(choice.Entries().size(), 20u);
  EXPECT_EQ(choice.AvailableList().size(), 19u);
  EXPECT_EQ(choice.AvailableList().back(), "Board Drv19");
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            (std::vector<std::string>{"ErrorBox: To many devices!", "ErrorBox: To many devices!"}));
  // Every listed line has its entry, so each one moves and loads.
  for (int line = 0; line < 19; ++line) EXPECT_GE(choice.SelectAvailable(line), 0) << line;
  while (!choice.AvailableList().empty()) choice.MoveToLoaded(0);
  choice.Apply(roster);
  EXPECT_EQ(roster.Count(), 20);
  EXPECT_EQ(roster.devices.back().baseName, "Drv19");
}

TEST(DeviceChoice, MovedAndBackLoadsAndUnloadsNothing) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  FakeRoster roster;
  roster.devices = {{"Sensor", 1}};
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  EXPECT_EQ(choice.MoveToLoaded(0), 1);
  EXPECT_EQ(choice.LoadedList(), (std::vector<std::string>{"Board Sensor", "Board Usable"}));
  EXPECT_EQ(choice.MoveToAvailable(1), 0);
  EXPECT_EQ(choice.MoveToAvailable(0), 1);  // the loaded device out ...
  EXPECT_EQ(choice.MoveToLoaded(1), 0);     // ... and back in
  EXPECT_EQ(choice.MoveToLoaded(5), -1);
  choice.Apply(roster);
  EXPECT_TRUE(roster.log.empty());
  EXPECT_EQ(roster.Count(), 1);
}

// A loaded device whose line has gone (unplugged) is told so on its port, not "Port
// ready", and OK loads it again there, alone of the list; also after Remove and Add in
// the same pass.
TEST(DeviceChoice, ALoadedDeviceWhoseLineHasGoneIsToldAndLoadedAgain) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  for (const bool removedAndAdded : {false, true}) {
    SCOPED_TRACE(removedAndAdded ? "removed and added" : "as it stands");
    FakeRoster roster;
    roster.devices = {{"A", 1}, {"B", 2, true}};
    DeviceChoice choice;
    choice.SetPortProbes(PortProbes{});
    choice.AddLoadedDevices(roster);
    EXPECT_EQ(choice.SelectLoaded(1), 2);
    EXPECT_EQ(choice.SelectPort(2), msg::M_PORT_LINE_GONE);
    EXPECT_EQ(choice.SelectLoaded(0), 1);
    EXPECT_NE(choice.SelectPort(1), msg::M_PORT_LINE_GONE);
    if (removedAndAdded) {
      ASSERT_EQ(choice.MoveToAvailable(1), 0);
      ASSERT_EQ(choice.MoveToLoaded(0), 1);
    }
    choice.Apply(roster);
    EXPECT_EQ(roster.log, (std::vector<std::string>{"Remove 1", "Add B 2", "Wait", "Wait"}));
    ASSERT_EQ(roster.Count(), 2);
    EXPECT_EQ(roster.devices[0].baseName, "A");
  }
}

TEST(DeviceChoice, UnloadingTwoUnloadsExactlyThoseHighestFirstThenLoads) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  FakeRoster roster;
  roster.devices = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}};
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  // Take out B and D; load the usable driver on port 5.
  choice.MoveToAvailable(1);  // B; the list is now A C D
  choice.MoveToAvailable(2);  // D
  EXPECT_EQ(choice.AvailableList(),
            (std::vector<std::string>{"Board Usable", "Board B", "Board D"}));
  choice.SelectAvailable(0);
  choice.SelectPort(5);
  choice.MoveToLoaded(0);
  int afterLoad = 0;
  choice.afterLoad = [&] { ++afterLoad; };
  choice.Apply(roster);
  EXPECT_EQ(roster.log,
            (std::vector<std::string>{"Remove 3", "Remove 1", "Add Usable 5", "Wait", "Wait"}));
  ASSERT_EQ(roster.Count(), 3);
  EXPECT_EQ(roster.devices[0].baseName, "A");
  EXPECT_EQ(roster.devices[1].baseName, "C");
  EXPECT_EQ(roster.devices[2].baseName, "Usable");
  EXPECT_EQ(afterLoad, 1);
}

TEST(DeviceChoice, FailuresAreToldOneByOneAndTheOthersGoOn) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  DeviceTempFolder folder;
  CopyDrivers(folder, 2);
  FakeRoster roster;
  roster.devices = {{"A", 1}, {"B", 2}};
  DeviceChoice choice;
  choice.Fill(roster, folder.Path());
  choice.MoveToAvailable(0);
  choice.MoveToAvailable(0);
  choice.MoveToLoaded(0);
  choice.MoveToLoaded(0);
  roster.failAdd = roster.failRemove = true;
  choice.Apply(roster);
  EXPECT_EQ(roster.log,
            (std::vector<std::string>{"Remove 1", "Remove 0", "Add Drv01 0", "Add Drv02 0"}));
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            (std::vector<std::string>{
                "ErrorBox: Could not unload: Board B", "ErrorBox: Could not unload: Board A",
                "ErrorBox: Could not load: Board Drv01", "ErrorBox: Could not load: Board Drv02"}));
}

// The same choices over the program's device manager (no host runs: the devices stay
// without names and show their drivers' base names).
TEST(DeviceChoiceOverManager, MovedAndBackKeepsTheListUnloadingTwoRemovesExactlyThose) {
  RecordingServices services;
  LoadEnglishTexts(services);
  PortTable none(ComPortTable{});
  DeviceTempFolder folder;
  CopyDrivers(folder, 3);
  DeviceManager::Links links;
  links.devicesFolder = folder.Path();
  links.settingsFile = folder / "Z5.ini";
  auto owned = std::make_unique<DeviceManager>(links);
  DeviceManager& manager = *owned;
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(manager.AddDevice("Drv0" + std::to_string(i), i), i - 1);
  DeviceManagerRoster roster(manager);

  DeviceChoice back;
  back.Fill(roster, manager.GetDevicesDirectory().string());
  EXPECT_EQ(back.LoadedList(), (std::vector<std::string>{"Drv01", "Drv02", "Drv03"}));
  EXPECT_EQ(back.Entries()[2].port, 3);
  // Each driver is a loaded device's: none is listed again; one removed is listed by
  // its driver's name.
  EXPECT_EQ(back.AvailableList(), std::vector<std::string>{});
  back.MoveToAvailable(1);
  EXPECT_EQ(back.AvailableList(), std::vector<std::string>{"Board Drv02"});
  back.MoveToLoaded(0);
  back.Apply(roster);
  ASSERT_EQ(manager.Count(), 3);
  EXPECT_EQ(manager.GetDevice(1)->BaseName(), "Drv02");

  DeviceChoice two;
  two.Fill(roster, manager.GetDevicesDirectory().string());
  two.MoveToAvailable(2);
  two.MoveToAvailable(0);
  two.Apply(roster);
  ASSERT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.GetDevice(0)->BaseName(), "Drv02");
  EXPECT_EQ(manager.GetDevice(0)->Port(), 2);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  owned.reset();
  EXPECT_EQ(DrainDeviceHosts(), 0);
}

}  // namespace
}  // namespace zh::test
