// Draws the program's picture folders from the picture table:
// draw_pictures <pictures.tsv> <output folder> <icon folder>. Each row names a folder,
// a file, its size and its bits per pixel (4, 8 or 24); the file is written as an
// uncompressed BMP. Each picture shows its subject on its own base colour: icons of the
// Tango theme (the icon folder is its "scalable" folder), chess figures of DejaVu Sans
// and a few drawn shapes. A tool button's three looks share one symbol: the T look lit,
// the C look pressed. Arrows point the way their names say and the two lens buttons
// show a narrow and a wide angle.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QSvgRenderer>
#include <QTextStream>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// The classic sixteen colours of 4-bit pictures.
const QRgb kSixteen[16] = {qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
                           qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(128, 128, 128),
                           qRgb(192, 192, 192), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
                           qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255)};
// Must be a multiple of 4, because EncodeBmp shares the table among four tints: 25 shades each.
constexpr int kEightBitColours = 100;
// The one 8-bit picture, whose colour table the work windows sample.
constexpr std::string_view kEightBitSubject = "TLBOARD";

// Derives a steady colour from a name with the 32-bit FNV-1a hash, so a picture looks the same in
// each run and needs no colour table. Upper-casing makes the case of the name irrelevant. Separate
// parts of the hash give a hue of 0 to 359, a saturation of 120 to 219 and a value of 150 to 239,
// which keeps the colour neither too pale nor too dark for the symbols.
QColor BaseColour(const QString& name) {
  uint32_t h = 2166136261u;
  for (QChar c : name.toUpper()) h = (h ^ c.unicode()) * 16777619u;
  return QColor::fromHsv(static_cast<int>(h % 360), 120 + static_cast<int>((h >> 9) % 100),
                         150 + static_cast<int>((h >> 17) % 90));
}

// What a layer of a picture shows.
enum class Shape { kIcon, kFigure, kBoard, kCup, kClock, kStar };

// One layer: its shape (an icon's path below the icon folder, or a figure's text),
// centred at (x, y) of the picture's symbol square, `size` its share of the square.
struct Layer {
  Shape shape;
  // Empty for the shapes that are drawn by code.
  const char* what;
  // Fractions of the symbol square: .5, .5, .9 is a centred symbol that covers nine tenths of it.
  double x, y, size;
};

// The layers are drawn in array order, so a later one covers an earlier one.
struct Subject {
  const char* stem;
  Layer layers[3];
};

// DrawLayer decodes these strings as UTF-8, so the narrow literals must be encoded that way.
constexpr const char* kKing = "\u265A";
constexpr const char* kKnight = "\u265E";
constexpr const char* kPawn = "\u265F";
constexpr const char* kMinus = "\u2212";
// Fills the unused places of a subject. Its size of 0 is what makes DrawSubject pass over it.
constexpr Layer kNone{Shape::kFigure, "", 0, 0, 0};

