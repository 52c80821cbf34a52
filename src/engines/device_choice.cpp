#include "engines/device_choice.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/device_manager.h"

namespace zh {

int DeviceManagerRoster::Count() const {
  return manager_.Count();
}

std::string DeviceManagerRoster::FirstName(int position) {
  Device* device = manager_.GetDevice(position);
  if (device == nullptr) return {};
  std::string name = device->GetName();
  return name.empty() ? device->BaseName() : name;
}

int DeviceManagerRoster::Port(int position) const {
  Device* device = manager_.GetDevice(position);
  return device == nullptr ? 0 : device->Port();
}

std::string DeviceManagerRoster::DriverName(int position) const {
  Device* device = manager_.GetDevice(position);
  return device == nullptr ? std::string() : device->BaseName();
}

int DeviceManagerRoster::Add(const std::string& baseName, int port) {
  return manager_.AddDevice(baseName, port);
}
bool DeviceManagerRoster::Remove(int position) {
  return manager_.RemoveDevice(position);
}
void DeviceManagerRoster::WaitForNames() {
  manager_.WaitForNames();
}
bool DeviceManagerRoster::LineGone(int position) const {
  const Device* device = manager_.GetDevice(position);
  return device != nullptr && device->LineGone();
}

void DeviceChoice::Fill(DeviceRoster& roster, const std::string& driverFolder) {
  SetPortProbes(ProbeComPorts());
  AddLoadedDevices(roster);
  std::vector<DeviceDriver> drivers = ListDeviceDrivers(driverFolder);
  AddDrivers(drivers);
}

void DeviceChoice::SetPortProbes(const PortProbes& probes) {
  probes_ = probes;
  probes_[0] = kPortFree;
  defaultPort_ = FirstFreePort(probes_);
}

void DeviceChoice::AddLoadedDevices(DeviceRoster& roster) {
  const int count = roster.Count();
  for (int position = 0; position < count; ++position) {
    if (Full()) {
      ErrorBox(GetMessageText(msg::M_TOO_MANY_DEVICES));
      continue;
    }
    DeviceChoiceEntry entry;
    entry.position = position;
    entry.port = std::clamp(roster.Port(position), 0, kLastComPort);
    entry.loadedPort = entry.port;
    entry.lineGone = roster.LineGone(position);
    entry.driver = roster.DriverName(position);
    entry.name = roster.FirstName(position);
    loaded_.push_back(entry.name);
    entries_.push_back(std::move(entry));
  }
}

void DeviceChoice::AddDrivers(const std::vector<DeviceDriver>& drivers) {
  for (const auto& driver : drivers) {
    if (!driver.usable) continue;
    // The loaded device of that driver stands for it: one line, one entry. A device
    // that has answered with its own name is known by its driver's base name.
    const std::string baseName = DriverBaseName(driver.path);
    const auto own = std::find_if(entries_.begin(), entries_.end(), [&](const DeviceChoiceEntry& entry) {
      return entry.position >= 0 && (entry.name == driver.name || (!entry.driver.empty() && entry.driver == baseName));
    });
    if (own != entries_.end()) {
      own->driverName = driver.name;
      continue;
    }
    if (Full()) {
      ErrorBox(GetMessageText(msg::M_TOO_MANY_DEVICES));
      continue;
    }
    DeviceChoiceEntry entry;
    entry.port = defaultPort_;
    entry.path = driver.path;
    entry.name = driver.name;
    available_.push_back(entry.name);
    entries_.push_back(std::move(entry));
  }
}

namespace {

// Whether a list's line names the entry: a removed loaded device is listed among the
// drivers by its driver's name.
bool Names(const DeviceChoiceEntry& entry, const std::string& line) {
  return entry.name == line || (!entry.driverName.empty() && entry.driverName == line);
}

}  // namespace

int DeviceChoice::EntryOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (Names(entries_[i], name)) return static_cast<int>(i);
  return -1;
}

int DeviceChoice::Select(const std::vector<std::string>& list, int line) {
  if (line < 0 || line >= static_cast<int>(list.size())) return -1;
  current_ = EntryOf(list[static_cast<size_t>(line)]);
  return current_ < 0 ? -1 : entries_[static_cast<size_t>(current_)].port;
}

int DeviceChoice::SelectLoaded(int line) {
  return Select(loaded_, line);
}
int DeviceChoice::SelectAvailable(int line) {
  return Select(available_, line);
}

