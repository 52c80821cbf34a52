// The main frame's place on the desktop kept between runs. What is written is what
// the next start sets: the frame's own rectangle (its normal one while maximised, with
// that state beside it), moved and cut back where needed so that the frame lies on a
// screen.
#pragma once

#include <QRect>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace zh {

// Settings group and keys of the frame's place in Z5.ini: the rectangle as
// "left top width height", and whether the frame was maximised.
inline constexpr const char* kFrameGeometryGroup = "Window";
inline constexpr const char* kFramePlaceKey = "Frame";
inline constexpr const char* kFrameMaximisedKey = "Maximised";

struct FramePlace {
  QRect rect;
  bool maximised = false;
  bool operator==(const FramePlace&) const = default;
};

// The place of a frame as it is kept.
FramePlace FramePlaceOf(const QWidget& frame);
std::string FrameRectText(const QRect& rect);
// Nothing for a text that is not four whole numbers with a positive size.
std::optional<QRect> ParseFrameRect(std::string_view text);
// `rect` on the area among `areas` that it meets most: shifted inside it, and cut
// to its size where larger. Nothing when it meets none of them.
std::optional<QRect> FitOnScreen(const QRect& rect, const std::vector<QRect>& areas);
// The available areas of the machine's screens.
std::vector<QRect> ScreenAreas();
// Sets the frame to the place, fitted on `areas`; false (and the frame unchanged)
// when the place lies off every area.
bool RestoreFramePlace(QWidget& frame, const FramePlace& place, const std::vector<QRect>& areas);
void SaveFrameGeometry(const QWidget& frame);
bool LoadFrameGeometry(QWidget& frame, const std::vector<QRect>& areas);

}  // namespace zh