// clang-format off
constexpr Subject kSubjects[] = {
  {"TLEXIT", {{Shape::kIcon, "actions/system-log-out", .5, .5, .9}, kNone, kNone}},
  {"TLNEW", {{Shape::kIcon, "actions/document-new", .5, .5, .9}, kNone, kNone}},
  {"TLNOW", {{Shape::kIcon, "actions/media-skip-forward", .5, .5, .9}, kNone, kNone}},
  {"TLHINT", {{Shape::kIcon, "status/dialog-information", .5, .5, .9}, kNone, kNone}},
  {"TLRATED", {{Shape::kStar, "", .5, .5, .9}, kNone, kNone}},
  {"TLHAND", {{Shape::kFigure, kKing, .42, .55, .85}, {Shape::kFigure, kMinus, .8, .25, .5}, kNone}},
  {"HANDICP", {{Shape::kFigure, kKing, .42, .55, .85}, {Shape::kFigure, kMinus, .8, .25, .5}, kNone}},
  {"TLPLAY", {{Shape::kIcon, "actions/media-playback-start", .5, .5, .9}, kNone, kNone}},
  {"TLWATCH", {{Shape::kBoard, "", .42, .58, .7}, {Shape::kIcon, "actions/system-search", .62, .4, .7}, kNone}},
  {"TLBOARD", {{Shape::kBoard, "", .5, .5, .85}, kNone, kNone}},
  {"TLMOVES", {{Shape::kIcon, "mimetypes/x-office-document", .5, .5, .9}, kNone, kNone}},
  {"TLGAME", {{Shape::kFigure, kKing, .5, .5, .9}, kNone, kNone}},
  {"TLLEVEL", {{Shape::kIcon, "devices/computer", .5, .5, .9}, kNone, kNone}},
  {"TLBOOK", {{Shape::kIcon, "mimetypes/x-office-address-book", .5, .5, .9}, kNone, kNone}},
  {"BOOK", {{Shape::kIcon, "mimetypes/x-office-address-book", .5, .5, .9}, kNone, kNone}},
  {"TLCOACH", {{Shape::kIcon, "emotes/face-smile", .5, .5, .9}, kNone, kNone}},
  {"TLSETUP", {{Shape::kIcon, "categories/preferences-system", .5, .5, .9}, kNone, kNone}},
  {"TLHELP", {{Shape::kIcon, "apps/help-browser", .5, .5, .9}, kNone, kNone}},
  {"TLDATAB", {{Shape::kIcon, "devices/drive-harddisk", .5, .5, .9}, kNone, kNone}},
  {"TLSTOP", {{Shape::kIcon, "actions/process-stop", .5, .5, .9}, kNone, kNone}},
  {"TLMINIM", {{Shape::kIcon, "actions/go-down", .5, .5, .9}, kNone, kNone}},
  {"TLSCALE", {{Shape::kFigure, "\u2696", .5, .5, .9}, kNone, kNone}},
  {"TLTABLE", {{Shape::kIcon, "mimetypes/x-office-spreadsheet", .5, .5, .9}, kNone, kNone}},
  {"LOGON", {{Shape::kIcon, "apps/system-users", .42, .45, .8}, {Shape::kFigure, kKing, .75, .72, .45}, kNone}},
  {"LOGON2", {{Shape::kBoard, "", .42, .58, .75}, {Shape::kIcon, "categories/preferences-system", .7, .3, .5}, kNone}},
  {"SETUP", {{Shape::kBoard, "", .42, .58, .75}, {Shape::kIcon, "categories/preferences-system", .7, .3, .5}, kNone}},
  {"ENGINE", {{Shape::kIcon, "devices/computer", .45, .45, .8}, {Shape::kFigure, kKnight, .75, .72, .45}, kNone}},
  {"ENGENG", {{Shape::kBoard, "", .5, .72, .5}, {Shape::kIcon, "devices/computer", .27, .3, .5},
              {Shape::kIcon, "devices/computer", .73, .3, .5}}},
  {"MATESRC", {{Shape::kFigure, kKing, .45, .45, .8}, {Shape::kIcon, "actions/system-search", .65, .65, .6}, kNone}},
  {"TIMECTL", {{Shape::kClock, "", .5, .5, .95}, kNone, kNone}},
  {"SERIOUS", {{Shape::kClock, "", .5, .55, .85}, {Shape::kStar, "", .8, .2, .4}, kNone}},
  {"COACH", {{Shape::kIcon, "emotes/face-smile", .45, .42, .8}, {Shape::kFigure, kPawn, .75, .75, .45}, kNone}},
  {"AWARD", {{Shape::kCup, "", .5, .5, .9}, kNone, kNone}},
  {"LOGOS", {{Shape::kFigure, kKnight, .5, .5, .95}, kNone, kNone}},
  {"LOGOB", {{Shape::kFigure, kKnight, .5, .5, .95}, kNone, kNone}},
  {"XTRLOGO", {{Shape::kFigure, kKnight, .5, .5, .95}, kNone, kNone}},
  {"CREDITS", {{Shape::kFigure, kKnight, .5, .5, .95}, kNone, kNone}},
};
// clang-format on

