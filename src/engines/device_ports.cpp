/*
 * Finds out which COM ports can be used by opening and at once closing each, and turns the errno
 * of a failed attempt into a small code from which the status text is picked. An answer holds only
 * for the moment of the probe, because no port stays open or locked afterwards.
 */
#include "engines/device_ports.h"

#include <unistd.h>
#include <cerrno>

#include "shell/message_ids.h"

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
    // flock with LOCK_NB fails this way when another open descriptor holds the lock.
    case EWOULDBLOCK:
      return kPortBusy;
    default:
      return error;
  }
}

int ProbeComPort(int port) {
  const int fd = OpenComPortExclusive(port);
  if (fd < 0) return PortProbeCode(errno);
  ::close(fd);  // also drops the lock
  return kPortFree;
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
