/*
 * Lays a game's notation out for paper and paints it line by line. The object gives itself to its
 * FullNota as the measure of text sizes, and to PaintLine as the painter that sets fonts and
 * colours and draws the text. Both sides take their fonts from the same slots, so a line is
 * painted in the fonts it was measured in.
 */
#include "app/ui/print_nota.h"

#include <QFontMetrics>

#include "app/print/diagram_marks.h"
#include "widgets/resource_dialog.h"

namespace zh {

QFont ToQFont(const PrintFont& font) {
  QFont f(QString::fromStdString(font.face));
  // QFont refuses a pixel size below 1.
  f.setPixelSize(std::max(1, font.height));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStyleStrategy(QFont::PreferOutline);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

PrintNota::PrintNota(QPainter& painter, QPaintDevice& device, const GameCursor& cursor, const PrintFont& font,
                     int width, uint32_t flags, bool colour)
    : painter_(painter), device_(device), colour_(colour), nota_(*this, cursor) {
  PrintFont base = font;
  base.bold = base.italic = base.underline = false;
  // The print font's own styles are taken off first, so that the slots differ by those set here:
  // slots 2 and 6 bold, slot 5 italic.
  for (QFont& f : fonts_) f = ToQFont(base);
  fonts_[1].setBold(true);
  fonts_[4].setItalic(true);
  fonts_[5].setBold(true);
  colours_.fill(Qt::black);
  if (colour) {
    colours_[2] = Qt::blue;
    colours_[4] = QColor(0, 128, 0);
  }
  nota_.options.labelled = flags & kPrintLabelled;
  nota_.options.indented = flags & kPrintIndented;
  nota_.options.justified = flags & kPrintJustified;
  nota_.options.colours = colour;
  nota_.options.splitTexts = false;
  nota_.options.stopAtQuestion = false;
  nota_.options.folding = false;
  nota_.options.noIcons = true;
  nota_.options.hideBoardCommands = true;
  nota_.lineWidth = static_cast<int16_t>(width);
  // The layout measures through this object, so fonts, options and width must be set before it.
  nota_.Layout(true);
}

void PrintNota::SetGame(const GameCursor& cursor) {
  nota_.Cursor() = cursor;
  nota_.Cursor().Rewind();
  // What was laid out for the former game goes before the new layout; fonts, options and width
  // stay.
  nota_.ClearLines();
  nota_.ClearContexts();
  nota_.ClearTextPieces();
  nota_.Layout(true);
}

void PrintNota::DrawLine(int line, int x, int y) {
  // Kept for DrawText, as PaintLine is given no x.
  originX_ = x;
  slot_ = 1;
  painter_.save();
  painter_.setFont(fonts_[0]);
  painter_.setPen(colours_[0]);
  nota_.PaintLine(*this, line, y, 0);
  painter_.restore();
}

bool PrintNota::DiagramAt(int line, GameCursor& at) { return zh::DiagramAt(nota_, line, at); }

int PrintNota::TextWidth(int slot, std::string_view utf8) {
  return QFontMetrics(fonts_[Index(slot)], &device_).horizontalAdvance(ToQString(utf8));
}

int PrintNota::FontHeight(int slot) { return QFontMetrics(fonts_[Index(slot)], &device_).height(); }

int PrintNota::TextHeight() {
  const QFontMetrics m(fonts_[0], &device_);
  return m.ascent() + m.descent();
}

void PrintNota::IconSize(int& width, int& height) { width = height = TextHeight(); }

void PrintNota::SetFont(int slot) {
  slot_ = slot;
  painter_.setFont(fonts_[Index(slot)]);
  painter_.setPen(colours_[Index(slot)]);
}

void PrintNota::SetColour(uint32_t colour) {
  // Without colour printing every text is black; 0 is the slot's own colour.
  if (!colour_ || colour == 0) {
    painter_.setPen(colours_[Index(slot_)]);
    return;
  }
  if (colour & kNotaRgb) {
    // Low 24 bits of 0x3366CC give red 51, green 102 and blue 204.
    painter_.setPen(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    return;
  }
  switch (colour) {
    case 12: painter_.setPen(Qt::red); break;
    case 10: painter_.setPen(QColor(0, 128, 0)); break;
    case 9: painter_.setPen(Qt::blue); break;
    case 5: painter_.setPen(Qt::magenta); break;
    default: painter_.setPen(colours_[Index(slot_)]); break;
  }
}

void PrintNota::DrawText(int x, int y, std::string_view utf8) {
  // Nothing starts left of the line's origin, the column's edge.
  const QFontMetrics m(painter_.font(), &device_);
  // With the origin at 300, an x of 12 draws at 312 and one of -4 at 300.
  painter_.drawText(QPointF(originX_ + std::max(0, x), y + m.ascent()), ToQString(utf8));
}

}  // namespace zh