QString IconFolder;

// The subject of a file: tool looks and numbered variants share their picture's.
QString SubjectOf(const QString& folder, const QString& file) {
  // In the ToolBMP folder the last letter of the name is the look and is cut off, so TLNEWF.BMP,
  // TLNEWT.BMP and TLNEWC.BMP all become TLNEW. The extension is compared as written, in capitals.
  QString stem = file.section('.', 0, 0).toUpper();
  if (folder == QLatin1String("ToolBMP") && stem.size() > 2 && file.section('.', 1) == QLatin1String("BMP") &&
      QStringLiteral("FTC").contains(stem.back()))
    stem.chop(1);
  // Any name that begins with TIMECTL shares the one clock picture.
  if (stem.startsWith(QLatin1String("TIMECTL"))) return QStringLiteral("TIMECTL");
  if (stem == QLatin1String("AWARD2")) return QStringLiteral("AWARD");
  if (stem == QLatin1String("CREDITS2")) return QStringLiteral("CREDITS");
  return stem;
}

// The look of a tool button: 'F' plain, 'T' lit, 'C' pressed; other pictures plain.
char LookOf(const QString& folder, const QString& file, const QString& subject) {
  // A name one letter longer than its subject is one whose look letter SubjectOf has cut: TLNEWC
  // has 6 letters against the 5 of TLNEW, so the look is C.
  const QString stem = file.section('.', 0, 0).toUpper();
  return folder == QLatin1String("ToolBMP") && stem.size() == subject.size() + 1 ? stem.back().toLatin1() : 'F';
}

QColor Background(const QString& subject, char look) {
  const QColor base = BaseColour(subject);
  // The value of the colour is multiplied by 1.12 for the lit look and divided by it for the
  // pressed one; the hue stays, so the three looks are seen as one button.
  return look == 'T' ? base.lighter(112) : look == 'C' ? base.darker(112) : base;
}

