// Port and driver probing and the device load dialog's choice, over a fake port
// table, the test drivers and a fake device list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/message_ids.h"
#include "engines/device_choice.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// The test drivers lie beside the test engines folder (tests/engines/CMakeLists.txt).
std::string DriverFolder() { return (fs::path(ZH_ENGINE_FOLDER).parent_path() / "device_drivers").string(); }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/zh_devices_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

// Replaces the port table while it lives.
class PortTable {
 public:
  explicit PortTable(const ComPortTable& table) { SetComPortTable(table); }
  ~PortTable() { ResetComPortTable(); }
};

void Touch(const std::string& path) { std::ofstream(path) << "port"; }

// Ports: COM1 missing, COM2 a file, COM3 a file locked by another open, COM4 a
// folder (EISDIR), COM5 an empty table entry, COM6-9 missing.
struct FakePorts {
  TempFolder folder;
  int lockFd = -1;
  PortTable* table = nullptr;
  FakePorts() {
    Touch(folder / "free");
    Touch(folder / "locked");
    fs::create_directory(folder / "dir");
    lockFd = ::open((folder / "locked").c_str(), O_RDWR);
    ::flock(lockFd, LOCK_EX);
    ComPortTable ports;
    ports[1] = folder / "none";
    ports[2] = folder / "free";
    ports[3] = folder / "locked";
    ports[4] = folder / "dir";
    for (int n = 6; n <= 9; ++n) ports[static_cast<size_t>(n)] = folder / ("tty" + std::to_string(n));
    table = new PortTable(ports);
  }
  ~FakePorts() {
    delete table;
    ::close(lockFd);
  }
};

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
  for (const Case& c : {Case{0, msg::M_PORT_FREE}, Case{2, msg::M_PORT_MISSING}, Case{5, msg::M_PORT_BUSY},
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

// A device list that records what is asked of it.
class FakeRoster final : public DeviceRoster {
 public:
  struct Device {
    std::string baseName;
    int port;
  };
  std::vector<Device> devices;
  std::vector<std::string> log;
  bool failAdd = false;
  bool failRemove = false;

  int Count() const override { return static_cast<int>(devices.size()); }
  std::string FirstName(int position) override { return "Board " + devices[static_cast<size_t>(position)].baseName; }
  int Port(int position) const override { return devices[static_cast<size_t>(position)].port; }
  int Add(const std::string& baseName, int port) override {
    log.push_back("Add " + baseName + " " + std::to_string(port));
    if (failAdd) return -1;
    devices.push_back({baseName, port});
    return Count() - 1;
  }
  bool Remove(int position) override {
    log.push_back("Remove " + std::to_string(position));
    if (failRemove) return false;
    devices.erase(devices.begin() + position);
    return true;
  }
  void WaitForNames() override { log.push_back("Wait"); }
};

// Copies of the usable driver under the names Drv01 ... Drv<n>.
void CopyDrivers(const TempFolder& folder, int n) {
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Drv%02d.dev", i);
    fs::copy_file(DriverFolder() + "/Usable.dev", folder / name);
  }
}

TEST(DeviceChoice, FillsBothListsWithTheDefaultPortAndShowsPortStatus) {
  test::RecordingServices services;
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

TEST(DeviceChoice, WithoutAFreePortNewDriversGetPortZeroAndItsStatus) {
  test::RecordingServices services;
  PortTable none(ComPortTable{});
  FakeRoster roster;
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  ASSERT_EQ(choice.Entries().size(), 1u);
  EXPECT_EQ(choice.Entries()[0].port, 0);
  EXPECT_EQ(choice.SelectAvailable(0), 0);
  EXPECT_EQ(choice.StatusMessage(0), msg::M_PORT_FREE);
}

TEST(DeviceChoice, DriversBeyondTwentyEntriesAreToldOnceEachAndNotListed) {
  test::RecordingServices services;
  services.texts[msg::M_TOO_MANY_DEVICES] = "To many devices!";
  PortTable none(ComPortTable{});
  TempFolder folder;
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
  test::RecordingServices services;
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

TEST(DeviceChoice, UnloadingTwoUnloadsExactlyThoseHighestFirstThenLoads) {
  test::RecordingServices services;
  PortTable none(ComPortTable{});
  FakeRoster roster;
  roster.devices = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}};
  DeviceChoice choice;
  choice.Fill(roster, DriverFolder());
  // Take out B and D; load the usable driver on port 5.
  choice.MoveToAvailable(1);  // B; the list is now A C D
  choice.MoveToAvailable(2);  // D
  EXPECT_EQ(choice.AvailableList(), (std::vector<std::string>{"Board Usable", "Board B", "Board D"}));
  choice.SelectAvailable(0);
  choice.SelectPort(5);
  choice.MoveToLoaded(0);
  int afterLoad = 0;
  choice.afterLoad = [&] { ++afterLoad; };
  choice.Apply(roster);
  EXPECT_EQ(roster.log, (std::vector<std::string>{"Remove 3", "Remove 1", "Add Usable 5", "Wait", "Wait"}));
  ASSERT_EQ(roster.Count(), 3);
  EXPECT_EQ(roster.devices[0].baseName, "A");
  EXPECT_EQ(roster.devices[1].baseName, "C");
  EXPECT_EQ(roster.devices[2].baseName, "Usable");
  EXPECT_EQ(afterLoad, 1);
}

TEST(DeviceChoice, FailuresAreToldOneByOneAndTheOthersGoOn) {
  test::RecordingServices services;
  services.texts[msg::M_COULD_NOT_UNLOAD] = "Could not unload: ";
  services.texts[msg::M_COULD_NOT_LOAD_ENGINE] = "Could not load: ";
  PortTable none(ComPortTable{});
  TempFolder folder;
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
  EXPECT_EQ(roster.log, (std::vector<std::string>{"Remove 1", "Remove 0", "Add Drv01 0", "Add Drv02 0"}));
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            (std::vector<std::string>{"ErrorBox: Could not unload: Board B", "ErrorBox: Could not unload: Board A",
                                      "ErrorBox: Could not load: Board Drv01",
                                      "ErrorBox: Could not load: Board Drv02"}));
}

}  // namespace
}  // namespace zh
