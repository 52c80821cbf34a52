// Any bytes as a video file: the first frame is empty or has the pixels its size
// says, never larger than the reader allows.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "text/video/first_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/zh_first_frame_fuzz_" + std::to_string(getpid()) + ".avi";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  zh::FirstFrameReader reader;
  const zh::VideoFrame frame = reader.FirstFrame(path);
  if (!frame.Empty()) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > zh::FirstFrameReader::kMaxSide ||
        frame.height > zh::FirstFrameReader::kMaxSide)
      std::abort();
    if (frame.rgb.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3) std::abort();
  }
  std::remove(path.c_str());
  return 0;
}
