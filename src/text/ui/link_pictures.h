// The pictures of links shown as bitmaps: a sound or a video as its icon of the link
// bitmap cache, a picture link as its file, a position link as its diagram. Files and
// diagrams are made once each.
#pragma once

#include <QImage>
#include <map>
#include <string>

#include "text/links/hyper_link.h"
#include "text/video/first_frame.h"

namespace zh {

class LinkBitmapCache;

class LinkPictureSource {
 public:
  // A video shows its first frame in a frame this large on displays of more colours
  // than kFewColours, else its icon.
  static constexpr int kVideoWidth = 162;
  static constexpr int kVideoHeight = 122;
  static constexpr int kFewColours = 256;

  // The cache is not owned; without one links show no icons.
  LinkPictureSource(LinkBitmapCache* cache, int colourCount) : cache_(cache), colourCount_(colourCount) {}
  // A null image when the link has no picture.
  QImage Picture(const AHyperLink& link);
  QImage VideoPicture(const std::string& path);
  // Decodes a picture file through Qt's image readers and keeps it for its links;
  // false when no reader can decode it.
  bool ReadPicture(const std::string& path) { return !File(path).isNull(); }

 private:
  QImage Icon(int icon);
  QImage File(const std::string& path);

  LinkBitmapCache* cache_;
  int colourCount_;
  FirstFrameReader frames_;
  std::map<std::string, QImage> made_;
};

// The running program's cache of link icons; null outside a run.
LinkBitmapCache* ProgramLinkIcons();
// The running program's display colours.
int ProgramColourCount();

}  // namespace zh
