// The device host: one thread per device that loads the device's driver, opens its
// serial port and carries commands to it and events from it. Commands reach a host
// thread through its queue and a wake pipe; events leave it by value through the
// event sink that the program installed (the token in the slot record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engines/devicehost/device_records.h"

namespace zh {

// Called on a host thread with each event: code, device identifier, the record and
// its size. The sink must copy what it keeps.
using DeviceEventSink = std::function<void(int32_t code, int32_t deviceId, const void* record, size_t size)>;

// Installs a sink; its token goes into the slot records. Unregistering waits for a
// call in progress; later events of that token are dropped.
int32_t RegisterDeviceSink(DeviceEventSink sink);
void UnregisterDeviceSink(int32_t token);

// Starts the host of one device; the caller has raised the slot's use count by one,
// and the host lowers it again when it ends. The host reports 272 (with its thread
// identifier at offset 32) once driver and port are open, else 273.
void Ser24(DeviceSlotRecord* slot);
// The message number under which a command code is posted (0: none).
uint16_t Ser22(int32_t code);
// The event code of a received message (0: not a device message).
int32_t Ser21(int32_t message);

// Posts a message to a host thread: wParam the device identifier, lParam the command
// block (copied here) or null. False when no such host thread runs.
bool PostToDeviceHost(int32_t hostThread, uint16_t message, int32_t deviceId, const DeviceCommandBlock* block);
// Gives the host threads a moment (after 259, 260 and 261).
void YieldToDeviceHosts();

// The number of host threads still running (tests and shutdown).
int RunningDeviceHosts();

// What the hosts have carried so far, for tests that step a fake clock beside them:
// the commands posted and not yet written out, and the bytes written to and read from
// the lines.
struct DeviceHostTraffic {
  int64_t pending = 0;
  uint64_t written = 0;
  uint64_t read = 0;
};
DeviceHostTraffic CurrentDeviceHostTraffic();

// What a driver file says of itself: its display name and whether it can be used.
// False when the file is no driver (not loadable, or an export missing).
struct DriverInfo {
  std::string name;
  int32_t usable = -1;
};
bool ReadDriverInfo(const std::string& path, DriverInfo& info);

}  // namespace zh
