// Draws what a laid-out document shows in an area: its text runs, its links as
// underlined text, pictures or lines.
#pragma once

#include <QImage>
#include <QRect>
#include <functional>

#include "text/document/text_document.h"

class QPainter;

namespace zh {

// The picture of a link drawn as a bitmap or a sound icon; an empty image draws an
// empty frame of the link's size.
using LinkPictures = std::function<QImage(const AHyperLink&)>;

void DrawRun(QPainter& painter, const PaintRun& run, const LinkPictures& pictures);
// Every run of the document that meets the area, in document pixels.
void PaintDocument(QPainter& painter, CTextDocument& document, const QRect& area, const LinkPictures& pictures);

}  // namespace zh
