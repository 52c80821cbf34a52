// Draws the icons of links and of annotated moves, each a symbol of the DejaVu Sans font
// on a tinted tile, into PNG files named by their bundle numbers:
// draw_link_icons <font.ttf> <folder>. Fails when two icons come out alike.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdio>

namespace {

struct Icon {
  int number;      // the bundle bitmap number
  char16_t symbol;
  QRgb tile;
};

constexpr int kSize = 16;
constexpr std::array<Icon, 12> kIcons{{
    {2020, u'\u00B6', 0xFFE8E8FF},  // text
    {2021, u'\u25A3', 0xFFE8FFE8},  // picture
    {2022, u'\u266A', 0xFFFFF0C8},  // sound
    {2023, u'\u270E', 0xFFFFE0E0},  // comment
    {2024, u'\u25B6', 0xFFD8E8F8},  // video
    {2025, u'\u265E', 0xFFF0E0FF},  // position
    {2026, u'\u2691', 0xFFE0FFFF},  // training question
    {2027, u'\u2630', 0xFFFFE8D0},  // variation list
    {2028, u'\u2605', 0xFFF8F8D0},  // medal
    {2031, u'\u26B7', 0xFFE0E0E0},  // key
    {2032, u'\u26BF', 0xFFD0D0F0},  // key entry
    {2034, u'\u2663', 0xFFD0F0D0},  // tree window
}};

QImage Draw(const Icon& icon, const QString& family) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(icon.tile);
  QPainter painter(&image);
  painter.setPen(QColor(96, 96, 96));
  painter.drawRect(0, 0, kSize - 1, kSize - 1);
  QFont font(family);
  font.setPixelSize(kSize - 3);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, QString(QChar(icon.symbol)));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QGuiApplication app(argc, argv);
  const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return 1;
  std::array<QImage, kIcons.size()> images;
  for (size_t i = 0; i < kIcons.size(); ++i) {
    images[i] = Draw(kIcons[i], families.first());
    for (size_t j = 0; j < i; ++j)
      if (images[i] == images[j]) {
        std::fprintf(stderr, "icons %d and %d are alike\n", kIcons[i].number, kIcons[j].number);
        return 1;
      }
    const QString path = QString::fromLocal8Bit(argv[2]) + "/" + QString::number(kIcons[i].number) + ".png";
    if (!images[i].save(path, "PNG")) return 1;
  }
  return 0;
}
