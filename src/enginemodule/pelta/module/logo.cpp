// The logos: a green field with a light ring and a border.
#include "enginemodule/pelta/module/logo.h"

#include <array>
#include <cstddef>

namespace zh::pelta {
namespace {

constexpr size_t kHeaderWords = sizeof(eng::ImageHeader) / 4;

// An image of `width` x `height` pixels after its header, in words.
template <int width, int height>
using Image = std::array<uint32_t, kHeaderWords + static_cast<size_t>(width * height)>;

template <int width, int height>
void Draw(Image<width, height>& image) {
  auto* header = reinterpret_cast<eng::ImageHeader*>(image.data());
  header->size = static_cast<int32_t>(image.size() * 4);
  header->width = width;
  header->height = height;
  uint32_t* pixels = image.data() + kHeaderWords;
  const int cx = width / 2, cy = height / 2;
  const int outer = height * 2 / 5, inner = outer - height / 8 - 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t shade = static_cast<uint32_t>(60 + 100 * x / width);
      uint32_t colour = 0xFF000000u | (shade / 3) << 16 | shade << 8 | (shade / 2);
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= outer * outer && d2 >= inner * inner) colour = 0xFFE8F0D8u;
      if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) colour = 0xFF305020u;
      pixels[y * width + x] = colour;
    }
  }
}

}  // namespace

// Drawn once into static arrays that own no memory: a host thread may still ask for
// a logo while the process exits, and the module may be unloaded with nothing of
// them to free.
const eng::ImageHeader* Logo(int32_t which) {
  static Image<100, 45> small;
  static Image<176, 94> large;
  static const bool drawn = (Draw<100, 45>(small), Draw<176, 94>(large), true);
  (void)drawn;
  if (which == 1) return reinterpret_cast<const eng::ImageHeader*>(small.data());
  if (which == 2) return reinterpret_cast<const eng::ImageHeader*>(large.data());
  return nullptr;
}

}  // namespace zh::pelta
