#include "engines/devicehost/com_ports.h"

#include <mutex>

namespace zh {
namespace {

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

ComPortTable& Table() {
  static ComPortTable table = DefaultComPortTable();
  return table;
}

}  // namespace

ComPortTable DefaultComPortTable() {
  ComPortTable table;
  for (int n = 1; n <= 4; ++n) table[n] = "/dev/ttyS" + std::to_string(n - 1);
  for (int n = 5; n <= 7; ++n) table[n] = "/dev/ttyUSB" + std::to_string(n - 5);
  for (int n = 8; n <= 9; ++n) table[n] = "/dev/ttyACM" + std::to_string(n - 8);
  return table;
}

std::string ComPortPath(int port) {
  if (port < kFirstComPort || port > kLastComPort) return {};
  std::lock_guard lock(TableMutex());
  return Table()[port];
}

void SetComPortTable(const ComPortTable& table) {
  std::lock_guard lock(TableMutex());
  Table() = table;
}

void ResetComPortTable() { SetComPortTable(DefaultComPortTable()); }

}  // namespace zh