int DeviceChoice::SelectPort(int port) {
  port = std::clamp(port, 0, kLastComPort);
  if (current_ < 0) return StatusMessage(port);
  DeviceChoiceEntry& entry = entries_[static_cast<size_t>(current_)];
  entry.port = port;
  // A loaded device holds its own port open: there a busy port is its own, not in use
  // by another program (a missing or failing port still reads as such). A device whose
  // line has gone holds nothing: it is told, and OK opens the port again.
  if (entry.position >= 0 && port != 0 && port == entry.loadedPort && entry.lineGone) return msg::M_PORT_LINE_GONE;
  if (entry.position >= 0 && port != 0 && port == entry.loadedPort &&
      probes_[static_cast<size_t>(port)] == kPortBusy)
    return PortStatusMessage(kPortFree);
  return StatusMessage(port);
}

int DeviceChoice::StatusMessage(int port) const {
  if (port < 0 || port > kLastComPort) return PortStatusMessage(kPortMissing);
  // No port is no line: a device there can never answer.
  if (port == 0) return msg::M_PORT_NONE;
  return PortStatusMessage(probes_[static_cast<size_t>(port)]);
}

void DeviceChoice::Mark(const std::string& name, bool load) {
  for (auto& entry : entries_) {
    if (!Names(entry, name)) continue;
    entry.load = load;
    entry.unload = !load;
  }
}

int DeviceChoice::MoveToLoaded(int availableLine) {
  if (availableLine < 0 || availableLine >= static_cast<int>(available_.size())) return -1;
  std::string name = available_[static_cast<size_t>(availableLine)];
  available_.erase(available_.begin() + availableLine);
  Mark(name, true);
  // A loaded device taken back is listed by its own name again.
  if (const int entry = EntryOf(name); entry >= 0 && entries_[static_cast<size_t>(entry)].position >= 0)
    name = entries_[static_cast<size_t>(entry)].name;
  loaded_.push_back(name);
  return static_cast<int>(loaded_.size()) - 1;
}

int DeviceChoice::MoveToAvailable(int loadedLine) {
  if (loadedLine < 0 || loadedLine >= static_cast<int>(loaded_.size())) return -1;
  std::string name = loaded_[static_cast<size_t>(loadedLine)];
  loaded_.erase(loaded_.begin() + loadedLine);
  Mark(name, false);
  // A removed device is listed among the drivers as its driver.
  if (const int entry = EntryOf(name); entry >= 0 && !entries_[static_cast<size_t>(entry)].driverName.empty())
    name = entries_[static_cast<size_t>(entry)].driverName;
  available_.push_back(name);
  return static_cast<int>(available_.size()) - 1;
}

void DeviceChoice::Apply(DeviceRoster& roster) {
  // A loaded device that stays but was given another port, or whose line has gone,
  // goes and comes back on its port.
  const auto moved = [](const DeviceChoiceEntry& entry) {
    return entry.position >= 0 && !entry.unload && !entry.driver.empty() && entry.loadedPort >= 0 &&
           (entry.port != entry.loadedPort || (entry.lineGone && entry.port != 0));
  };
  // Highest position first, so that the positions still to go stay valid.
  std::vector<const DeviceChoiceEntry*> unloads;
  for (const auto& entry : entries_)
    if ((entry.unload && entry.position >= 0) || moved(entry)) unloads.push_back(&entry);
  std::sort(unloads.begin(), unloads.end(),
            [](const DeviceChoiceEntry* a, const DeviceChoiceEntry* b) {
              return a->position > b->position;
            });
  std::vector<const DeviceChoiceEntry*> reloads;
  for (const DeviceChoiceEntry* entry : unloads) {
    if (!roster.Remove(entry->position)) {
      ErrorBox(GetMessageTextPlain(msg::M_COULD_NOT_UNLOAD) + entry->name);
    } else if (moved(*entry)) {
      reloads.push_back(entry);
    }
    Reschedule();
  }

  for (const auto& entry : entries_) {
    const bool reload = std::find(reloads.begin(), reloads.end(), &entry) != reloads.end();
    if (!reload && (!entry.load || entry.position >= 0)) continue;
    const std::string driver = reload ? entry.driver : DriverBaseName(entry.path);
    if (driver.empty() || roster.Add(driver, entry.port) < 0) {
      ErrorBox(GetMessageTextPlain(msg::M_COULD_NOT_LOAD_ENGINE) + entry.name);
      continue;
    }
    roster.WaitForNames();
    if (afterLoad) afterLoad();
    roster.WaitForNames();
  }
}

}  // namespace zh
