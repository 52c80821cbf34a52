/*
 * Connects one driver to a device host and passes commands to it. The constructor claims a slot
 * record and fills it, Start hands it over, and SetHostThread supplies the thread that messages go
 * to; until then Post sends nothing. Moves travel in a command block owned by the device, names
 * are asked for on demand, and the destructor sends the unload message before it gives the slot
 * back.
 */
#include "engines/device.h"

#include <unistd.h>

#include <filesystem>

#include "core/services.h"
#include "engines/devicehost/device_host.h"
#include "engines/devicehost/device_slots.h"

namespace zh {

Device::Device(int32_t eventWindow, std::string driverPath, int32_t port)
    : eventWindow_(eventWindow), port_(port), driverPath_(std::move(driverPath)) {
  // A path that does not fit the record would be cut and name another file.
  if (driverPath_.size() >= static_cast<size_t>(kDevicePathCapacity)) {
    // A negative status makes Start do nothing.
    status_ = -1;
    return;
  }
  slot_ = ClaimDeviceSlot();
  if (slot_ == nullptr) {
    status_ = -1;
    return;
  }
  id_ = NextDeviceId(Clock().TicksMs());
  const int32_t guiThread = static_cast<int32_t>(gettid());
  slot_->size = sizeof(DeviceSlotRecord);
  slot_->zero1 = 0;
  slot_->deviceId = id_;
  slot_->eventWindow = eventWindow_;
  slot_->guiThread = guiThread;
  slot_->comPort = port_;
  slot_->reserved = reserved_;
  slot_->zero2 = 0;
  // The path is shorter than the field, so the cleared bytes behind it end the text.
  std::memset(slot_->driverPath, 0, sizeof slot_->driverPath);
  std::memcpy(slot_->driverPath, driverPath_.data(), driverPath_.size());

  block_ = std::make_unique<DeviceCommandBlock>();
  block_->deviceId = id_;
  block_->eventWindow = eventWindow_;
  block_->guiThread = guiThread;
  block_->reserved = reserved_;
}

Device::~Device() {
  if (hostThread_ != 0) {
    if (const uint16_t message = Ser22(kDevUnload); message != 0)
      PostToDeviceHost(hostThread_, message, id_, nullptr);
  }
  if (slot_ != nullptr) ChangeDeviceSlotUse(slot_, -1);
}

void Device::Start() {
  if (status_ < 0 || slot_ == nullptr || started_) return;
  started_ = 1;
  ChangeDeviceSlotUse(slot_, 1);
  Ser24(slot_);
}

void Device::Post(int32_t code) {
  if (hostThread_ == 0 || block_ == nullptr) return;
  const uint16_t message = Ser22(code);
  if (message == 0) return;
  // The block goes along only with kDevCommandReady; other codes are sent without data.
  PostToDeviceHost(hostThread_, message, id_, code == kDevCommandReady ? block_.get() : nullptr);
  YieldToDeviceHosts();
}

void Device::SetCommand(int32_t code) {
  if (block_ != nullptr) block_->code = code;
}

void Device::SendMove(const Move& move) {
  if (block_ == nullptr) return;
  // The block must be complete before the message goes out, as the host is given its address.
  block_->code = kDevMove;
  block_->from = static_cast<uint8_t>(move.from);
  block_->to = static_cast<uint8_t>(move.to);
  block_->kind = move.kind;
  block_->promotion = move.promotion;
  Post(kDevCommandReady);
}

std::string Device::GetName() {
  // The first call asks and usually returns empty text; the caller has to call again once the
  // answer is in.
  if (firstName_.empty() && hostThread_ != 0) Post(kDevSendFirstName);
  return firstName_;
}

std::string Device::GetSecondName() {
  if (secondName_.empty() && hostThread_ != 0) Post(kDevSendSecondName);
  return secondName_;
}

void Device::SetHostThread(const void* record, size_t size) {
  const int32_t before = hostThread_;
  hostThread_ = record == nullptr ? 0 : devrec::Read<int32_t>(record, size, devrec::kHostThread);
  // Marks a lost thread, not one that never came: 0 then 0 gives 0, 7 then 0 gives 1, a further 0
  // keeps the 1, and a new thread clears it.
  lineGone_ = hostThread_ == 0 && (before != 0 || lineGone_) ? 1 : 0;
}

std::string Device::BaseName() const { return std::filesystem::path(driverPath_).stem().string(); }

}  // namespace zh