// Four by four squares with a light one at the top left, since x + y is even there. The cells have
// no pen, and the frame is drawn last so that they cannot cover it.
void DrawBoard(QPainter& p, const QRectF& r, const QColor& ink) {
  const double cell = r.width() / 4;
  p.setPen(Qt::NoPen);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      p.setBrush((x + y) % 2 == 0 ? QColor(240, 217, 181) : QColor(150, 100, 60));
      p.drawRect(QRectF(r.x() + x * cell, r.y() + y * cell, cell, cell));
    }
  p.setPen(QPen(ink, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
}

void DrawStar(QPainter& p, const QRectF& r) {
  QPolygonF star;
  // Ten corners, 36 degrees apart, take the outer and inner radius in turn. Angle 0 points
  // straight up because x uses the sine and y the negated cosine, so the first tip is at the top.
  for (int i = 0; i < 10; ++i) {
    const double a = i * 3.14159265358979 / 5;
    const double radius = (i % 2 == 0 ? 0.5 : 0.2) * r.width();
    star << QPointF(r.center().x() + radius * std::sin(a), r.center().y() - radius * std::cos(a));
  }
  p.setPen(QPen(QColor(120, 80, 0), 1));
  p.setBrush(QColor(250, 200, 30));
  p.drawPolygon(star);
}

// All measures, the vertical ones too, are fractions of the width, so the rectangle has to be
// square, as DrawLayer makes it.
void DrawCup(QPainter& p, const QRectF& r) {
  const double w = r.width();
  p.setPen(QPen(QColor(110, 80, 0), std::max(1.0, w / 30)));
  p.setBrush(QColor(240, 190, 40));
  QPainterPath bowl;
  bowl.moveTo(r.x() + w * .2, r.y() + w * .1);
  bowl.lineTo(r.x() + w * .8, r.y() + w * .1);
  bowl.quadTo(r.x() + w * .8, r.y() + w * .6, r.x() + w * .5, r.y() + w * .62);
  bowl.quadTo(r.x() + w * .2, r.y() + w * .6, r.x() + w * .2, r.y() + w * .1);
  p.drawPath(bowl);
  p.drawRect(QRectF(r.x() + w * .45, r.y() + w * .62, w * .1, w * .18));
  p.drawRect(QRectF(r.x() + w * .3, r.y() + w * .8, w * .4, w * .1));
  p.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Half a turn from
  // 90 degrees gives the left handle, half a turn from 270 the right one.
  p.drawArc(QRectF(r.x() + w * .05, r.y() + w * .15, w * .25, w * .25), 90 * 16, 180 * 16);
  p.drawArc(QRectF(r.x() + w * .7, r.y() + w * .15, w * .25, w * .25), 270 * 16, 180 * 16);
}

// Two dials side by side in a wooden case.
void DrawClock(QPainter& p, const QRectF& r) {
  const double w = r.width();
  const QRectF box(r.x(), r.y() + w * .2, w, w * .6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(92, 58, 34));
  p.drawRoundedRect(box, w / 12, w / 12);
  // With a radius of .2 the dials span .07 to .47 and .53 to .93 of the width, so they do not
  // touch. The longer hand points up and the shorter one right: three o'clock.
  for (double cx : {.27, .73}) {
    const QPointF c(r.x() + w * cx, box.center().y());
    p.setPen(QPen(QColor(30, 30, 30), std::max(1.0, w / 40)));
    p.setBrush(QColor(250, 248, 240));
    p.drawEllipse(c, w * .2, w * .2);
    p.drawLine(c, c + QPointF(0, -w * .15));
    p.drawLine(c, c + QPointF(w * .1, 0));
  }
}

void DrawLayer(QPainter& p, const Layer& layer, const QRectF& square, const QColor& ink) {
  // Turns the fractions into a square around the layer's centre. In a symbol square 100 wide at
  // the origin, a layer of .42, .55, .85 gets a side of 85 and starts at -0.5, 12.5, so a layer
  // may reach a little past the square.
  const double side = square.width() * layer.size;
  const QRectF r(square.x() + square.width() * layer.x - side / 2, square.y() + square.height() * layer.y - side / 2,
                 side, side);
  switch (layer.shape) {
    case Shape::kIcon: {
      QSvgRenderer icon(IconFolder + '/' + QString::fromLatin1(layer.what) + QStringLiteral(".svg"));
      // An icon that cannot be loaded leaves its layer empty and reports nothing, which is why
      // main checks the icon folder at the start.
      if (icon.isValid()) icon.render(&p, r);
      break;
    }
    case Shape::kFigure: {
      QFont font(QStringLiteral("DejaVu Sans"));
      // Sized in pixels, so the result does not depend on the screen's resolution; 6 is the least,
      // however small the picture.
      font.setPixelSize(std::max(6, static_cast<int>(side)));
      p.setFont(font);
      p.setPen(ink);
      p.drawText(r, Qt::AlignCenter, QString::fromUtf8(layer.what));
      break;
    }
    case Shape::kBoard:
      DrawBoard(p, r, ink);
      break;
    case Shape::kCup:
      DrawCup(p, r);
      break;
    case Shape::kClock:
      DrawClock(p, r);
      break;
    case Shape::kStar:
      DrawStar(p, r);
      break;
  }
}

// A button's cap or groove: bevelled edges, nothing inside.
void DrawCap(QPainter& p, int w, int h, bool groove) {
  // Both colours are half transparent, so the bevel takes on the background. A cap is light at the
  // top and left and dark at the bottom and right. A groove swaps the two and moves the upright
  // lines to the middle: at a width of 8, dark at x = 3 and light at x = 4.
  const QColor light = QColor(255, 255, 255, 160), dark = QColor(0, 0, 0, 110);
  p.setPen(QPen(groove ? dark : light, 1));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(groove ? w / 2 - 1 : 0, 0, groove ? w / 2 - 1 : 0, h - 1);
  p.setPen(QPen(groove ? light : dark, 1));
  p.drawLine(0, h - 1, w - 1, h - 1);
  p.drawLine(groove ? w / 2 : w - 1, 0, groove ? w / 2 : w - 1, h - 1);
}

// Returns false when the table has no such subject, so that the caller can draw something else.
bool DrawSubject(QPainter& p, const QString& subject, int w, int h, bool pressed) {
  for (const Subject& s : kSubjects) {
    if (subject != QLatin1String(s.stem)) continue;
    // Large pictures get a slightly wider margin: 200 by 120 gives a side of 102, placed at 49, 9.
    const double side = std::min(w, h) * (w >= 100 ? 0.85 : 0.9);
    QRectF square((w - side) / 2, (h - side) / 2, side, side);
    // One pixel down and to the right makes the symbol look pushed in.
    if (pressed) square.translate(1, 1);
    // Taken from the subject and not from the file, so the looks of a button have the same ink.
    const QColor ink = BaseColour(subject).darker(300);
    for (const Layer& layer : s.layers)
      if (layer.size > 0) DrawLayer(p, layer, square, ink);
    return true;
  }
  return false;
}

// Picks the drawing by subject. The special shapes come first, then the subject table, and a plain
// disc stands in for a name that neither knows. The background is already filled when this is
// called.
void DrawContent(QPainter& p, const QString& file, const QString& subject, char look, int w, int h) {
  const QString stem = subject;
  const QColor ink = BaseColour(file).darker(250);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 2));
  p.setBrush(ink);
  // From the centre, r is a third of the shorter side, so the arrows and the disc keep a margin in
  // narrow pictures too.
  const int cx = w / 2, cy = h / 2, r = std::min(w, h) / 3;
  auto triangle = [&](QPoint tip, QPoint a, QPoint b) { p.drawPolygon(QPolygon({tip, a, b})); };
  if (stem == "ARRIGHT") triangle({cx + r, cy}, {cx - r, cy - r}, {cx - r, cy + r});
  else if (stem == "ARRLEFT") triangle({cx - r, cy}, {cx + r, cy - r}, {cx + r, cy + r});
  else if (stem == "ARRUP") triangle({cx, cy - r}, {cx - r, cy + r}, {cx + r, cy + r});
  else if (stem == "ARRDWN") triangle({cx, cy + r}, {cx - r, cy - r}, {cx + r, cy - r});
  else if (stem == "ARRIN") {
    // The tips stop one pixel on either side of the centre, so the two arrows stay apart.
    triangle({cx - 1, cy}, {cx - r, cy - r}, {cx - r, cy + r});
    triangle({cx + 1, cy}, {cx + r, cy - r}, {cx + r, cy + r});
  } else if (stem == "ARROUT") {
    triangle({cx - r, cy}, {cx - 1, cy - r}, {cx - 1, cy + r});
    triangle({cx + r, cy}, {cx + 1, cy - r}, {cx + 1, cy + r});
  } else if (stem == "TELE" || stem == "WIDE") {
    // Both lines start at the bottom centre, and the spread alone tells the lenses apart: in a 48
    // by 48 picture they end 4 pixels from the middle for TELE and 16 for WIDE.
    const int spread = stem == "TELE" ? r / 4 : r;
    p.drawLine(cx, h - 2, cx - spread, 2);
    p.drawLine(cx, h - 2, cx + spread, 2);
  } else if (stem.startsWith("CL") && w >= 300) {
    // This branch needs a width of 300 or more, because the dials have fixed centres; a narrower
    // CL picture goes on to the tests below.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A two-dial chess clock face: dials centred at (98, 96) and (280, 96), on the
    // clock window's light grey.
    p.fillRect(QRect(0, 0, w, h), QColor(192, 192, 192));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 58, 34));
    p.drawRoundedRect(QRect(0, 0, w, h), 14, 14);
    // Grows with the width: 378 gives 66, so the dials span 32 to 164 and 214 to 346.
    const int radius = w / 7 + 12;
    for (int cxDial : {98, 280}) {
      p.setPen(QPen(QColor(40, 40, 40), 3));
      p.setBrush(QColor(250, 248, 240));
      p.drawEllipse(QPoint(cxDial, 96), radius, radius);
      for (int tick = 0; tick < 12; ++tick) {
        const double a = tick * 3.14159265358979 / 6;
        // Every third mark, at 12, 3, 6 and 9 o'clock, is longer and thicker. All marks end 3
        // pixels inside the rim.
        const int inner = tick % 3 == 0 ? radius - 12 : radius - 7;
        p.setPen(QPen(QColor(30, 30, 30), tick % 3 == 0 ? 3 : 1));
        p.drawLine(QPointF(cxDial + inner * std::sin(a), 96 - inner * std::cos(a)),
                   QPointF(cxDial + (radius - 3) * std::sin(a), 96 - (radius - 3) * std::cos(a)));
      }
    }
  } else if (stem.startsWith("B1_") || stem.startsWith("B2_")) {
    p.setRenderHint(QPainter::Antialiasing, false);
    // The levers: 1 pressed down, 2 standing up.
    const bool up = stem.startsWith("B2_");
    p.fillRect(QRect(0, 0, w, h), QColor(192, 192, 192));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(up ? QColor(200, 40, 30) : QColor(120, 24, 18));
    // Qt draws the outline one pixel beyond the given width and height, hence the - 1. At a height
    // of 30 the raised lever fills rows 0 to 29 and the pressed one rows 10 to 29.
    p.drawRect(QRect(w / 4, up ? 0 : h / 3, w / 2, up ? h - 1 : h * 2 / 3 - 1));
  } else if (stem == "TBLEFT" || stem == "TBRIGHT" || stem == "TLSEP") {
    // Without smoothing the one-pixel bevel lines stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawCap(p, w, h, stem == "TLSEP");
  } else if (!DrawSubject(p, subject, w, h, look == 'C')) {
    p.drawEllipse(QPoint(cx, cy), r, r);
  }
}

