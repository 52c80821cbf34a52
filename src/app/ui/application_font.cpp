/*
 * Builds the default widget font from the mapped display face, sized in pixels rather than points,
 * so its height does not follow the screen's DPI.
 */
#include "app/ui/application_font.h"

#include <QString>

#include "shell/gui_tables.h"

namespace zh {

QFont ApplicationFont() {
  constexpr int kPixelHeight = 15;
  const std::string_view face = DisplayFace("MS Sans Serif");
  QFont font(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
  font.setPixelSize(kPixelHeight);
  return font;
}

}  // namespace zh
