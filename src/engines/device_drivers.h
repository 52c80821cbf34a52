// The device drivers of a folder: every "*.dev" file that loads as a library and
// exports both "Ser7" (its display name) and "Ser5" (0 when the device can be used).
#pragma once

#include <string>
#include <vector>

namespace zh {

struct DeviceDriver {
  std::string path;     // the driver file
  std::string name;     // what its "Ser7" answers
  bool usable = false;  // its "Ser5" answered 0
};

// Asks one file; false when it does not load or lacks an export. The library is
// freed again before this returns.
bool ProbeDeviceDriver(const std::string& path, DeviceDriver& driver);
// The drivers of the folder in file-name order, usable or not; files that are no
// drivers are left out. A missing folder has none.
std::vector<DeviceDriver> ListDeviceDrivers(const std::string& folder);
// The driver's file name without its folder and extension, as the device list
// stores it.
std::string DriverBaseName(const std::string& path);

}  // namespace zh
