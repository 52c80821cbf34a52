/*
 * Turns the observer, zoom and light kept in D3Settings into 16-bit screen points. SetupCamera
 * must run after the observer or scale changes, because the projecting functions read the
 * distance, matrix and factor it stores. ProjectObject and ProjectShadow send their points through
 * ProjectPoint, and one refused point fails the whole object. FitShare repeats the projection at a
 * trial zoom without changing the settings.
 */
#include "board/d3/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zh::d3 {
namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

// A real to a 16-bit screen value: saturated, then truncated; false when not finite.
bool ToScreen(double value, int16_t& out) {
  // Tested first because NaN passes through std::clamp unchanged and casting it to int16_t is
  // undefined.
  if (!std::isfinite(value)) return false;
  value = std::clamp(value, -double(kScreenLimit), double(kScreenLimit));
  out = static_cast<int16_t>(value);
  return true;
}

}  // namespace

void SetupCamera(D3Settings& s) {
  const ObserverView view = ObserverAngles(s.observer);
  s.viewDistance = view.distance;
  s.viewAzimuth = view.azimuth;
  s.viewElevation = view.elevation;
  Matrix3 rx = kIdentity, rz = kIdentity, identity = kIdentity;
  BuildRotation(rx, kHalfPi - view.elevation, kAxisX);
  BuildRotation(rz, view.azimuth + kHalfPi, kAxisZ);
  BuildRotation(identity, 0, kAxisZ);
  MultiplyMatrices(s.viewMatrix, identity, rx);
  MultiplyMatrices(s.viewMatrix, s.viewMatrix, rz);
  // The view matrix is a product of rotations, so its transpose is its inverse.
  TransposeMatrix(s.inverseMatrix, s.viewMatrix);
  // For a point at depth viewDistance the later division cancels the distance, leaving tan(scale /
  // 2) * 100 pixels per unit however far the observer stands.
  s.projection = std::tan(s.scale * 0.5) * view.distance * 100;
}

double FitShare(const D3Settings& s, std::span<const Vec3> points, double scale, int width, int height,
                int margin) {
  // Room on each side of the projection centre.
  const double left = s.centreX - margin, right = width - 1 - s.centreX - margin;
  const double up = s.centreY - margin, down = height - 1 - s.centreY - margin;
  if (left <= 0 || right <= 0 || up <= 0 || down <= 0) return 1;
  const double factor = std::tan(scale * 0.5) * s.viewDistance * 100;
  double share = 1;
  auto fit = [&share](double reach, double room) {
    // With width 400, centreX 200 and margin 10, right is 189: a reach of 378 lowers share to 0.5,
    // after which a reach of 300 counts as 150 and fits.
    if (reach > 0 && reach * share > room) share = room / reach;
  };
  for (const Vec3& p : points) {
    const Vec3 c = Transform(p + Vec3{0, 0, kLift}, s.inverseMatrix);
    const double depth = s.viewDistance - c.z;
    if (!(depth >= kNearestDepth)) continue;  // behind the observer: no share brings it in
    const double x = c.x * factor / depth, y = c.y * factor / depth;
    fit(x, right);
    fit(-x, left);
    fit(y, up);
    fit(-y, down);
  }
  return std::isfinite(share) ? std::max(share, kLeastFit) : 1;
}

bool ProjectPoint(const D3Settings& s, const Vec3& p, ScreenPoint& out) {
  const Vec3 c = Transform(p, s.inverseMatrix);  // u, v, w
  const double depth = s.viewDistance - c.z;
  if (!(depth >= kNearestDepth)) return false;
  const double f = s.projection / depth;
  // Screen y grows downward, hence the minus. The 0.5 makes truncation round: 200 + 10.7 becomes
  // 211.
  return ToScreen(c.x * f + s.centreX + 0.5, out.x) && ToScreen(s.centreY - c.y * f + 0.5, out.y);
}

bool ProjectObject(const D3Settings& s, SceneObject& object) {
  for (SceneVertex& v : object.Vertices()) {
    ScreenPoint p;
    if (!ProjectPoint(s, {v.x, v.y, v.z + kLift}, p)) {
      object.Hide();
      return false;
    }
    v.screenX = p.x;
    v.screenY = p.y;
  }
  object.ComputeScreenBounds();
  return true;
}

bool ProjectShadow(const D3Settings& s, SceneObject& object) {
  Rectangle& bounds = object.ShadowBounds();
  // Emptied first, so that each early return leaves empty bounds.
  bounds = Rectangle{};
  std::span<SceneVertex> outline = object.Outline();
  if (outline.empty()) return false;
  const Vec3& l = s.lightVec;
  const double horizontal = std::sqrt(l.x * l.x + l.y * l.y + kTiny);
  const double o = l.x / horizontal, m = l.y / horizontal;
  const double t = l.z / std::sqrt(l.SquaredLength() + kTiny);
  const Vec3& at = object.Position();
  int32_t minX = kScreenLimit, minY = kScreenLimit, maxX = -kScreenLimit, maxY = -kScreenLimit;
  for (SceneVertex& v : outline) {
    const double a = v.x, h = v.z;
    const double d = (at.z + h) / t;
    ScreenPoint p;
    // (o, m) points toward the light and (-m, o) across it; a light at x 3, y 4 gives (0.6, 0.8)
    // and (-0.8, 0.6). The outline's width a runs across the light, and d moves a point along it.
    if (!ProjectPoint(s, {at.x - m * a - o * d, at.y + o * a - m * d, kLift}, p)) return false;
    v.screenX = p.x;
    v.screenY = p.y;
    minX = std::min<int32_t>(minX, p.x);
    minY = std::min<int32_t>(minY, p.y);
    maxX = std::max<int32_t>(maxX, p.x);
    maxY = std::max<int32_t>(maxY, p.y);
  }
  bounds = Rectangle{minX, minY, maxX + 1, maxY + 1};
  return true;
}

}  // namespace zh::d3
