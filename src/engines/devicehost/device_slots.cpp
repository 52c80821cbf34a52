/*
 * Hands out device slot records from one process-wide table, along with their use counts and the
 * device identifiers. Claims run under the table's mutex, but counts change through atomic
 * references without it. A record whose count has dropped to 0 is free for the next claim.
 */
#include "engines/devicehost/device_slots.h"

#include <array>
#include <atomic>
#include <mutex>

namespace zh {
namespace {

struct SlotTable {
  std::mutex mutex;
  std::array<DeviceSlotRecord, kDeviceSlots> records;
  int handedOut = 0;
};

// Never freed: host threads may lower a use count while the process ends.
SlotTable& Table() {
  static auto* table = new SlotTable;
  return *table;
}

std::atomic<int32_t> gLastDeviceId{0};

}  // namespace

int32_t ChangeDeviceSlotUse(DeviceSlotRecord* slot, int32_t delta) {
  return std::atomic_ref<int32_t>(slot->useCount).fetch_add(delta) + delta;
}

int32_t DeviceSlotUse(const DeviceSlotRecord* slot) {
  return std::atomic_ref<int32_t>(const_cast<DeviceSlotRecord*>(slot)->useCount).load();
}

DeviceSlotRecord* ClaimDeviceSlot() {
  SlotTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (int i = 0; i < table.handedOut; ++i) {
    int32_t expected = 0;
    // Counts change without the mutex, so the exchange takes the record only if it still finds 0.
    if (std::atomic_ref<int32_t>(table.records[i].useCount).compare_exchange_strong(expected, 1))
      return &table.records[i];
  }
  if (table.handedOut == kDeviceSlots) return nullptr;
  DeviceSlotRecord* slot = &table.records[table.handedOut++];
  std::atomic_ref<int32_t>(slot->useCount).store(1);
  return slot;
}

int DeviceSlotsHandedOut() {
  SlotTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.handedOut;
}

int32_t NextDeviceId(uint64_t ticks) {
  // For ticks 35 the step is 35 % 16 + 1 = 4; it is never 0.
  const int32_t step = static_cast<int32_t>(ticks % 16) + 1;
  return gLastDeviceId.fetch_add(step) + step;
}

}  // namespace zh
