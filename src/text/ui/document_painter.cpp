/*
 * Turns the runs of a laid-out document into painter calls. PaintDocument() asks the document for
 * the runs that meet an area and passes them in order to DrawRun(), which chooses the drawing by
 * the run's kind. Places come ready from the layout; only the dotted underline is measured here.
 */
#include "text/ui/document_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "widgets/frames.h"
#include "core/toolbox/code_pages.h"
#include "text/ui/text_fonts.h"

namespace zh {

namespace {

QString Display(std::string_view bytes) { return QString::fromUtf8(Windows1252ToUtf8(bytes)); }

}  // namespace

void DrawRun(QPainter& painter, const PaintRun& run, const LinkPictures& pictures) {
  switch (run.kind) {
    case PaintRun::kText:
    case PaintRun::kLinkText: {
      QFont font = TextFont(run.font);
      QColor colour = TextColour(run.font);
      // A link is underlined: a followed one (underline kind 4) with a dotted line.
      const bool followed = run.kind == PaintRun::kLinkText && run.underline == 4;
      if (run.kind == PaintRun::kLinkText) {
        font.setUnderline(!followed);
        colour = NamedQColor(run.colour);
      }
      painter.setFont(font);
      painter.setPen(colour);
      const QString text = Display(run.bytes);
      painter.drawText(QPoint(run.x, run.baseline), text);
      if (followed) {
        const QFontMetrics metrics(font);
        const int y = run.baseline + std::max(1, metrics.underlinePos());
        QPen dots(colour);
        dots.setStyle(Qt::DotLine);
        dots.setWidth(std::max(1, metrics.lineWidth()));
        painter.setPen(dots);
        // drawLine() includes its end point, hence the - 1: a text 40 wide at x 10 is underlined
        // from 10 to 49.
        painter.drawLine(run.x, y, run.x + metrics.horizontalAdvance(text) - 1, y);
      }
      break;
    }
    case PaintRun::kBitmap: {
      QImage picture;
      if (pictures) picture = pictures(*run.link);
      if (picture.isNull()) {
        const LinkSize size = run.link->GetSize();
        painter.setPen(Qt::black);
        // A one-pixel outline covers one pixel more than the size it is given, so 20 by 10 is
        // passed as 19 by 9; the max keeps a size of 0 from going negative.
        painter.drawRect(run.x, run.baseline - size.height, std::max(0, size.width - 1), std::max(0, size.height - 1));
        break;
      }
      painter.drawImage(run.x, run.baseline - picture.height(), picture);
      break;
    }
    case PaintRun::kLine:
      painter.fillRect(run.left, run.y, run.right - run.left, std::max(1, run.thickness),
                       QColor(run.red & 0xFF, run.green & 0xFF, run.blue & 0xFF));
      break;
  }
}

void PaintDocument(QPainter& painter, CTextDocument& document, const QRect& area, const LinkPictures& pictures) {
  // right() and bottom() of a QRect are its last pixels, so an area 100 wide at 0 has right() 99
  // and is passed as 100.
  for (const zh::PaintRun& run : document.PaintRuns({area.left(), area.top(), area.right() + 1, area.bottom() + 1}))
    DrawRun(painter, run, pictures);
}

}  // namespace zh
