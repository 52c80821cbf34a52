// One external device: its slot record, its command block and what it told us of
// itself. Made and owned by the device manager; all of it runs on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/rules/move.h"
#include "engines/devicehost/device_records.h"

namespace zh {

class Device {
 public:
  // Claims a slot, takes an identifier and fills slot record and command block; on
  // any failure (no free slot, a driver path too long for the record) the status is
  // -1 and the device is never started.
  Device(int32_t eventWindow, std::string driverPath, int32_t port);
  // Unload: tells the host to end when it is known, gives the slot back.
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Starts the host when the status is not negative.
  void Start();
  // Posts a command to the host (when it is known and the message exists).
  void Post(int32_t code);
  // Command 1 with the move's squares, kind and promotion piece.
  void SendMove(const Move& move);
  // Writes a command code into the block (the manager then posts 259).
  void SetCommand(int32_t code);
  // The names as known now; while still empty, the host is asked for them.
  std::string GetName();
  std::string GetSecondName();
  // Event 272 names the host thread (offset 32); 273 (no record) forgets it.
  void SetHostThread(const void* record, size_t size);

  void SetFirstName(std::string name) { firstName_ = std::move(name); }
  void SetSecondName(std::string name) { secondName_ = std::move(name); }
  void SetEchoSuppress(bool on) { echoSuppress_ = on ? 1 : 0; }

  int32_t Status() const { return status_; }
  int32_t Port() const { return port_; }
  int32_t Id() const { return id_; }
  int32_t HostThread() const { return hostThread_; }
  // The device had a line (its host opened its port) and it has gone since.
  bool LineGone() const { return lineGone_ != 0; }
  const std::string& DriverPath() const { return driverPath_; }
  // The driver's file name without folder and extension.
  std::string BaseName() const;
  const std::string& FirstName() const { return firstName_; }
  const std::string& SecondName() const { return secondName_; }
  bool EchoSuppress() const { return echoSuppress_ != 0; }
  const DeviceCommandBlock* CommandBlock() const { return block_.get(); }
  const DeviceSlotRecord* Slot() const { return slot_; }

 private:
  int32_t status_ = 0;
  int32_t eventWindow_ = 0;
  int32_t port_ = 0;
  int32_t hostThread_ = 0;
  int32_t id_ = 0;
  int32_t reserved_ = 0;
  std::unique_ptr<DeviceCommandBlock> block_;
  DeviceSlotRecord* slot_ = nullptr;  // borrowed from the slot table
  std::string firstName_;
  std::string secondName_;
  std::string driverPath_;
  uint8_t echoSuppress_ = 0;
  uint8_t started_ = 0;
  uint8_t lineGone_ = 0;
};

}  // namespace zh
