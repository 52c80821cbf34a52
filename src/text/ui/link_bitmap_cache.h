// The pictures of links and of annotated moves: the link bitmap cache loads icon n as
// bundle bitmap n + 2000 once; the notation icon set holds the nine icons the notation
// draws beside annotated moves.
#pragma once

#include <QImage>
#include <array>
#include <vector>

#include "app/neighbour_services.h"

namespace zh {

class LinkBitmapCache final : public TextFormats {
 public:
  static constexpr int kBundleOffset = 2000;
  // Icons of the links.
  static constexpr int kSoundIcon = 22;
  static constexpr int kVideoIcon = 24;
  static constexpr int kKeyIcon = 31;
  static constexpr int kKeyEntryIcon = 32;
  static constexpr int kTreeIcon = 34;

  LinkBitmapCache() : TextFormats(1) {}
  // The icon's picture; the empty image when the bundle has none.
  const QImage& IconBitmap(int n);
  // Pictures loaded so far.
  size_t Size() const { return numbers_.size(); }

 private:
  std::vector<int> numbers_;
  std::vector<QImage> bitmaps_;
  int lastNumber_ = -1;
  int lastIndex_ = -1;
  QImage empty_;
};

class NotationIconSet final : public TextFormats {
 public:
  static constexpr int kIcons = 9;
  // The cache's icons, in the order the notation numbers them.
  static constexpr std::array<int, kIcons> kIconNumbers = {20, 21, 22, 24, 23, 25, 26, 27, 28};

  explicit NotationIconSet(LinkBitmapCache& cache);
  // Icon k of the notation (0 to 8); the empty image for any other k.
  const QImage& Icon(int k) const;

 private:
  std::array<QImage, kIcons> icons_;
  QImage empty_;
};

}  // namespace zh
