/*
 * Works out the video dialog's sizes in whole pixels. The natural size stays fixed while the
 * picture size changes, and Dialog derives the window from the latter. Enlarge, Shrink and
 * GrowToWidth go through SetPictureSize, which keeps the old size when the new one breaks a limit;
 * Resized takes the user's size without those limits.
 */
#include "text/video_dialog_geometry.h"

#include <algorithm>

namespace zh {

VideoDialogGeometry::VideoDialogGeometry(PixelSize natural, bool description, PixelSize screen)
    : natural_(natural), picture_(natural), description_(description), screen_(screen) {}

PixelSize VideoDialogGeometry::Dialog() const {
  const int32_t width = picture_.width + kSideRoom;
  // A picture of 320 × 240 without description gives max(350, 360) = 360 by 240 + 92 = 332.
  return {std::max(width, kNarrowestDialog), picture_.height + Below()};
}

bool VideoDialogGeometry::Enlarge() {
  // Integer division rounds down: 320 × 240 becomes 425 × 319.
  const PixelSize larger{picture_.width * kGrowNumerator / kGrowDenominator,
                         picture_.height * kGrowNumerator / kGrowDenominator};
  if (larger.width >= screen_.width) return false;
  return SetPictureSize(larger);
}

bool VideoDialogGeometry::GrowToWidth(int32_t width) {
  const int32_t dialog = Dialog().width;
  if (dialog >= width || picture_.width <= 0) return false;
  // For 640 × 480 the dialog is 670 wide; asked for 800, the picture becomes 770 × 577.
  const int32_t newWidth = picture_.width + (width - dialog);
  // The height as (a × b) / c keeps the shape exact in integers.
  return SetPictureSize({newWidth, static_cast<int32_t>(int64_t{newWidth} * picture_.height / picture_.width)});
}

bool VideoDialogGeometry::SetPictureSize(PixelSize picture) {
  const int32_t width = picture.width + kSideRoom;
  const int32_t height = picture.height + Below();
  if (width >= screen_.width || width <= kNarrowestPictureDialog || height >= screen_.height - kScreenHeightReserve)
    return false;
  picture_ = picture;
  return true;
}

void VideoDialogGeometry::Resized(PixelSize dialog) {
  picture_ = {std::max(0, dialog.width - kSideRoom), std::max(0, dialog.height - Below())};
}

}  // namespace zh
