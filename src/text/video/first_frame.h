// The first frame of a video file, decoded exactly as 8-bit RGB: video links show it
// as their picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zh {

struct VideoFrame {
  int32_t width = 0;
  int32_t height = 0;
  // Rows of width × 3 bytes, red, green, blue.
  std::vector<uint8_t> rgb;
  bool Empty() const { return rgb.empty(); }
};

class FirstFrameReader {
 public:
  // Frames larger than this on either side are not read.
  static constexpr int32_t kMaxSide = 8192;

  // Called while a read runs (the program shows its wait state).
  void SetWhileReading(std::function<void()> whileReading) { whileReading_ = std::move(whileReading); }
  // Frame 0 of the file's first video stream; empty when the file holds none that can
  // be decoded, or while another read runs.
  VideoFrame FirstFrame(const std::string& path);
  bool Busy() const { return busy_; }

 private:
  std::function<void()> whileReading_;
  bool busy_ = false;
};

}  // namespace zh
