/*
 * Runs one detached thread per device, which loads the driver, opens the port and then waits on
 * the serial line and a wake pipe together. A command goes from the poster into the host's queue,
 * through the driver's encode and onto the line; bytes read from the line go through decode and
 * reach the registered sink as event records. The sink has to be registered before a host starts,
 * since the slot carries its token. The host table links a thread number to its queue, and the
 * attached event tells the program that number.
 */
#include "engines/devicehost/device_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engines/devicehost/com_ports.h"
#include "engines/devicehost/device_slots.h"
#include "engines/devicehost/driver_abi.h"

namespace zh {
namespace {

// ---- event sinks ----

struct SinkTable {
  std::mutex mutex;
  std::map<int32_t, DeviceEventSink> sinks;
  int32_t last = 0;
};

// Never freed: host threads may post while the process ends.
SinkTable& Sinks() {
  static auto* table = new SinkTable;
  return *table;
}

// The sink runs with the table mutex held, so sinks are called one at a time and unregistering
// waits for a running call. For the same reason a sink must not register or unregister from inside
// its call.
void PostEvent(int32_t token, DeviceEventRecord record) {
  const int32_t code = devrec::Read<int32_t>(record.bytes, sizeof record.bytes, devrec::kEvent);
  const int32_t id = devrec::Read<int32_t>(record.bytes, sizeof record.bytes, devrec::kDevice);
  SinkTable& table = Sinks();
  std::lock_guard lock(table.mutex);
  auto it = table.sinks.find(token);
  if (it != table.sinks.end() && it->second) it->second(code, id, record.bytes, sizeof record.bytes);
}

DeviceEventRecord MakeEvent(int32_t code, int32_t deviceId) {
  DeviceEventRecord record;
  devrec::Write<int32_t>(record, devrec::kSize, sizeof record.bytes);
  devrec::Write<int32_t>(record, devrec::kEvent, code);
  devrec::Write<int32_t>(record, devrec::kDevice, deviceId);
  return record;
}

// ---- host threads ----

struct Command {
  uint16_t message = 0;
  std::optional<DeviceCommandBlock> block;
};

struct Host {
  int32_t thread = 0;
  int wakeWrite = -1;
  std::mutex mutex;
  std::deque<Command> queue;
};

// Where both locks are held, this mutex is taken before a host's own; keep that order to avoid a
// deadlock.
struct HostTable {
  std::mutex mutex;
  std::map<int32_t, std::shared_ptr<Host>> hosts;
  int32_t last = 0;
};

HostTable& Hosts() {
  static auto* table = new HostTable;
  return *table;
}

std::atomic<int> gRunning{0};

// The traffic of all hosts: commands posted and not yet carried out, bytes written to
// and read from the lines.
std::atomic<int64_t> gPending{0};
std::atomic<uint64_t> gWritten{0};
std::atomic<uint64_t> gRead{0};

// What a host thread knows of its device, copied from the slot at the start.
struct HostStart {
  DeviceSlotRecord* slot = nullptr;
  int32_t deviceId = 0;
  int32_t token = 0;
  int32_t port = 0;
  std::string driverPath;
};

// Owns the library, which stays loaded until RunHost returns, so the function pointers hold
// throughout Serve. A load that fails halfway is closed the same way.
struct Driver {
  void* library = nullptr;
  DeviceOpenFn open = nullptr;
  DeviceEncodeFn encode = nullptr;
  DeviceDecodeFn decode = nullptr;
  ~Driver() {
    if (library != nullptr) dlclose(library);
  }
};

bool LoadDriver(const std::string& path, Driver& driver) {
  driver.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (driver.library == nullptr) return false;
  driver.open = reinterpret_cast<DeviceOpenFn>(dlsym(driver.library, kDriverOpenExport));
  driver.encode = reinterpret_cast<DeviceEncodeFn>(dlsym(driver.library, kDriverEncodeExport));
  driver.decode = reinterpret_cast<DeviceDecodeFn>(dlsym(driver.library, kDriverDecodeExport));
  // The name and usable exports are not called here, but a library without them is refused as no
  // driver.
  return driver.open && driver.encode && driver.decode && dlsym(driver.library, kDriverNameExport) &&
         dlsym(driver.library, kDriverUsableExport);
}

// Opens the serial line raw and for this process alone; -1 on failure.
int OpenPort(int32_t port) {
  const int fd = OpenComPortExclusive(port);
  if (fd < 0) return -1;
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&tio);
  // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Writes all bytes, waiting for room a bounded while; false when the line is gone.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    pollfd out{fd, POLLOUT, 0};
    // The second is granted anew at each stall, not for the whole text; a line that takes nothing
    // for that long counts as gone.
    if (poll(&out, 1, 1000) <= 0) return false;
  }
  return true;
}

