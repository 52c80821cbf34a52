/*
 * Turns icon numbers into pictures loaded from the program's bundle on first request, and copies
 * nine of them into a fixed set for the notation.
 */
#include "text/ui/link_bitmap_cache.h"

#include <algorithm>

#include "widgets/resource_bundle.h"

namespace zh {

// The reference may point into a vector that a later load reallocates, so copy the image before
// asking for another icon.
const QImage& LinkBitmapCache::IconBitmap(int n) {
  if (n == lastNumber_ && lastIndex_ >= 0) return bitmaps_[static_cast<size_t>(lastIndex_)];
  auto found = std::find(numbers_.begin(), numbers_.end(), n);
  if (found == numbers_.end()) {
    const QImage loaded = ResourceBitmap(n + kBundleOffset).toImage();
    // A failed load is not stored, so the next request tries the bundle again.
    if (loaded.isNull()) {
      lastNumber_ = lastIndex_ = -1;
      return empty_;
    }
    numbers_.push_back(n);
    bitmaps_.push_back(loaded);
    found = numbers_.end() - 1;
  }
  lastNumber_ = n;
  lastIndex_ = static_cast<int>(found - numbers_.begin());
  return bitmaps_[static_cast<size_t>(lastIndex_)];
}

NotationIconSet::NotationIconSet(LinkBitmapCache& cache) : TextFormats(2) {
  for (size_t k = 0; k < icons_.size(); ++k) icons_[k] = cache.IconBitmap(kIconNumbers[k]);
}

const QImage& NotationIconSet::Icon(int k) const {
  return k >= 0 && k < kIcons ? icons_[static_cast<size_t>(k)] : empty_;
}

}  // namespace zh
