// The logos: a light "#", the mate sign, on a dark red field.
#include "enginemodule/mate/logo.h"

#include <algorithm>
#include <vector>

namespace zh::mate {
namespace {

constexpr uint32_t kField = 0xFF601818u;
constexpr uint32_t kSign = 0xFFF4E8D8u;

// Whether a pixel lies on one of the sign's two bars across a side of `size`.
bool OnBar(int at, int size) {
  const int thick = size / 10 + 1;
  const int first = size * 3 / 8, second = size * 5 / 8;
  return (at >= first - thick / 2 && at <= first + thick / 2) || (at >= second - thick / 2 && at <= second + thick / 2);
}

std::vector<uint32_t> Draw(int width, int height) {
  const int header_words = static_cast<int>(sizeof(eng::ImageHeader) / 4);
  std::vector<uint32_t> words(static_cast<size_t>(header_words + width * height), kField);
  eng::ImageHeader header{static_cast<int32_t>(words.size() * 4), width, height, 0};
  std::copy_n(reinterpret_cast<const uint32_t*>(&header), header_words, words.begin());
  // The sign stands in a square in the middle of the field.
  const int side = height * 3 / 4, left = (width - side) / 2, top = (height - side) / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (OnBar(x, side) || OnBar(y, side)) words[static_cast<size_t>(header_words + (top + y) * width + left + x)] = kSign;
  return words;
}

}  // namespace

const eng::ImageHeader* Logo(int32_t which) {
  static const std::vector<uint32_t> small = Draw(100, 50);
  static const std::vector<uint32_t> large = Draw(176, 94);
  if (which == 1) return reinterpret_cast<const eng::ImageHeader*>(small.data());
  if (which == 2) return reinterpret_cast<const eng::ImageHeader*>(large.data());
  return nullptr;
}

}  // namespace zh::mate
