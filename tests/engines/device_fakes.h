// Fakes for the device dialogs' tests: a port table over files of a temporary
// folder, the test drivers' folder and a device list that records what is asked.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "engines/device_choice.h"
#include "engines/devicehost/device_host.h"

namespace zh::test {

// The test drivers lie beside the test engines folder (tests/engines/CMakeLists.txt).
inline std::string DriverFolder() {
  return (std::filesystem::path(ZH_ENGINE_FOLDER).parent_path() / "device_drivers").string();
}

class DeviceTempFolder {
 public:
  DeviceTempFolder() {
    char pattern[] = "/tmp/zh_devices_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~DeviceTempFolder() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Replaces the port table while it lives.
class PortTable {
 public:
  explicit PortTable(const ComPortTable& table) { SetComPortTable(table); }
  ~PortTable() { ResetComPortTable(); }
};

inline void Touch(const std::string& path) {
  std::ofstream(path) << "port";
}

// Ports: COM1 missing, COM2 a file, COM3 a file locked by another open, COM4 a
// folder (EISDIR), COM5 an empty table entry, COM6-9 missing.
struct FakePorts {
  DeviceTempFolder folder;
  int lockFd = -1;
  PortTable* table = nullptr;
  FakePorts() {
    Touch(folder / "free");
    Touch(folder / "locked");
    std::filesystem::create_directory(folder / "dir");
    lockFd = ::open((folder / "locked").c_str(), O_RDWR);
    ::flock(lockFd, LOCK_EX);
    ComPortTable ports;
    ports[1] = folder / "none";
    ports[2] = folder / "free";
    ports[3] = folder / "locked";
    ports[4] = folder / "dir";
    for (int n = 6; n <= 9; ++n)
      ports[static_cast<size_t>(n)] = folder / ("tty" + std::to_string(n));
    table = new PortTable(ports);
  }
  ~FakePorts() {
    delete table;
    ::close(lockFd);
  }
};

// A device list that records what is asked of it.
class FakeRoster final : public DeviceRoster {
 public:
  struct Device {
    std::string baseName;
    int port;
    bool lineGone = false;  // its line went (unplugged); its driver is known then
  };
  std::vector<Device> devices;
  std::vector<std::string> log;
  bool failAdd = false;
  bool failRemove = false;

  int Count() const override { return static_cast<int>(devices.size()); }
  std::string FirstName(int position) override {
    return "Board " + devices[static_cast<size_t>(position)].baseName;
  }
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
  bool LineGone(int position) const override { return devices[static_cast<size_t>(position)].lineGone; }
  std::string DriverName(int position) const override {
    const Device& device = devices[static_cast<size_t>(position)];
    return device.lineGone ? device.baseName : std::string();
  }
};

// Copies of the usable driver under the names Drv01 ... Drv<n>.
inline void CopyDrivers(const DeviceTempFolder& folder, int n) {
  for (int i = 1; i <= n; ++i) {
    const std::string name = (i < 10 ? "Drv0" : "Drv") + std::to_string(i) + ".dev";
    std::filesystem::copy_file(DriverFolder() + "/Usable.dev", folder / name);
  }
}

// Waits (real time, at most 10 s) until every device host thread has ended, so that
// the next test finds all slots free.
inline int DrainDeviceHosts() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return RunningDeviceHosts();
}

}  // namespace zh::test
