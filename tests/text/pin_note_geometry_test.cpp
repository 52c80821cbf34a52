#include "text/pin_note_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zh {
namespace {

TEST(PinNoteGeometry, PlacementKeepsTheNoteOnTheScreen) {
  constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;
  const struct {
    int32_t x, y, width, height;
    NoteGeometry expected;
  } cases[] = {
      {100, 100, 200, 50, {100, 100, 212, 58}},    // fits beside the pointer
      {812, 706, 200, 50, {812, 706, 212, 58}},    // exactly at the right and bottom room
      {900, 100, 200, 50, {748, 100, 212, 58}},    // past the right edge: 1024 - (200 + 76)
      {813, 100, 200, 50, {748, 100, 212, 58}},    // one pixel past it
      {100, 740, 200, 50, {100, 614, 212, 58}},    // past the bottom: 768 - 50 - 104
      {10, 100, 1100, 50, {0, 100, 1112, 58}},     // wider than the screen: x from -152 to 0
      {100, 100, 200, 700, {100, 0, 212, 708}},    // taller: y from -36 to 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceNote(c.x, c.y, c.width, c.height, kScreenWidth, kScreenHeight), c.expected)
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
}

TEST(PinNoteGeometry, HeightBalancesTwiceItsWidth) {
  // A text of 240,000 square pixels that flows freely.
  std::vector<int32_t> widths;
  auto layOut = [&widths](int32_t width, int32_t) {
    widths.push_back(width);
    return (240000 + width - 1) / width;
  };
  const int32_t height = NoteHeight(layOut);
  const int32_t laidOut = layOut(2 * height, height);
  EXPECT_LE(std::abs(height - laidOut), 6) << height << " " << laidOut;
  // The first layout is 2048 wide, then one pass per halved step down to 4.
  ASSERT_EQ(widths.size(), 10u);
  EXPECT_EQ(widths[0], 2048);
  // A text that needs more than the balanced area gets its own height and 4 more.
  EXPECT_EQ(NoteHeight([](int32_t, int32_t) { return 5000; }), 5004);
}

}  // namespace
}  // namespace zh
