// The pictures of links shown as bitmaps: a sound or a video as its icon of the link
// bitmap cache, a picture link as its file, a position link as its diagram. Files and
// diagrams are made once each.
#pragma once

#include <QImage>
#include <map>
#include <string>

#include "text/links/hyper_link.h"

namespace zh {

class LinkBitmapCache;

class LinkPictureSource {
 public:
  // The cache is not owned; without one links show no icons.
  explicit LinkPictureSource(LinkBitmapCache* cache) : cache_(cache) {}
  // A null image when the link has no picture.
  QImage Picture(const AHyperLink& link);

 private:
  QImage Icon(int icon);
  QImage File(const std::string& path);

  LinkBitmapCache* cache_;
  std::map<std::string, QImage> made_;
};

// The running program's cache of link icons; null outside a run.
LinkBitmapCache* ProgramLinkIcons();

}  // namespace zh
