#include "engines/device_drivers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engines/devicehost/driver_abi.h"

namespace zh {
namespace {

constexpr size_t kMaxNameLength = 255;

bool HasDriverExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == kDriverExtension;
}

}  // namespace

bool ProbeDeviceDriver(const std::string& path, DeviceDriver& driver) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto name = reinterpret_cast<DeviceNameFn>(::dlsym(library, kDriverNameExport));
  auto usable = reinterpret_cast<DeviceUsableFn>(::dlsym(library, kDriverUsableExport));
  bool ok = name != nullptr && usable != nullptr;
  if (ok) {
    const char* text = name();
    ok = text != nullptr;
    if (ok) {
      driver.path = path;
      driver.name.assign(text, ::strnlen(text, kMaxNameLength));
      driver.usable = usable() == 0;
    }
  }
  ::dlclose(library);
  return ok;
}

std::vector<DeviceDriver> ListDeviceDrivers(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!HasDriverExtension(it->path())) continue;
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().string());
  }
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
