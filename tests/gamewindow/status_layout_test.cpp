/*
 * Checks how much room the status pane asks for around its picture, which picture it picks for the
 * room it has, and where the picture goes. The cases sit in tables, and a failing one prints the
 * available size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gamewindow/status_layout.h"

namespace zh {
namespace {

// Each side is held within a range above the picture's: for a width of 100, anything below 114 or
// above 134 moves to that limit.
TEST(StatusLayout, NeededSizeAroundThePicture) {
  struct Case {
    PaneSize picture, available, needed;
  };
  for (const Case& c : std::vector<Case>{
           {{100, 45}, {150, 70}, {134, 70}},   // capped at picture + 34
           {{100, 45}, {90, 70}, {114, 70}},    // raised to picture + 14
           {{100, 45}, {120, 40}, {120, 63}},   // height raised to picture + 18
           {{100, 45}, {120, 200}, {120, 83}},  // height capped at picture + 38
           {{176, 80}, {300, 200}, {210, 118}},
       })
    EXPECT_EQ(StatusNeededSize(c.picture, c.available), c.needed)
        << c.available.width << "x" << c.available.height;
}

// Kind 2 needs both a width of 200 and a height of 100; one unit less on either side gives kind 1.
TEST(StatusLayout, PictureKindByRoom) {
  struct Case {
    PaneSize available;
    int logoKind, picture;
  };
  for (const Case& c : std::vector<Case>{{{200, 100}, 2, 14},
                                         {{199, 100}, 1, 13},
                                         {{200, 99}, 1, 13},
                                         {{800, 600}, 2, 14},
                                         {{0, 0}, 1, 13}}) {
    EXPECT_EQ(StatusLogoKind(c.available), c.logoKind)
        << c.available.width << "x" << c.available.height;
    EXPECT_EQ(StatusProgramPicture(c.available), c.picture)
        << c.available.width << "x" << c.available.height;
  }
  // The picture is centred: (134 - 100) / 2 = 17 and (63 - 45) / 2 = 9.
  EXPECT_EQ(StatusPicturePosition({134, 63}, {100, 45}), (PanePoint{17, 9}));
}

}  // namespace
}  // namespace zh
