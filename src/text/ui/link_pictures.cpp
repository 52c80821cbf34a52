/*
 * Picks the picture that stands for a link: a position becomes a drawn board, a picture file is
 * decoded, a video gives its first frame, and other links fall back to their icon. Diagrams, files
 * and video frames share one map of finished images, told apart by their key strings, while icons
 * stay in the separate icon cache. The last two functions fetch the colour count and the icon
 * cache from the running shell, which a source needs when it is built.
 */
#include "text/ui/link_pictures.h"

#include <QImageReader>
#include <QPainter>

#include "shell/ui/app_shell.h"
#include "board/board_marks.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "core/rules/board.h"
#include "database/storage/start_position_record.h"
#include "text/links/game_links.h"
#include "text/links/media_links.h"
#include "text/ui/link_bitmap_cache.h"

namespace zh {

namespace {

// TqgDatabase's media kinds of pictures and videos.
constexpr int kPictureMedia = 17;
constexpr int kVideoMedia = 18;
// Colours of a display whose count the program does not know.
constexpr int kTrueColour = 1 << 24;

std::string DiagramKey(const CPositionLink& link) {
  std::string key(reinterpret_cast<const char*>(link.board), CPositionLink::kPackedBoardSize);
  // The bars keep neighbouring numbers apart: piece set 1 with style 12 gives "1|12|", while 11
  // with 2 gives "11|2|".
  key += std::to_string(link.pieceSet) + '|' + std::to_string(link.style) + '|' + std::to_string(link.flag) + '|';
  key.append(reinterpret_cast<const char*>(link.marks.bytes.data()), link.marks.length);
  return key;
}

QImage Diagram(const CPositionLink& link) {
  PieceSets* sets = ThePieceSets();
  const SharedPieceSet set = sets ? sets->GetSet(link.pieceSet) : nullptr;
  if (!set) return {};
  Board board;
  UnpackPosition(link.board, board);
  BoardMarks marks;
  marks.Unpack(std::span(link.marks.bytes).first(link.marks.length));
  return DrawBoardDiagram(board, *set, marks, true, 0, true, false);
}

}  // namespace

QImage LinkPictureSource::Icon(int icon) {
  return cache_ && icon != kNoIcon ? cache_->IconBitmap(icon) : QImage();
}

QImage LinkPictureSource::File(const std::string& path) {
  auto found = made_.find(path);
  if (found != made_.end()) return found->second;
  QImageReader reader(QString::fromStdString(path));
  // An unreadable file leaves a null image in the map, so it is not decoded again.
  return made_[path] = reader.read();
}

QImage LinkPictureSource::Picture(const AHyperLink& link) {
  if (link.Type() == kPositionLinkType) {
    const auto& position = static_cast<const CPositionLink&>(link);
    const std::string key = DiagramKey(position);
    auto found = made_.find(key);
    return found != made_.end() ? found->second : made_[key] = Diagram(position);
  }
  if (const auto* file = dynamic_cast<const CFileBasedLink*>(&link)) {
    if (file->MediaKind() == kPictureMedia) return File(file->Path());
    if (file->MediaKind() == kVideoMedia) return VideoPicture(file->Path());
  }
  return Icon(link.GetIcon());
}

QImage LinkPictureSource::VideoPicture(const std::string& path) {
  if (colourCount_ <= kFewColours) return Icon(kVideoIcon);
  const std::string key = "video|" + path;
  if (auto found = made_.find(key); found != made_.end()) return found->second;
  const VideoFrame frame = frames_.FirstFrame(path);
  // The icon is not stored under the video's key, so a later request asks the frame reader again.
  if (frame.Empty()) return Icon(kVideoIcon);
  // This image only wraps the frame's bytes, so the frame must live until the drawing is done. The
  // row length is passed because Qt otherwise expects rows padded to four bytes: 161 pixels take
  // 483 bytes, not 484.
  const QImage decoded(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888);
  QImage picture(kVideoWidth, kVideoHeight, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  // The frame is stretched to 160 by 120, which leaves a black border one pixel wide.
  painter.drawImage(QRect(1, 1, kVideoWidth - 2, kVideoHeight - 2), decoded);
  painter.end();
  return made_[key] = picture;
}

int ProgramColourCount() {
  AppShell* app = AppShell::Instance();
  return app ? app->ColourCount() : kTrueColour;
}

LinkBitmapCache* ProgramLinkIcons() {
  AppShell* app = AppShell::Instance();
  return app ? dynamic_cast<LinkBitmapCache*>(app->Formats(1)) : nullptr;
}

}  // namespace zh
