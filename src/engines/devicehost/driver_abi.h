// What a device driver (a shared object "<name>.dev" in the devices folder) exports.
// Ser7 and Ser5 describe the driver to the load dialog; the host drives the device
// through the other three, always from the device's own host thread.
#pragma once

#include <cstdint>

#include "engines/devicehost/device_records.h"

extern "C" {

// The device's display name (NUL-terminated, owned by the driver).
using DeviceNameFn = const char* (*)();
// 0 when the device can be used.
using DeviceUsableFn = int32_t (*)();
// Prepares the opened serial line `fd` (raw, non-blocking) for the device; 0 on
// success. The driver may write a greeting; it never closes `fd`.
using DeviceOpenFn = int32_t (*)(int fd);
// Turns a command into the bytes to send: `code` is 257, 260, 261 (block null) or
// 259 (block given). Answers the number of bytes written to `out`, 0 for nothing to
// send, -1 when `capacity` is too small.
using DeviceEncodeFn = int32_t (*)(int32_t code, const zh::DeviceCommandBlock* block, char* out, int32_t capacity);
// Turns received bytes into event records: reads from `bytes` up to `length`, fills
// at most `capacity` records (size, event code and data; the host adds the device
// identifier) and sets `consumed` to the bytes used (an unfinished line stays).
// Answers the number of records filled.
using DeviceDecodeFn = int32_t (*)(const char* bytes, int32_t length, zh::DeviceEventRecord* events,
                                   int32_t capacity, int32_t* consumed);

}  // extern "C"

namespace zh {

inline constexpr const char* kDriverNameExport = "Ser7";
inline constexpr const char* kDriverUsableExport = "Ser5";
inline constexpr const char* kDriverOpenExport = "DeviceOpen";
inline constexpr const char* kDriverEncodeExport = "DeviceEncode";
inline constexpr const char* kDriverDecodeExport = "DeviceDecode";
inline constexpr const char* kDriverExtension = ".dev";

}  // namespace zh
