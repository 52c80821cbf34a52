// The process-wide table of device slot records and the device identifier counter.
// The table lives as long as the process: host threads lower use counts in it after
// the program has let go of a device.
#pragma once

#include <cstdint>

#include "engines/devicehost/device_records.h"

namespace zh {

inline constexpr int kDeviceSlots = 16;

// Claims a slot: the first record handed out before whose use count is 0, else the
// next record not handed out yet; its use count becomes 1. Null when all 16 are in
// use.
DeviceSlotRecord* ClaimDeviceSlot();
// The number of records handed out so far (0-16).
int DeviceSlotsHandedOut();
// Adds `delta` to a slot's use count (atomically; host threads do the same).
int32_t ChangeDeviceSlotUse(DeviceSlotRecord* slot, int32_t delta);
int32_t DeviceSlotUse(const DeviceSlotRecord* slot);

// The next device identifier: the counter, which starts from 0 in each process, moves
// on by (ticks modulo 16) + 1.
int32_t NextDeviceId(uint64_t ticks);

}  // namespace zh
