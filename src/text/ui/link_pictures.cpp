#include "text/ui/link_pictures.h"

#include <QImageReader>

#include "app/ui/zelko_app.h"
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

// TqgDatabase's media kind of pictures.
constexpr int kPictureMedia = 17;

std::string DiagramKey(const CPositionLink& link) {
  std::string key(reinterpret_cast<const char*>(link.board), CPositionLink::kPackedBoardSize);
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
  return made_[path] = reader.read();
}

QImage LinkPictureSource::Picture(const AHyperLink& link) {
  if (link.Type() == kPositionLinkType) {
    const auto& position = static_cast<const CPositionLink&>(link);
    const std::string key = DiagramKey(position);
    auto found = made_.find(key);
    return found != made_.end() ? found->second : made_[key] = Diagram(position);
  }
  if (const auto* file = dynamic_cast<const CFileBasedLink*>(&link); file && file->MediaKind() == kPictureMedia)
    return File(file->Path());
  return Icon(link.GetIcon());
}

LinkBitmapCache* ProgramLinkIcons() {
  ZelkoApp* app = ZelkoApp::Instance();
  return app ? dynamic_cast<LinkBitmapCache*>(app->Formats(1)) : nullptr;
}

}  // namespace zh
