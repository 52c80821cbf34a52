// The other end of a serial line in the device tests: the master side of a
// pseudo-terminal whose slave path stands in for a port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace zh::test {

class PtyPeer {
 public:
  PtyPeer() {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0) slave_ = ptsname(fd_);
  }
  ~PtyPeer() {
    if (fd_ >= 0) close(fd_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slave_; }
  // The line is gone: the far end is closed (unplugged).
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The complete lines that came within `ms` of real time (without a trailing '\r').
  std::vector<std::string> Read(int ms) {
    pollfd in{fd_, POLLIN, 0};
    while (poll(&in, 1, ms) > 0) {
      char chunk[512];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<size_t>(n));
      received_ += static_cast<uint64_t>(n);
      ms = 0;
    }
    std::vector<std::string> lines;
    for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      buffer_.erase(0, nl + 1);
    }
    return lines;
  }

  // The next line the device host wrote, or "<none>" after `ms` of real time.
  std::string ReadLine(int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "<none>";
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        received_ += static_cast<uint64_t>(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  // Writes a line; false when it did not go out whole.
  bool WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    const ssize_t n = write(fd_, text.data(), text.size());
    if (n > 0) sent_ += static_cast<uint64_t>(n);
    return n == static_cast<ssize_t>(text.size());
  }

  // The bytes read from the device host and written to it so far.
  uint64_t Received() const { return received_; }
  uint64_t Sent() const { return sent_; }

 private:
  int fd_ = -1;
  std::string slave_;
  std::string buffer_;
  uint64_t received_ = 0;
  uint64_t sent_ = 0;
};

}  // namespace zh::test
