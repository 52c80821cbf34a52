#include "engines/devicehost/device_host.h"

#include <thread>

namespace zh {

int32_t RegisterDeviceSink(DeviceEventSink sink) {
  (void)sink;
  return 0;
}
void UnregisterDeviceSink(int32_t token) { (void)token; }
void Ser24(DeviceSlotRecord* slot) { (void)slot; }
uint16_t Ser22(int32_t code) { return code > 0 && code < 0x10000 ? static_cast<uint16_t>(code) : 0; }
int32_t Ser21(int32_t message) { return message; }
bool PostToDeviceHost(int32_t hostThread, uint16_t message, int32_t deviceId, const DeviceCommandBlock* block) {
  (void)hostThread, (void)message, (void)deviceId, (void)block;
  return false;
}
void YieldToDeviceHosts() { std::this_thread::yield(); }
int RunningDeviceHosts() { return 0; }
bool ReadDriverInfo(const std::string& path, DriverInfo& info) {
  (void)path, (void)info;
  return false;
}

}  // namespace zh
