/*
 * Paints scene objects and redraw jobs with raster operations on whole pixels. RenderObjectImages
 * must have run for a piece before DrawPieceImages or ExecuteJob can show it, since both only copy
 * the cached pair and pass over a piece without one. ExecuteJob repaints its area from the
 * background up: board polygons, shadows, pieces, then inverted squares, so a later layer covers
 * or alters the earlier ones.
 */
#include "board/ui/d3/scene_painter.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>

#include "shell/gui_tables.h"
#include "board/d3/shading.h"

namespace zh::d3 {
namespace {

constexpr int32_t kOutlineName = 0;
constexpr int32_t kWhiteName = 15;
// The shadow and the inverting mark: 8191 in each 16-bit component.
constexpr QRgb kShadowMask = 0xff1f1f1f;

// Takes at most `limit` points and subtracts `offset`, which turns screen coordinates into image
// coordinates: with the offset (120, 80) the point (130, 90) becomes (10, 10).
QPolygon ToQPolygon(const ScreenPolygon& points, size_t limit, QPoint offset = {}) {
  QPolygon polygon;
  const size_t n = std::min(points.size(), limit);
  polygon.reserve(static_cast<int>(n));
  for (size_t i = 0; i < n; ++i) polygon.append(QPoint(points[i].x, points[i].y) - offset);
  return polygon;
}

// A pen of width 0 is cosmetic in Qt: one pixel wide under any scaling.
QPen OutlinePen() { return QPen(DisplayColor(ColorRecord{kOutlineName, 0, 0, 0}), 0); }

// Front polygons are painted in their stored order, so a later one covers an earlier one where
// they overlap.
void DrawFilled(QPainter& painter, const SceneObject& object, bool outline, QPoint offset) {
  painter.setPen(outline ? OutlinePen() : QPen(Qt::NoPen));
  const auto& polygons = object.Polygons();
  for (size_t i = 0; i < polygons.size(); ++i) {
    const ScenePolygon& p = polygons[i];
    if (p.backFacing) continue;
    painter.setBrush(ShadedDisplayColor(p.color, p.brightness));
    painter.drawPolygon(ToQPolygon(object.PolygonOnScreen(i), 5, offset));
  }
}

}  // namespace

QColor DisplayColor(const ColorRecord& color) {
  const ColorRecord c = ResolveColor(color);
  return QColor(c.red >> 8, c.green >> 8, c.blue >> 8);
}

// A named colour is resolved before shading, so the brightness acts on its real components.
QColor ShadedDisplayColor(const ColorRecord& color, double brightness) {
  const ColorRecord shaded = ShadeColor(ResolveColor(color), brightness);
  return QColor(shaded.red >> 8, shaded.green >> 8, shaded.blue >> 8);
}

// QRect's two-point constructor counts the right and bottom edges as inside: left 10 and right 19
// give a width of 10. An empty rectangle becomes a null QRect, which adds nothing to a region.
QRect ToQRect(const Rectangle& r) {
  return r.IsEmpty() ? QRect() : QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

void RenderObjectImages(SceneObject& object, bool grating) {
  const QRect bounds = ToQRect(object.ScreenBounds());
  if (bounds.isEmpty()) {
    // Drops any earlier pair, so a piece without screen bounds is not drawn from old images.
    object.SetImages(nullptr);
    return;
  }
  auto images = std::make_unique<PieceImages>();
  images->onBlack = QImage(bounds.size(), QImage::Format_RGB32);
  images->onBlack.fill(DisplayColor(ColorRecord{kOutlineName, 0, 0, 0}));
  {
    // The inner block ends the painter before the image is handed on.
    QPainter painter(&images->onBlack);
    DrawFilled(painter, object, false, bounds.topLeft());
  }
  images->onWhite = QImage(bounds.size(), QImage::Format_RGB32);
  images->onWhite.fill(DisplayColor(ColorRecord{kWhiteName, 0, 0, 0}));
  {
    QPainter painter(&images->onWhite);
    // Outlines go into this image alone. A black outline pixel forces the result to black in the
    // AND step, whatever the OR step left there.
    DrawFilled(painter, object, grating, bounds.topLeft());
  }
  object.SetImages(std::move(images));
}

void DrawPieceImages(QImage& device, const SceneObject& piece, QPoint at) {
  const auto* images = dynamic_cast<const PieceImages*>(piece.Images());
  if (!images) return;
  QPainter painter(&device);
  // Outside the piece, OR with black and AND with white leave the device unchanged. Inside, (d |
  // c) & c gives the piece's colour c: for d = 0x55 and c = 0x30, OR makes 0x75 and AND makes
  // 0x30. Swapping the two steps would break this.
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawImage(at, images->onBlack);
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(at, images->onWhite);
}

void DrawShadow(QImage& device, const SceneObject& piece) {
  ScreenPolygon outline;
  for (const SceneVertex& v : piece.Outline()) outline.push_back({v.screenX, v.screenY});
  QPainter painter(&device);
  // AND with 0x1f keeps the low five bits of a component, so 200 becomes 8. A second pass changes
  // nothing, so overlapping shadows do not darken twice.
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kShadowMask));
  painter.drawPolygon(ToQPolygon(outline, RedrawJob::kMaxShadowPoints));
}

