// The fonts and colours a formatted text is drawn with, and a measurer that reads
// their metrics from the real fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <map>
#include <string>

#include "text/document/text_measurer.h"

namespace zh {

// The display font of a stored format: its face through the shell's face table, its
// height in pixels, bold, italic and underline.
QFont TextFont(const FontDescription& font);
// The named colour 0 to 7 of a format, black for "leave as it is".
QColor TextColour(const FontDescription& font);

// Widths of the 256 byte codes, each read as a Windows-1252 character; control
// characters measure 0. Fonts are measured once.
// Links drawn as pictures measure as their pictures.
class QtTextMeasurer final : public TextMeasurer {
 public:
  FontMetricsInfo Metrics(const FontDescription& font) override;
  LinkSize ObjectSize(const AHyperLink& link) override;
  void SetPictures(std::function<QImage(const AHyperLink&)> pictures) { pictures_ = std::move(pictures); }

 private:
  std::map<std::string, FontMetricsInfo> cache_;
  std::function<QImage(const AHyperLink&)> pictures_;
};

}  // namespace zh