// Runs until the device is unloaded or its line is gone.
void Serve(const HostStart& start, int fd, Driver& driver, Host& host, int wakeRead) {
  std::vector<char> input;
  constexpr size_t kInputLimit = 4096;
  constexpr int kEventsAtOnce = 16;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      // The pipe is emptied before the queue is taken. In the other order, a command posted
      // between the two steps could lose its wake byte and lie in the queue until the next post.
      while (read(wakeRead, drain, sizeof drain) > 0) {
      }
      std::deque<Command> commands;
      {
        std::lock_guard lock(host.mutex);
        // Swapping frees the lock at once, so posters do not wait while commands are encoded and
        // written.
        commands.swap(host.queue);
      }
      for (size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        char out[256];
        // A driver that answers more than the buffer holds gets the buffer written.
        const int32_t n = std::min<int32_t>(
            driver.encode(command.message, command.block ? &*command.block : nullptr, out, sizeof out), sizeof out);
        const bool written = n <= 0 || WriteAll(fd, out, static_cast<size_t>(n));
        if (written && n > 0) gWritten += static_cast<uint64_t>(n);
        if (command.message == kDevUnload || !written) {
          // Takes this command and those behind it off the count: with five commands and the
          // unload at index 2, two were already counted down and three go here. An unload whose
          // bytes were written ends the host without a detached event.
          gPending -= static_cast<int64_t>(commands.size() - i);
          if (!written) PostEvent(start.token, MakeEvent(kDevDetached, start.deviceId));
          return;
        }
        --gPending;
      }
    }
    if (fds[0].revents & POLLIN) {
      char chunk[512];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) {
        input.insert(input.end(), chunk, chunk + n);
        for (;;) {
          DeviceEventRecord events[kEventsAtOnce];
          int32_t consumed = 0;
          const int32_t count = driver.decode(input.data(), static_cast<int32_t>(input.size()), events,
                                              kEventsAtOnce, &consumed);
          // Keeps the erase below within the buffer whatever the driver reports.
          consumed = std::clamp<int32_t>(consumed, 0, static_cast<int32_t>(input.size()));
          for (int32_t i = 0; i < std::clamp<int32_t>(count, 0, kEventsAtOnce); ++i) {
            // Size and device are filled in here, so an event carries this host's device whatever
            // the driver wrote.
            devrec::Write<int32_t>(events[i], devrec::kSize, sizeof events[i].bytes);
            devrec::Write<int32_t>(events[i], devrec::kDevice, start.deviceId);
            PostEvent(start.token, events[i]);
          }
          input.erase(input.begin(), input.begin() + consumed);
          // One pass yields at most 16 events, so decoding repeats while the driver makes
          // progress. An unfinished message stays in the buffer for the next read.
          if (consumed == 0 || input.empty()) break;
        }
        // A line that never ends is noise.
        if (input.size() >= kInputLimit) input.clear();
        // Counted after the events went out, so whoever sees the new total knows that these bytes
        // have been decoded.
        gRead += static_cast<uint64_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // POLLIN gets this far only when read met the end of the line or a lasting error; data and
    // retries have already continued the loop.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
      // The other end has gone.
      PostEvent(start.token, MakeEvent(kDevDetached, start.deviceId));
      return;
    }
  }
}

