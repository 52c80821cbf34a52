// Where a pinned note opens and how tall it is: the note is laid out at narrowing
// widths until its height and twice that width balance, and the window is kept on the
// screen beside the pointer.
#pragma once

#include <cstdint>
#include <functional>

namespace zh {

struct NoteGeometry {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const NoteGeometry&) const = default;
};

// The first layout is this large.
inline constexpr int32_t kNoteStartWidth = 2048;
inline constexpr int32_t kNoteStartHeight = 1024;

// `layOut(width, height)` lays the note out in that area and answers its height. The
// answer is the height of the note's area, its width being twice that.
int32_t NoteHeight(const std::function<int32_t(int32_t width, int32_t height)>& layOut);

// The window of a note `width` × `height` at the pointer (x, y), in screen pixels.
NoteGeometry PlaceNote(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenWidth,
                       int32_t screenHeight);

}  // namespace zh
