/*
 * Maps stored font descriptions to Qt fonts and colours, and measures characters and link pictures
 * for text layout. Measuring uses the same TextFont that callers can draw with, so widths and
 * drawn text agree. Metrics are computed once for each description and kept.
 */
#include "text/ui/text_fonts.h"

#include <QFontMetrics>
#include <algorithm>

#include "shell/gui_tables.h"
#include "widgets/frames.h"
#include "core/toolbox/code_pages.h"

namespace zh {

namespace {

// Stored texts name no face when they use the standard one.
constexpr std::string_view kStandardFace = "Times New Roman";

// Colour is left out because it does not affect the measurements.
std::string CacheKey(const FontDescription& font) {
  return font.name + '|' + std::to_string(font.width) + '|' + std::to_string(font.height) + '|' +
         std::to_string(font.bold) + std::to_string(font.italic) + std::to_string(font.underline);
}

}  // namespace

QFont TextFont(const FontDescription& font) {
  QFont f(QString::fromUtf8(DisplayFace(font.name.empty() ? kStandardFace : std::string_view(font.name))));
  // Qt accepts only pixel sizes above zero, so smaller heights become 1.
  f.setPixelSize(std::max<int>(1, font.height));
  f.setBold(font.bold);
  f.setItalic(font.italic != 0);
  f.setUnderline(font.underline);
  return f;
}

QColor TextColour(const FontDescription& font) {
  return font.colourIndex >= 0 && font.colourIndex <= 7 ? NamedQColor(font.colourIndex) : QColor(Qt::black);
}

FontMetricsInfo QtTextMeasurer::Metrics(const FontDescription& font) {
  const std::string key = CacheKey(font);
  if (auto found = cache_.find(key); found != cache_.end()) return found->second;
  const QFontMetrics metrics(TextFont(font));
  FontMetricsInfo info;
  info.ascent = static_cast<int16_t>(metrics.ascent());
  info.descent = static_cast<int16_t>(metrics.descent());
  info.leading = static_cast<int16_t>(std::max(0, metrics.leading()));
  // Each code is one Windows-1252 byte and is converted before measuring: code 128 is measured as
  // the euro sign. Widths below 32 are not measured.
  for (int c = 32; c < 256; ++c) {
    const std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(c)));
    info.widths[static_cast<size_t>(c)] = static_cast<int16_t>(metrics.horizontalAdvance(QString::fromUtf8(utf8)));
  }
  cache_.emplace(key, info);
  return info;
}

LinkSize QtTextMeasurer::ObjectSize(const AHyperLink& link) {
  const QImage picture = pictures_ ? pictures_(link) : QImage();
  // Without a picture the link's own size is used.
  if (picture.isNull()) return link.GetSize();
  return {picture.width(), picture.height()};
}

}  // namespace zh
