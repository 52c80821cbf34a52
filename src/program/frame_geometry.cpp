/*
 * Saves the main frame's rectangle and maximised flag to the profile file and puts them back at
 * the next start. Saving goes from the widget through FramePlaceOf and FrameRectText; loading runs
 * back through ParseFrameRect, RestoreFramePlace and FitOnScreen. A failure at any stage of
 * loading returns false before the widget is touched.
 */
#include "program/frame_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "core/toolbox/profile_file.h"

namespace zh {

namespace {
// The key of an earlier form of the place, a block of the window library's own; it
// is not read, and goes at the next save.
constexpr const char* kOldGeometryKey = "Geometry";

int64_t Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  // The width is widened first so that the product is formed in 64 bits, not in int.
  return both.isEmpty() ? 0 : int64_t{both.width()} * both.height();
}
}  // namespace

FramePlace FramePlaceOf(const QWidget& frame) {
  FramePlace place;
  place.maximised = frame.isMaximized();
  place.rect = place.maximised ? frame.normalGeometry() : frame.geometry();
  // The normal geometry can be an invalid rectangle; the current one then stands in.
  if (!place.rect.isValid()) place.rect = frame.geometry();
  return place;
}

std::string FrameRectText(const QRect& rect) {
  return std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + " " +
         std::to_string(rect.height());
}

std::optional<QRect> ParseFrameRect(std::string_view text) {
  int values[4];
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int& value : values) {
    while (at < end && *at == ' ') ++at;
    // from_chars skips no spaces itself, and it reports a number too large for int as an error, so
    // such a text is refused too.
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  while (at < end && *at == ' ') ++at;
  // Trailing text is refused. A negative left or top passes, as a screen left of the primary one
  // needs it.
  if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<QRect> FitOnScreen(const QRect& rect, const std::vector<QRect>& areas) {
  const QRect* best = nullptr;
  int64_t bestOverlap = 0;
  for (const QRect& area : areas) {
    const int64_t overlap = Overlap(rect, area);
    // Strictly greater, so an area that is not met never wins and the first of equals stays.
    if (overlap > bestOverlap) best = &area, bestOverlap = overlap;
  }
  if (!best) return std::nullopt;
  // Cutting the size first keeps clamp's upper bound from falling below its lower one, which would
  // be undefined. On an area 0 0 1920 1040, a rectangle 1800 100 800 600 keeps its size and moves
  // to x = 1920 - 800 = 1120.
  const QSize size = rect.size().boundedTo(best->size());
  const int x = std::clamp(rect.x(), best->x(), best->x() + best->width() - size.width());
  const int y = std::clamp(rect.y(), best->y(), best->y() + best->height() - size.height());
  return QRect(QPoint(x, y), size);
}

std::vector<QRect> ScreenAreas() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  return areas;
}

bool RestoreFramePlace(QWidget& frame, const FramePlace& place, const std::vector<QRect>& areas) {
  const std::optional<QRect> fitted = FitOnScreen(place.rect, areas);
  if (!fitted) return false;
  frame.setGeometry(*fitted);
  // The normal geometry is set before the state, so that leaving the maximised state returns to
  // it.
  if (place.maximised) frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
  return true;
}

void SaveFrameGeometry(const QWidget& frame) {
  ProfileFile file;
  if (!file.OpenDefault()) return;
  const FramePlace place = FramePlaceOf(frame);
  file.SelectGroup(kFrameGeometryGroup);
  file.DeleteKey(kOldGeometryKey);
  file.WriteText(kFramePlaceKey, FrameRectText(place.rect));
  file.WriteFlag(kFrameMaximisedKey, place.maximised);
  file.Flush();
}

bool LoadFrameGeometry(QWidget& frame, const std::vector<QRect>& areas) {
  ProfileFile file;
  if (!file.OpenDefault()) return false;
  file.SelectGroup(kFrameGeometryGroup);
  const std::optional<std::string> text = file.ReadText(kFramePlaceKey);
  const std::optional<QRect> rect = text ? ParseFrameRect(*text) : std::nullopt;
  if (!rect) return false;
  FramePlace place{*rect, false};
  file.ReadFlag(kFrameMaximisedKey, place.maximised);
  return RestoreFramePlace(frame, place, areas);
}

}  // namespace zh
