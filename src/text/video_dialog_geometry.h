// The sizes of the video playback dialog: the picture at its natural size or enlarged,
// the dialog around it with the description, the buttons and the frame, and the limits
// the screen sets.
#pragma once

#include <cstdint>

namespace zh {

struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

class VideoDialogGeometry {
 public:
  // Below the picture: the buttons, and the description when there is one.
  static constexpr int32_t kBelowWithDescription = 177;
  static constexpr int32_t kBelowWithout = 92;
  // The frame and margins beside the picture, and the narrowest dialog.
  static constexpr int32_t kSideRoom = 30;
  static constexpr int32_t kNarrowestDialog = 360;
  // Enlarging multiplies by kGrowNumerator / kGrowDenominator.
  static constexpr int32_t kGrowNumerator = 133;
  static constexpr int32_t kGrowDenominator = 100;
  // A picture size is refused when the dialog would be this narrow or less, or would
  // reach the screen's height less kScreenHeightReserve.
  static constexpr int32_t kNarrowestPictureDialog = 150;
  static constexpr int32_t kScreenHeightReserve = 50;

  VideoDialogGeometry(PixelSize natural, bool description, PixelSize screen);

  PixelSize Picture() const { return picture_; }
  PixelSize Natural() const { return natural_; }
  // The dialog's size for the picture.
  PixelSize Dialog() const;
  int32_t Below() const { return description_ ? kBelowWithDescription : kBelowWithout; }

  // "+": a third larger while the width stays below the screen's; false when refused.
  bool Enlarge();
  // "-": the natural size again.
  bool Shrink() { return SetPictureSize(natural_); }
  // Widens the picture, keeping its shape, until the dialog is `width` wide; nothing
  // for a dialog that is that wide already.
  bool GrowToWidth(int32_t width);
  bool SetPictureSize(PixelSize picture);
  // The user sized the dialog: the picture takes what the rest leaves.
  void Resized(PixelSize dialog);

 private:
  PixelSize natural_;
  PixelSize picture_;
  bool description_;
  PixelSize screen_;
};

}  // namespace zh
