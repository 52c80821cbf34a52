// The records that the program, the device host and the drivers share: the slot
// record of a device, the command block of a command and the event record of an
// event. Their byte layout is fixed; the drivers are plain C on the other side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace zh {

// Commands to a device host (the codes of messages posted to it).
enum DeviceCommand : int32_t {
  kDevUnload = 257,
  kDevCommandReady = 259,
  kDevSendFirstName = 260,
  kDevSendSecondName = 261,
};

// Events from a device host.
enum DeviceEvent : int32_t {
  kDevAttached = 272,
  kDevDetached = 273,
  kDevFirstName = 276,
  kDevSecondName = 277,
  kDevGameEvent = 278,
  kDevOptions = 287,
};

// Codes of the command block (what the program tells the device) and sub-codes of
// the game event (what the device tells the program) share one numbering.
enum DeviceGameCode : int32_t {
  kDevMove = 1,
  kDevPosition = 2,
  kDevNewGame = 3,
  kDevMoveInfo = 4,
  kDevClocks = 5,
  kDevResult = 6,
  kDevTakeBackMove = 7,
  kDevMoveNow = 257,
  kDevMoveNow2 = 258,
  kDevTakeBack = 259,
  kDevOpponentOff = 260,
  kDevOpponentOn = 261,
  kDevBookOn = 263,
  kDevBookOff = 264,
  kDevDrawOffer = 513,
  kDevDrawAccepted = 514,
  kDevDrawRejected = 515,
  kDevResign = 516,
  kDevMatchStart = 769,
  kDevPartnerReady = 770,
  kDevNotReady = 771,
  kDevMatchEnd = 772,
  kDevSaveGame = 773,
  kDevPartner = 776,
};

inline constexpr int32_t kFullPartnerCode = 102;
inline constexpr int kDevicePathCapacity = 500;  // with its terminator

// One device's record in the process-wide slot table, handed to the host.
struct DeviceSlotRecord {
  int32_t size = 536;
  int32_t zero1 = 0;
  int32_t deviceId = 0;
  int32_t eventWindow = 0;  // the token of the event sink
  int32_t guiThread = 0;
  int32_t comPort = 0;
  int32_t reserved = 0;
  int32_t useCount = 0;  // 0 free; read and written through std::atomic_ref
  int32_t zero2 = 0;
  char driverPath[kDevicePathCapacity] = {};
};
static_assert(sizeof(DeviceSlotRecord) == 536);
static_assert(offsetof(DeviceSlotRecord, deviceId) == 8);
static_assert(offsetof(DeviceSlotRecord, useCount) == 28);
static_assert(offsetof(DeviceSlotRecord, driverPath) == 36);

// A command for one device.
struct DeviceCommandBlock {
  int32_t size = 32;
  int32_t zero = 0;
  int32_t deviceId = 0;
  int32_t eventWindow = 0;
  int32_t guiThread = 0;
  int32_t reserved = 0;
  int32_t code = 0;
  uint8_t from = 0;  // command 1
  uint8_t to = 0;
  uint8_t kind = 0;  // the move's kind flags
  uint8_t promotion = 0;
};
static_assert(sizeof(DeviceCommandBlock) == 32);
static_assert(offsetof(DeviceCommandBlock, code) == 24);
static_assert(offsetof(DeviceCommandBlock, from) == 28);
static_assert(offsetof(DeviceCommandBlock, promotion) == 31);

// One event of a device, read only by its byte offsets (fields overlap by event).
//   0 int32 size (128)       4 int32 event code      8 int32 device identifier
//  20 int32 sub-code of a game event
//  24 text (first and second name; terminated within the record) | int32 partner code
//  28 int32 option word (bit 0: echo suppress) | 28-91 board of a position
//  32 int32 host thread of event 272
//  92 uint8 side to move      95 uint8 result
//  96, 97, 99 uint8 from, to, promotion
// 104 uint8 clock flags      108, 116 uint32 white's and black's seconds
struct DeviceEventRecord {
  uint8_t bytes[128] = {};
};
static_assert(sizeof(DeviceEventRecord) == 128);

namespace devrec {

inline constexpr size_t kSize = 0, kEvent = 4, kDevice = 8, kSubCode = 20, kText = 24, kPartner = 24,
                        kOptions = 28, kBoard = 28, kHostThread = 32, kSide = 92, kResult = 95, kFrom = 96,
                        kTo = 97, kPromotion = 99, kClockFlags = 104, kWhiteSeconds = 108,
                        kBlackSeconds = 116;

// Reads or writes a value at `offset` of a record of `size` bytes; out of range
// reads give 0 and writes do nothing.
template <class T>
T Read(const void* record, size_t size, size_t offset) {
  T value{};
  if (record != nullptr && offset + sizeof(T) <= size) std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(T));
  return value;
}
template <class T>
void Write(DeviceEventRecord& record, size_t offset, T value) {
  if (offset + sizeof(T) <= sizeof record.bytes) std::memcpy(record.bytes + offset, &value, sizeof(T));
}

// The text at `offset`, ended by its terminator or by the record's end.
inline std::string ReadText(const void* record, size_t size, size_t offset) {
  if (record == nullptr || offset >= size) return {};
  const char* begin = static_cast<const char*>(record) + offset;
  const void* end = std::memchr(begin, 0, size - offset);
  return std::string(begin, end ? static_cast<const char*>(end) : begin + (size - offset));
}
// Stores a text at `offset`, cut to fit with its terminator.
inline void WriteText(DeviceEventRecord& record, size_t offset, std::string_view text) {
  if (offset >= sizeof record.bytes) return;
  const size_t n = std::min(text.size(), sizeof record.bytes - offset - 1);
  if (n > 0) std::memcpy(record.bytes + offset, text.data(), n);  // an empty view may hold no data
  record.bytes[offset + n] = 0;
}

}  // namespace devrec
}  // namespace zh
