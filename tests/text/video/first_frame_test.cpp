#include "text/video/first_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zh {
namespace {

std::string Video(const std::string& name) { return std::string(ZH_OUTPUT_DIR) + "/test_videos/" + name; }

// ffmpeg's decode of frame 0, written as PNG by ffmpeg and read back here as PPM by
// ffmpeg again so that no image library of ours reads it.
VideoFrame ReferenceFrame() {
  const std::string ppm = (std::filesystem::temp_directory_path() / "zh_frame0.ppm").string();
  const std::string command = "ffmpeg -y -loglevel error -i '" + Video("testsrc_frame0.png") +
                              "' -f image2 -vcodec ppm '" + ppm + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  VideoFrame frame;
  int maxValue = 0;
  in >> magic >> frame.width >> frame.height >> maxValue;
  in.get();
  frame.rgb.resize(static_cast<size_t>(frame.width * frame.height * 3));
  in.read(reinterpret_cast<char*>(frame.rgb.data()), static_cast<std::streamsize>(frame.rgb.size()));
  std::filesystem::remove(ppm);
  return magic == "P6" && maxValue == 255 && in ? frame : VideoFrame{};
}

TEST(FirstFrame, EqualsTheReferenceDecodeWithinThreeLevels) {
  FirstFrameReader reader;
  const VideoFrame frame = reader.FirstFrame(Video("testsrc.avi"));
  const VideoFrame reference = ReferenceFrame();
  ASSERT_FALSE(reference.Empty());
  ASSERT_EQ(frame.width, 160);
  ASSERT_EQ(frame.height, 120);
  ASSERT_EQ(frame.rgb.size(), reference.rgb.size());
  int worst = 0;
  for (size_t i = 0; i < frame.rgb.size(); ++i) worst = std::max(worst, std::abs(frame.rgb[i] - reference.rgb[i]));
  EXPECT_LE(worst, 3);
}

TEST(FirstFrame, UnreadableFilesAndABusyReaderAnswerEmpty) {
  FirstFrameReader reader;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zh_first_frame_test";
  std::filesystem::create_directories(folder / "a_folder.avi");
  std::ofstream(folder / "text.avi") << "RIFF not really a video";
  EXPECT_TRUE(reader.FirstFrame((folder / "text.avi").string()).Empty());
  EXPECT_TRUE(reader.FirstFrame((folder / "a_folder.avi").string()).Empty());
  EXPECT_TRUE(reader.FirstFrame((folder / "missing.avi").string()).Empty());
  EXPECT_TRUE(reader.FirstFrame(Video("testsrc_frame0.png")).width == 160);  // a still is one frame
  // A read asked for while one runs answers empty; the running one goes on.
  VideoFrame inner;
  reader.SetWhileReading([&] { inner = reader.FirstFrame(Video("testsrc.avi")); });
  EXPECT_FALSE(reader.FirstFrame(Video("testsrc.avi")).Empty());
  EXPECT_TRUE(inner.Empty());
  EXPECT_FALSE(reader.Busy());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zh
