// Bytes from a serial line read by the simulator driver: every event record it fills
// is well formed, it never claims more bytes than it got, and it leaves an unfinished
// line for later.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engines/devicehost/driver_abi.h"

extern "C" int32_t DeviceDecode(const char* bytes, int32_t length, zh::DeviceEventRecord* events, int32_t capacity,
                                int32_t* consumed);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int32_t length = static_cast<int32_t>(size);
  int32_t offset = 0;
  while (offset < length) {
    zh::DeviceEventRecord events[4];
    int32_t consumed = -1;
    const int32_t count = DeviceDecode(bytes + offset, length - offset, events, 4, &consumed);
    if (count < 0 || count > 4 || consumed < 0 || consumed > length - offset) std::abort();
    for (int32_t i = 0; i < count; ++i) {
      const zh::DeviceEventRecord& e = events[i];
      const int32_t code = zh::devrec::Read<int32_t>(e.bytes, sizeof e.bytes, zh::devrec::kEvent);
      if (code != zh::kDevFirstName && code != zh::kDevSecondName && code != zh::kDevGameEvent &&
          code != zh::kDevOptions)
        std::abort();
      if ((code == zh::kDevFirstName || code == zh::kDevSecondName) &&
          std::memchr(e.bytes + zh::devrec::kText, 0, sizeof e.bytes - zh::devrec::kText) == nullptr)
        std::abort();
      if (code == zh::kDevGameEvent) {
        const auto from = zh::devrec::Read<uint8_t>(e.bytes, sizeof e.bytes, zh::devrec::kFrom);
        const auto to = zh::devrec::Read<uint8_t>(e.bytes, sizeof e.bytes, zh::devrec::kTo);
        if (from > 63 || to > 63) std::abort();
      }
    }
    // What is left without a line end waits for more bytes.
    if (consumed == 0) {
      if (std::memchr(bytes + offset, '\n', static_cast<size_t>(length - offset)) != nullptr && count == 0) std::abort();
      break;
    }
    offset += consumed;
  }
  return 0;
}
