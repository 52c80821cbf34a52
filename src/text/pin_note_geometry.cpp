#include "text/pin_note_geometry.h"

namespace zh {

namespace {

// The search stops after the pass whose step was below this.
constexpr int32_t kFinestStep = 6;
// Room kept when the area comes out lower than the text.
constexpr int32_t kHeightReserve = 4;
// The window's border around the text.
constexpr int32_t kBorderWidth = 12;
constexpr int32_t kBorderHeight = 8;
// Moves away from the right and bottom edges.
constexpr int32_t kRightRoom = 4 + 8;
constexpr int32_t kRightShift = 76;
constexpr int32_t kBottomRoom = 8;
constexpr int32_t kBottomShift = 104;

}  // namespace

int32_t NoteHeight(const std::function<int32_t(int32_t width, int32_t height)>& layOut) {
  int32_t laidOut = layOut(kNoteStartWidth, kNoteStartHeight);
  int32_t c = kNoteStartHeight;
  int32_t step = kNoteStartHeight / 2;
  for (;;) {
    c += laidOut < c ? -step : step;
    const int32_t done = step;
    step /= 2;
    laidOut = layOut(2 * c, c);
    if (done < kFinestStep) break;
  }
  return c < laidOut ? laidOut + kHeightReserve : c;
}

NoteGeometry PlaceNote(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenWidth,
                       int32_t screenHeight) {
  if (screenWidth < x + width + kRightRoom) x = screenWidth - (width + kRightShift);
  if (screenHeight < y + height + kBottomRoom) y = screenHeight - height - kBottomShift;
  return {x < 0 ? 0 : x, y < 0 ? 0 : y, width + kBorderWidth, height + kBorderHeight};
}

}  // namespace zh