// BMP numbers are little-endian: the low byte goes first, and bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so 54 is written as 54, 0, 0, 0.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Builds the whole file in memory: file header, 40-byte info header, colour table, then the rows.
// `bits` must be 4, 8 or 24, which main checks; for 24 the table stays empty and the pixels hold
// their colours directly.
std::vector<uint8_t> EncodeBmp(const QImage& image, int bits) {
  const int w = image.width(), h = image.height();
  QList<QRgb> table;
  if (bits == 4) table = QList<QRgb>(std::begin(kSixteen), std::end(kSixteen));
  if (bits == 8) {
    // Shades of the picture's base colour, of the board's two square colours and greys,
    // dark to light.
    const QColor base = BaseColour(QString::fromLatin1(kEightBitSubject.data(), kEightBitSubject.size()));
    const QColor tints[4] = {base, QColor(240, 217, 181), QColor(150, 100, 60), QColor(128, 128, 128)};
    for (int i = 0; i < kEightBitColours; ++i) {
      // Neighbouring entries cycle through the four tints, and each group of four shares one
      // brightness.
      const QColor& tint = tints[i % 4];
      // Integer steps from 20 to 255: entries 0 to 3 get 20, entries 48 to 51 get 20 + 12 * 235 /
      // 24 = 137, and entries 96 to 99 get 255.
      const int value = 20 + (i / 4) * 235 / (kEightBitColours / 4 - 1);
      // A grey has no hue and Qt reports -1 for it; with a saturation of 0 the hue put in its
      // place changes nothing.
      table.push_back(QColor::fromHsv(tint.hsvHue() < 0 ? 0 : tint.hsvHue(), tint.hsvSaturation(), value).rgb());
    }
  }
  // Threshold dithering takes the nearest table colour and spreads no error, so flat areas stay
  // free of speckles.
  const QImage indexed = bits <= 8 ? image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither)
                                   : image.convertToFormat(QImage::Format_RGB32);
  // Rows are padded to whole groups of four bytes: 17 pixels of 4 bits are 68 bits, which take 3
  // groups or 12 bytes.
  const uint32_t rowBytes = ((static_cast<uint32_t>(w) * bits + 31) / 32) * 4;
  const uint32_t colours = static_cast<uint32_t>(table.size());
  // Where the pixels begin, after both headers and four bytes per table entry: 54 for 24 bits, 118
  // for 4 bits and 454 for 8 bits.
  const uint32_t offset = 14 + 40 + colours * 4;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, offset + rowBytes * static_cast<uint32_t>(h));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(w));
  // A positive height declares that the rows run from bottom to top, which the loop below must
  // follow.
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(bits));
  Put32(b, 0);
  Put32(b, rowBytes * static_cast<uint32_t>(h));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
  // Table entries are stored as blue, green, red and a zero byte.
  for (QRgb c : table) {
    b.push_back(static_cast<uint8_t>(qBlue(c)));
    b.push_back(static_cast<uint8_t>(qGreen(c)));
    b.push_back(static_cast<uint8_t>(qRed(c)));
    b.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    // Starting from zeros leaves the padding bytes clear and lets the 4-bit case combine two
    // pixels with |=.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < w; ++x) {
      if (bits == 24) {
        const QRgb c = indexed.pixel(x, y);
        row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(qBlue(c));
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(qGreen(c));
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(qRed(c));
      } else if (bits == 8) {
        row[static_cast<size_t>(x)] = static_cast<uint8_t>(indexed.pixelIndex(x, y));
      } else {
        const auto index = static_cast<uint8_t>(indexed.pixelIndex(x, y) & 15);
        // The left pixel of a pair takes the high half of the byte: indices 9 and 12 become 0x9C.
        row[static_cast<size_t>(x) / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(index << 4) : index;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

}  // namespace

// Returns 2 for a wrong number of arguments and 1 for a failure. It stops at the first bad row or
// failed write, and the pictures written before that stay in the folder.
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // Fonts need a running QGuiApplication, so it is created before anything is drawn.
  QGuiApplication app(argc, argv);
  QFile tableFile(QString::fromLocal8Bit(argv[1]));
  if (!tableFile.open(QIODevice::ReadOnly | QIODevice::Text)) return 1;
  const QString out = QString::fromLocal8Bit(argv[2]);
  IconFolder = QString::fromLocal8Bit(argv[3]);
  // One known icon stands for the whole folder, so a wrong path fails here and does not yield
  // pictures without symbols.
  if (!QFileInfo(IconFolder + QStringLiteral("/devices/computer.svg")).isFile()) {
    std::fprintf(stderr, "draw_pictures: no Tango icons in %s\n", argv[3]);
    return 1;
  }
  QTextStream in(&tableFile);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('\t');
    if (f.size() != 5) return 1;
    // toInt gives 0 for text that is not a number, so the range test below rejects such a row as
    // well.
    const int w = f[2].toInt(), h = f[3].toInt(), bits = f[4].toInt();
    if (w <= 0 || h <= 0 || (bits != 4 && bits != 8 && bits != 24)) return 1;
    const QString subject = SubjectOf(f[0], f[1]);
    const char look = LookOf(f[0], f[1], subject);
    QImage image(w, h, QImage::Format_RGB32);
    // A tool button's looks share their colour; a picture's variants each have their own.
    const QString colourKey = f[0] == QLatin1String("ToolBMP") ? subject : f[1].section('.', 0, 0).toUpper();
    // The look matters for tool buttons alone, since LookOf answers 'F' for other folders.
    image.fill(Background(colourKey, look));
    {
      // The inner scope ends the painter before the image is encoded, so that all drawing is
      // finished by then.
      QPainter p(&image);
      DrawContent(p, f[1], subject, look, w, h);
    }
    const QString folder = out + '/' + f[0];
    // Creates missing parent folders too and accepts a folder that already exists, so rows may
    // share one.
    QDir().mkpath(folder);
    const std::vector<uint8_t> bytes = EncodeBmp(image, bits);
    QFile file(folder + '/' + f[1]);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
      return 1;
  }
  return 0;
}
