#include "engines/device_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include "app/message_ids.h"

namespace zh {

int PortProbeCode(int error) {
  switch (error) {
    case 0:
      return kPortFree;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return kPortMissing;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return kPortBusy;
    default:
      return error;
  }
}

int ProbeComPort(int port) {
  const std::string path = ComPortPath(port);
  if (path.empty()) return kPortMissing;
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return PortProbeCode(errno);
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  const int code = locked == 0 ? kPortFree : PortProbeCode(errno);
  ::close(fd);  // also drops the lock
  return code;
}

PortProbes ProbeComPorts() {
  PortProbes probes{};
  for (int port = kFirstComPort; port <= kLastComPort; ++port)
    probes[static_cast<size_t>(port)] = ProbeComPort(port);
  return probes;
}

int FirstFreePort(const PortProbes& probes) {
  for (int port = kFirstComPort; port <= kLastComPort; ++port)
    if (probes[static_cast<size_t>(port)] == kPortFree) return port;
  return 0;
}

int PortStatusMessage(int probe) {
  switch (probe) {
    case kPortFree:
      return msg::M_PORT_FREE;
    case kPortMissing:
      return msg::M_PORT_MISSING;
    case kPortBusy:
      return msg::M_PORT_BUSY;
    default:
      return msg::M_PORT_ERROR;
  }
}

}  // namespace zh
