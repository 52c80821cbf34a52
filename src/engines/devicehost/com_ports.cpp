/*
 * Maps COM numbers to device files in one process-wide table behind a mutex, and opens and locks a
 * port by the path found there. The path is copied out first, so the mutex is not held while the
 * device opens.
 */
#include "engines/devicehost/com_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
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
  // The subtraction restarts the numbering for each kind of device: COM6 becomes /dev/ttyUSB1.
  for (int n = 5; n <= 7; ++n) table[n] = "/dev/ttyUSB" + std::to_string(n - 5);
  for (int n = 8; n <= 9; ++n) table[n] = "/dev/ttyACM" + std::to_string(n - 8);
  return table;
}

std::string ComPortPath(int port) {
  if (port < kFirstComPort || port > kLastComPort) return {};
  std::lock_guard lock(TableMutex());
  return Table()[port];
}

int OpenComPortExclusive(int port) {
  const std::string path = ComPortPath(port);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // close may overwrite errno, and the caller needs the reason the lock failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void SetComPortTable(const ComPortTable& table) {
  std::lock_guard lock(TableMutex());
  Table() = table;
}

void ResetComPortTable() { SetComPortTable(DefaultComPortTable()); }

}  // namespace zh