// Carries a device from loading to clean-up. The steps in the condition run in order and stop at
// the first failure, and both outcomes reach the clean-up that closes the descriptors and lowers
// the counts.
void RunHost(HostStart start) {
  Driver driver;
  int fd = -1;
  int wake[2] = {-1, -1};
  std::shared_ptr<Host> host;
  if (LoadDriver(start.driverPath, driver) && (fd = OpenPort(start.port)) >= 0 && driver.open(fd) == 0 &&
      pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    host = std::make_shared<Host>();
    host->wakeWrite = wake[1];
    {
      HostTable& table = Hosts();
      std::lock_guard lock(table.mutex);
      host->thread = ++table.last;
      table.hosts[host->thread] = host;
    }
    DeviceEventRecord attached = MakeEvent(kDevAttached, start.deviceId);
    devrec::Write<int32_t>(attached, devrec::kHostThread, host->thread);
    // Posted once the host is in the table, so a command sent in answer to this event finds it.
    PostEvent(start.token, attached);
    Serve(start, fd, driver, *host, wake[0]);
    HostTable& table = Hosts();
    {
      std::lock_guard lock(table.mutex);
      table.hosts.erase(host->thread);
    }
    // Nothing is posted to an erased host: what it left is never carried out.
    std::lock_guard hostLock(host->mutex);
    gPending -= static_cast<int64_t>(host->queue.size());
    host->queue.clear();
  } else {
    PostEvent(start.token, MakeEvent(kDevDetached, start.deviceId));
  }
  // Posters write to the pipe under the table lock, so after the erase above none can still be
  // using this descriptor.
  for (int end : wake)
    if (end >= 0) close(end);
  if (fd >= 0) close(fd);
  ChangeDeviceSlotUse(start.slot, -1);
  gRunning.fetch_sub(1);
}

}  // namespace

int32_t RegisterDeviceSink(DeviceEventSink sink) {
  SinkTable& table = Sinks();
  std::lock_guard lock(table.mutex);
  const int32_t token = ++table.last;
  table.sinks[token] = std::move(sink);
  return token;
}

void UnregisterDeviceSink(int32_t token) {
  SinkTable& table = Sinks();
  std::lock_guard lock(table.mutex);
  table.sinks.erase(token);
}

// Copies what the host needs before the thread starts, so later changes to these slot fields do
// not reach it. The slot itself must stay valid, because the host lowers its use count at the end.
void Ser24(DeviceSlotRecord* slot) {
  if (slot == nullptr) return;
  HostStart start;
  start.slot = slot;
  start.deviceId = slot->deviceId;
  start.token = slot->eventWindow;
  start.port = slot->comPort;
  start.driverPath.assign(slot->driverPath, strnlen(slot->driverPath, sizeof slot->driverPath));
  // Raised before the thread exists, so a starting host is counted already.
  gRunning.fetch_add(1);
  std::thread(RunHost, std::move(start)).detach();
}

uint16_t Ser22(int32_t code) {
  switch (code) {
    case kDevUnload:
    case kDevCommandReady:
    case kDevSendFirstName:
    case kDevSendSecondName: return static_cast<uint16_t>(code);
    default: return 0;
  }
}

int32_t Ser21(int32_t message) {
  switch (message) {
    case kDevAttached:
    case kDevDetached:
    case kDevFirstName:
    case kDevSecondName:
    case kDevGameEvent:
    case kDevOptions: return message;
    default: return 0;
  }
}

// True means queued, not carried out: the host may end before it reaches the command. The table
// lock is held to the end, which keeps the host's pipe open for the wake byte.
bool PostToDeviceHost(int32_t hostThread, uint16_t message, int32_t deviceId, const DeviceCommandBlock* block) {
  (void)deviceId;  // one device per host thread
  HostTable& table = Hosts();
  std::lock_guard lock(table.mutex);
  auto it = table.hosts.find(hostThread);
  if (it == table.hosts.end()) return false;
  Host& host = *it->second;
  {
    std::lock_guard hostLock(host.mutex);
    Command command;
    command.message = message;
    if (block != nullptr) command.block = *block;
    host.queue.push_back(command);
    ++gPending;
  }
  // The write may fail on a full pipe without harm, since the bytes already in it will wake the
  // host.
  const char wake = 1;
  (void)!write(host.wakeWrite, &wake, 1);
  return true;
}

void YieldToDeviceHosts() { std::this_thread::yield(); }

int RunningDeviceHosts() { return gRunning.load(); }

DeviceHostTraffic CurrentDeviceHostTraffic() { return {gPending.load(), gWritten.load(), gRead.load()}; }

bool ReadDriverInfo(const std::string& path, DriverInfo& info) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto name = reinterpret_cast<DeviceNameFn>(dlsym(library, kDriverNameExport));
  auto usable = reinterpret_cast<DeviceUsableFn>(dlsym(library, kDriverUsableExport));
  const bool driver = name != nullptr && usable != nullptr;
  if (driver) {
    const char* text = name();
    // The text is copied because it may lie in the library, which is closed below.
    info.name = text != nullptr ? text : "";
    info.usable = usable();
  }
  dlclose(library);
  return driver;
}

}  // namespace zh
