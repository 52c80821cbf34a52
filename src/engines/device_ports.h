// Which serial ports a device driver could use: each COM port of the device host's
// table is opened the way a driver opens it, and the answer is kept as a code.
#pragma once

#include <array>

#include "engines/devicehost/com_ports.h"

namespace zh {

// Probe codes: 0 the port could be opened; 2 no such port; 5 access denied or the
// port is in use; any other value is the system's own error number.
inline constexpr int kPortFree = 0;
inline constexpr int kPortMissing = 2;
inline constexpr int kPortBusy = 5;

// Index 0 stands for "no port" and is always 0; 1-9 are COM1-COM9.
using PortProbes = std::array<int, kLastComPort + 1>;

// Maps an errno of open or flock to a probe code.
int PortProbeCode(int error);
// Opens COM n for reading and writing (no controlling terminal, not blocking) and
// takes an exclusive lock without waiting; 0, or the probe code of what failed.
int ProbeComPort(int port);
PortProbes ProbeComPorts();
// The first port that could be opened; 0 when none could.
int FirstFreePort(const PortProbes& probes);
// The message id of the port status text for a probe code.
int PortStatusMessage(int probe);

}  // namespace zh
