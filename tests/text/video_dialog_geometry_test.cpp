/*
 * Checks the sizes of a video picture and of the dialog around it as plain arithmetic, without a
 * window. The picture changes by plus and minus steps, by growing to a dialog width or by sizing
 * the dialog, and the dialog size follows from the picture and the description. A change that does
 * not fit the screen is refused and leaves the picture as it was.
 */
#include "text/video_dialog_geometry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zh {
namespace {

constexpr PixelSize kScreen{1024, 768};

TEST(VideoDialogGeometry, ButtonsAndGrowingAsATable) {
  enum Step { kPlus, kMinus, kGrow };
  // Plus works on the rounded size of the step before, by about 1.33: 160 gives 212, then 281.
  // Minus returns to the natural size, not to the step before.
  const struct {
    const char* name;
    PixelSize natural;
    std::vector<std::pair<Step, int32_t>> steps;
    PixelSize picture;
    bool lastAccepted;
  } cases[] = {
      {"plus on 160 x 120", {160, 120}, {{kPlus, 0}}, {212, 159}, true},
      {"plus twice", {160, 120}, {{kPlus, 0}, {kPlus, 0}}, {281, 211}, true},
      {"plus up to the screen width", {760, 400}, {{kPlus, 0}}, {760, 400}, false},
      {"plus past the dialog's height", {500, 500}, {{kPlus, 0}}, {500, 500}, false},
      {"minus back to natural", {160, 120}, {{kPlus, 0}, {kPlus, 0}, {kMinus, 0}}, {160, 120}, true},
      {"grow to a narrower width", {400, 300}, {{kGrow, 300}}, {400, 300}, false},
      {"grow to the dialog's width", {400, 300}, {{kGrow, 430}}, {400, 300}, false},
      {"grow keeps the shape", {400, 300}, {{kGrow, 530}}, {500, 375}, true},
      {"grow from the narrowest dialog", {160, 120}, {{kGrow, 500}}, {300, 225}, true},
  };
  for (const auto& c : cases) {
    VideoDialogGeometry g(c.natural, false, kScreen);
    bool accepted = false;
    for (const auto& [step, width] : c.steps)
      accepted = step == kPlus ? g.Enlarge() : step == kMinus ? g.Shrink() : g.GrowToWidth(width);
    EXPECT_EQ(g.Picture(), c.picture) << c.name;
    EXPECT_EQ(accepted, c.lastAccepted) << c.name;
  }
}

// The dialog is 30 wider than the picture but at least 360: 330 and 329 both give 360.
TEST(VideoDialogGeometry, DialogAroundThePicture) {
  const struct {
    PixelSize picture;
    bool description;
    PixelSize dialog;
  } cases[] = {
      {{200, 150}, true, {360, 327}},
      {{200, 150}, false, {360, 242}},  // 85 lower without a description
      {{400, 300}, true, {430, 477}},
      {{330, 100}, false, {360, 192}},
      {{329, 100}, false, {360, 192}},
  };
  for (const auto& c : cases) {
    const VideoDialogGeometry g(c.picture, c.description, kScreen);
    EXPECT_EQ(g.Dialog(), c.dialog) << c.picture.width << " " << c.description;
  }
  // Sizing the dialog by hand leaves the picture what the rest does not take.
  VideoDialogGeometry g({200, 150}, true, kScreen);
  g.Resized({600, 500});
  EXPECT_EQ(g.Picture(), (PixelSize{570, 323}));
  // Pictures whose dialog would be too narrow or too high are refused.
  EXPECT_FALSE(g.SetPictureSize({120, 100}));
  // With a description the dialog is 177 higher than the picture, so 541 makes 718, which is
  // refused, and 540 makes 717, which fits.
  EXPECT_FALSE(g.SetPictureSize({300, 768 - 50 - 177}));
  EXPECT_TRUE(g.SetPictureSize({300, 768 - 51 - 177}));
}

}  // namespace
}  // namespace zh
