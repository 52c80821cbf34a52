// The main frame's place on the desktop kept between runs: saved as the window
// library's geometry block, restored only when it lies on an available screen.
#pragma once

#include <QByteArray>
#include <QRect>
#include <optional>

class QWidget;

namespace zh {

// Settings group and key of the saved geometry in Z5.ini.
inline constexpr const char* kFrameGeometryGroup = "Window";
inline constexpr const char* kFrameGeometryKey = "Geometry";

// The normal (not maximised) rectangle a saved geometry block holds; nothing for a
// block that is not one.
std::optional<QRect> SavedNormalGeometry(const QByteArray& saved);
// Restores a saved geometry when its rectangle meets an available screen; false (and
// the frame unchanged) otherwise.
bool RestoreFrameGeometry(QWidget& frame, const QByteArray& saved);
// The frame's geometry as the settings text (base64), and back from Z5.ini.
QByteArray FrameGeometryText(const QWidget& frame);
void SaveFrameGeometry(const QWidget& frame);
bool LoadFrameGeometry(QWidget& frame);

}  // namespace zh
