// What the device load dialog decides, without its windows: the serial ports'
// states, the loaded devices and the usable drivers in two lists, which line goes
// where and on which port, and applying the choice to the device list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engines/device_drivers.h"
#include "engines/device_ports.h"

namespace zh {

class DeviceManager;

// The device list as the dialog uses it: the device manager in the program, a fake
// in tests. Devices are addressed by their position in the list.
class DeviceRoster {
 public:
  virtual ~DeviceRoster() = default;
  virtual int Count() const = 0;
  // The device's first name, asked from the device while it is still unknown.
  virtual std::string FirstName(int position) = 0;
  virtual int Port(int position) const = 0;
  // The base name of the device's driver (empty when it is not known).
  virtual std::string DriverName(int position) const {
    (void)position;
    return {};
  }
  // The position of the new device, or a negative value.
  virtual int Add(const std::string& baseName, int port) = 0;
  virtual bool Remove(int position) = 0;
  virtual void WaitForNames() = 0;
  // The device had a line and it has gone (it was unplugged).
  virtual bool LineGone(int position) const {
    (void)position;
    return false;
  }
};

// The program's device manager as a device list. A device whose first name is not
// known yet is shown by its driver's base name.
class DeviceManagerRoster final : public DeviceRoster {
 public:
  explicit DeviceManagerRoster(DeviceManager& manager) : manager_(manager) {}
  int Count() const override;
  std::string FirstName(int position) override;
  int Port(int position) const override;
  std::string DriverName(int position) const override;
  int Add(const std::string& baseName, int port) override;
  bool Remove(int position) override;
  void WaitForNames() override;
  bool LineGone(int position) const override;

 private:
  DeviceManager& manager_;
};

struct DeviceChoiceEntry {
  int position = -1;  // in the device list; -1 while not loaded
  int port = 0;       // 0-9
  int loadedPort = -1;  // a loaded device's port when the dialog opened
  bool lineGone = false;  // a loaded device whose line has gone: OK loads it again
  std::string driver;   // a loaded device's driver (base name)
  bool load = false;
  bool unload = false;
  std::string path;  // driver file; empty for a loaded device
  std::string name;
  // A loaded device's driver as the drivers' list names it (empty when no usable driver
  // of the folder is its own): the line it gets there when it is removed.
  std::string driverName;
};

class DeviceChoice {
 public:
  static constexpr int kMaxEntries = 20;

  // Probes the ports, lists the devices of the roster and the usable drivers of the
  // folder; a driver listed as a loaded device by the same name is not listed again
  // among the drivers (it would be the same device twice). A driver beyond the table's room is told ("To many devices!") and left
  // out of both the table and the list.
  void Fill(DeviceRoster& roster, const std::string& driverFolder);
  // The parts of Fill, for tests.
  void SetPortProbes(const PortProbes& probes);
  void AddLoadedDevices(DeviceRoster& roster);
  void AddDrivers(const std::vector<DeviceDriver>& drivers);

  const std::vector<std::string>& LoadedList() const { return loaded_; }
  const std::vector<std::string>& AvailableList() const { return available_; }
  const std::vector<DeviceChoiceEntry>& Entries() const { return entries_; }
  const PortProbes& Probes() const { return probes_; }
  int DefaultPort() const { return defaultPort_; }

  // The first entry of the name, -1 when none.
  int EntryOf(const std::string& name) const;
  // Makes the entry of a line current; its port, -1 when the line has no entry.
  int SelectLoaded(int line);
  int SelectAvailable(int line);
  int Current() const { return current_; }
  // Stores the port in the current entry; the message id of the port's status text.
  int SelectPort(int port);
  int StatusMessage(int port) const;

  // Moves a line to the end of the other list and marks every entry of its name;
  // the line's index in the other list, -1 for a line that is not there.
  int MoveToLoaded(int availableLine);
  int MoveToAvailable(int loadedLine);

  // Called after each device loaded (the windows update).
  std::function<void()> afterLoad;
  // Unloads what is marked (highest position first), then loads what is marked; a
  // loaded device whose port was changed is unloaded and loaded again on its new
  // port. Failures are told one by one; the others go on.
  void Apply(DeviceRoster& roster);

 private:
  int Select(const std::vector<std::string>& list, int line);
  void Mark(const std::string& name, bool load);
  bool Full() const { return static_cast<int>(entries_.size()) >= kMaxEntries; }

  PortProbes probes_{};
  int defaultPort_ = 0;
  std::vector<DeviceChoiceEntry> entries_;
  std::vector<std::string> loaded_;
  std::vector<std::string> available_;
  int current_ = -1;
};

}  // namespace zh
