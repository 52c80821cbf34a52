// Draws the "any piece" pictures of the motif editor, a wildcard star in a ring in
// the piece colour, for White and Black on light and dark squares, full size (bundle
// bitmaps 1230 to 1233) and small (1130 to 1133): draw_any_pieces <folder>. The
// background stays transparent so that the board's own square shows through.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int kFullSize = 64;
constexpr int kSmallSize = 32;

QImage Draw(int size, bool black, bool darkSquare) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = black ? QColor(24, 24, 24) : QColor(250, 250, 250);
  // The outline stands out from the square it is drawn on.
  const QColor line = black ? (darkSquare ? QColor(230, 230, 230) : QColor(96, 96, 96))
                            : (darkSquare ? QColor(0, 0, 0) : QColor(64, 64, 64));
  const double c = size / 2.0, ring = size * 0.40, pen = std::max(1.0, size / 16.0);
  p.setPen(QPen(line, pen));
  p.setBrush(fill);
  p.drawEllipse(QPointF(c, c), ring, ring);
  // An eight-armed star in the outline colour: any piece at all.
  QPainterPath star;
  for (int i = 0; i < 16; ++i) {
    const double r = i % 2 ? size * 0.12 : size * 0.30;
    const double a = M_PI * i / 8.0;
    const QPointF pt(c + r * std::sin(a), c - r * std::cos(a));
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(line);
  p.drawPath(star);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // 1230 White on light, 1231 Black on light, 1232 White on dark, 1233 Black on dark;
  // the small ones 1130 to 1133 likewise.
  for (int i = 0; i < 4; ++i) {
    const bool black = i & 1, dark = i & 2;
    if (!Draw(kFullSize, black, dark).save(folder + QString("/%1.png").arg(1230 + i))) return 1;
    if (!Draw(kSmallSize, black, dark).save(folder + QString("/%1.png").arg(1130 + i))) return 1;
  }
  return 0;
}
