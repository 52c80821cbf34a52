/*
 * Finds the driver files of a folder and asks each one for its name and whether it can be used;
 * unusable drivers stay in the list, so callers have to test the usable flag.
 */
#include "engines/device_drivers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engines/devicehost/device_host.h"
#include "engines/devicehost/driver_abi.h"

namespace zh {
namespace {

bool HasDriverExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The lambda takes an unsigned char because tolower is undefined for a negative char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == kDriverExtension;
}

}  // namespace

bool ProbeDeviceDriver(const std::string& path, DeviceDriver& driver) {
  DriverInfo info;
  if (!ReadDriverInfo(path, info)) return false;
  driver.path = path;
  driver.name = std::move(info.name);
  driver.usable = info.usable == 0;
  return true;
}

std::vector<DeviceDriver> ListDeviceDrivers(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // An error on opening or advancing ends the loop without throwing, and the files found up to
  // then are kept.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!HasDriverExtension(it->path())) continue;
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting keeps the list the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<DeviceDriver> drivers;
  for (const auto& file : files) {
    DeviceDriver driver;
    if (ProbeDeviceDriver(file, driver)) drivers.push_back(std::move(driver));
  }
  return drivers;
}

std::string DriverBaseName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace zh
