// Serial ports by the number the user picks (COM 1-9) and the device files they
// stand for. One table, which tests replace (for example with the slave side of a
// pseudo-terminal pair).
#pragma once

#include <array>
#include <string>

namespace zh {

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 9;
using ComPortTable = std::array<std::string, kLastComPort + 1>;  // index = COM number; 0 unused

// COM1-4 -> /dev/ttyS0-3, COM5-7 -> /dev/ttyUSB0-2, COM8-9 -> /dev/ttyACM0-1.
ComPortTable DefaultComPortTable();

// The device file of COM n; empty for a number outside 1-9.
std::string ComPortPath(int port);

// Opens COM n for reading and writing, non-blocking, not as the controlling terminal,
// and locks it for this process alone (flock); the descriptor, or -1 with errno set
// (ENOENT for a number outside 1-9).
int OpenComPortExclusive(int port);

// Replaces the table (tests); ResetComPortTable restores the default one.
void SetComPortTable(const ComPortTable& table);
void ResetComPortTable();

}  // namespace zh