void ExecuteJob(const RedrawJob& job, const D3Scene& scene, QImage& device) {
  if (device.isNull() || job.Areas().empty()) return;
  const D3Settings& s = scene.Settings();
  QRegion area;
  for (const Rectangle& r : job.Areas()) area += ToQRect(r);
  // Parts of the job outside the image are cut off here, and the rest becomes the clip for
  // everything drawn below.
  area &= device.rect();
  if (area.isEmpty()) return;

  QPainter painter(&device);
  painter.setClipRegion(area);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : area) painter.fillRect(r, DisplayColor(s.colBackground));
  for (const JobPolygon& p : job.Polygons()) {
    painter.setPen(p.outline ? OutlinePen() : QPen(Qt::NoPen));
    painter.setBrush(ShadedDisplayColor(p.color, p.brightness));
    painter.drawPolygon(ToQPolygon(p.points, RedrawJob::kMaxPolygonPoints));
  }
  if (!job.boardOnly) {
    // Shadows come before the pieces, which would otherwise be darkened by them.
    if (job.drawShadows) {
      painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(kShadowMask));
      for (const JobShadow& shadow : job.Shadows())
        if (!job.IsExcluded(shadow.key)) painter.drawPolygon(ToQPolygon(shadow.points, RedrawJob::kMaxShadowPoints));
    }
    for (const SceneObject* piece : job.Objects()) {
      const auto* images = dynamic_cast<const PieceImages*>(piece->Images());
      if (!piece->Visible() || !images) continue;
      // The position comes from the bounds as they are now, but the images have the size the
      // bounds had when rendered. After the bounds change, RenderObjectImages has to run again.
      const QPoint at(piece->ScreenBounds().left, piece->ScreenBounds().top);
      painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      painter.drawImage(at, images->onBlack);
      painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      painter.drawImage(at, images->onWhite);
    }
  }
  // Exclusive or undoes itself when repeated. The marks come out right because the area was just
  // repainted from the background and the clip keeps them off older pixels. Bit n of markedSquares
  // stands for board object n, and the mark also inverts pieces lying over it.
  if (s.sqMarkSimple && scene.markedSquares) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kShadowMask));
    const ObjectList& board = scene.BoardObjects();
    for (size_t sq = 0; sq < 64 && sq < board.Count(); ++sq)
      if ((scene.markedSquares >> sq) & 1 && board[sq].Visible())
        painter.drawPolygon(ToQPolygon(board[sq].PolygonOnScreen(0), 5));
  }
}

}  // namespace zh::d3
