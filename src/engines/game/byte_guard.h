#pragma once
#include <cstdint>

namespace zh {

// Sets a byte to 1 for the lifetime of the scope and back to 0 at its end.
class ByteGuard {
 public:
  explicit ByteGuard(uint8_t& byte) : byte_(byte) { byte_ = 1; }
  ~ByteGuard() { byte_ = 0; }
  ByteGuard(const ByteGuard&) = delete;
  ByteGuard& operator=(const ByteGuard&) = delete;

 private:
  uint8_t& byte_;
};

}  // namespace zh
