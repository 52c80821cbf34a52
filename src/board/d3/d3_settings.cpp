/*
 * Keeps the 3D view's defaults, its storage in a profile file and the steps that steer the
 * observer. Loading writes over the current values, so a rejected entry leaves what was there, and
 * clamps at the end. Each method here that changes the light vector also rebuilds the derived
 * light record. The steering steps do not touch the view matrices or projection factor, which
 * follow only when SetupCamera runs again.
 */
#include "board/d3/d3_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/services.h"
#include "shell/settings_fields.h"

namespace zh::d3 {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Polar angles count from straight overhead, so Raise makes them smaller and Lower makes them
// larger.
constexpr double kLowestPolar = 0.05;
constexpr double kHighestPolar = 1.6707963267948966;  // a little below the horizon
constexpr double kLowestHeight = 12;
constexpr double kLiftedHeight = 12.28;
constexpr double kNearest = 40;
constexpr double kFarthestSquared = 15000;

bool ReadReal(const ProfileFile& file, const char* key, double& target) {
  // Read into a copy, so that an infinite or NaN entry never reaches the target.
  double value = target;
  if (!file.ReadDouble(key, value) || !std::isfinite(value)) return false;
  target = value;
  return true;
}

bool ReadVector(const ProfileFile& file, const char* key, Vec3& target) {
  std::array<double, 3> value{target.x, target.y, target.z};
  if (!file.ReadDoubleTriple(key, value)) return false;
  // One bad component rejects the whole triple; a vector is never half replaced.
  if (!std::all_of(value.begin(), value.end(), [](double v) { return std::isfinite(v); })) return false;
  target = {value[0], value[1], value[2]};
  return true;
}

void WriteVector(ProfileFile& file, const char* key, const Vec3& v) {
  file.WriteDoubleTriple(key, {v.x, v.y, v.z});
}

// A colour whose three components are 16-bit numbers; any other leaves the target.
void ReadColor(const ProfileFile& file, const char* key, ColorRecord& target) {
  std::array<int32_t, 3> rgb{};
  if (!file.ReadIntTriple(key, rgb)) return;
  // Checked before narrowing, since a cast would wrap 65536 to 0. Only the three components are
  // replaced; the record's name index is not touched.
  if (!std::all_of(rgb.begin(), rgb.end(), [](int32_t c) { return c >= 0 && c <= 0xFFFF; })) return;
  target.red = static_cast<uint16_t>(rgb[0]);
  target.green = static_cast<uint16_t>(rgb[1]);
  target.blue = static_cast<uint16_t>(rgb[2]);
}

void WriteColor(ProfileFile& file, const char* key, const ColorRecord& c) {
  file.WriteColor(key, Rgb16{c.red, c.green, c.blue});
}

// Saturates instead of wrapping. A stored Rotation of 65546 becomes 32767 and then 63 in
// ClampToRanges, where a bare cast would have turned it into a plausible 10.
void ReadShortClamped(const ProfileFile& file, const char* key, int16_t& target) {
  int32_t value = target;
  if (file.ReadLong(key, value))
    target = static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Turns a vector about the vertical axis, keeping its length and height.
void TurnVector(Vec3& v, double angle) {
  // In spherical form y is the polar angle and z the azimuth, so only z has to change.
  ToSpherical(v);
  v.z += angle;
  FromSpherical(v);
}

}  // namespace

D3Settings::D3Settings() { SetDefaults(); }

void D3Settings::SetDefaults() {
  observer = {60, -1, 59};
  lightIntens = 1.0;
  lightAmbient = 0.35;
  lightVec = {60, -150, 130};
  RebuildLight();
  scale = 0.00029;
  projection = 100.0;
  sqSize = 5.9;
  boardMargin = 1.0;
  shadows = true;
  grating = true;
  steering = false;
  smoothAnim = false;
  sqMarkSimple = false;
  rotation = 16;
  pieces = 2;
  animation = 3;
  colWhitePieces = ColorRecord::Rgb(0xFFFF, 0xFE00, 0xCA00);
  colBlackPieces = ColorRecord::Rgb(0xDAC0, 0x6978, 0x4C2C);
  colWhiteSquares = ColorRecord::Rgb(0xDD00, 0xD500, 0x9B00);
  colBlackSquares = ColorRecord::Rgb(0x9A00, 0x7400, 0x5400);
  colBackground = ColorRecord{kBackgroundName, 0, 0, 0};
  colSquareMark = ColorRecord{kSquareMarkName, 0, 0, 0};
}

// The light record is a copy of these three values; call this after changing one of them, or the
// scene keeps the former light.
void D3Settings::RebuildLight() {
  light.intensity = lightIntens;
  light.ambient = lightAmbient;
  light.secondary = {};
  light.SetDirection(lightVec);
}

void D3Settings::ClampToRanges() {
  const D3Ranges& r = kD3Ranges;
  rotation = std::clamp(rotation, r.minRotation, r.maxRotation);
  // An invalid detail level goes to the most detailed one, not to the nearest: -1 becomes 2.
  if (pieces < r.minPieces || pieces > r.maxPieces) pieces = r.maxPieces;
  sqSize = std::clamp(sqSize, r.minSqSize, r.maxSqSize);
  boardMargin = std::clamp(boardMargin, r.minBoardMargin, r.maxBoardMargin);
}

void D3Settings::LoadFrom(ProfileFile& file) {
  file.SelectGroup(kGroup);
  ReadVector(file, "Observer", observer);
  ReadVector(file, "LightVec", lightVec);
  ReadReal(file, "LightIntens", lightIntens);
  ReadReal(file, "LightAmbient", lightAmbient);
  // Must follow the reads of the light vector, intensity and ambient share.
  RebuildLight();
  ReadReal(file, "SqSize", sqSize);
  ReadReal(file, "BoardMargin", boardMargin);
  ReadShortClamped(file, "Rotation", rotation);
  file.ReadFlag("Shadows", shadows);
  file.ReadFlag("Grating", grating);
  ReadShortClamped(file, "Pieces", pieces);
  // Unlike Rotation and Pieces, an animation outside its range is not clamped but ignored.
  ReadInRange(file, "Animation", Between(kD3Ranges.minAnimation, kD3Ranges.maxAnimation), animation);
  file.ReadFlag("SmoothAnim", smoothAnim);
  file.ReadFlag("SqMarkSimple", sqMarkSimple);
  ReadColor(file, "ColWhitePieces", colWhitePieces);
  ReadColor(file, "ColBlackPieces", colBlackPieces);
  ReadColor(file, "ColWhiteSquares", colWhiteSquares);
  ReadColor(file, "ColBlackSquares", colBlackSquares);
  ReadReal(file, "SizeCoeff", sizeCoeff);
  ClampToRanges();
}

// Deleting the group first drops keys that are no longer written. Scale, steering and the two
// named colours are left out here and in LoadFrom alike.
void D3Settings::SaveTo(ProfileFile& file) const {
  file.DeleteGroup(kGroup);
  file.SelectGroup(kGroup);
  WriteVector(file, "Observer", observer);
  WriteVector(file, "LightVec", lightVec);
  file.WriteDouble("LightIntens", lightIntens);
  file.WriteDouble("LightAmbient", lightAmbient);
  file.WriteDouble("SqSize", sqSize);
  file.WriteDouble("BoardMargin", boardMargin);
  file.WriteShort("Rotation", rotation);
  file.WriteFlag("Shadows", shadows);
  file.WriteFlag("Grating", grating);
  file.WriteShort("Pieces", pieces);
  file.WriteShort("Animation", animation);
  file.WriteFlag("SmoothAnim", smoothAnim);
  file.WriteFlag("SqMarkSimple", sqMarkSimple);
  WriteColor(file, "ColWhitePieces", colWhitePieces);
  WriteColor(file, "ColBlackPieces", colBlackPieces);
  WriteColor(file, "ColWhiteSquares", colWhiteSquares);
  WriteColor(file, "ColBlackSquares", colBlackSquares);
  file.WriteDouble("SizeCoeff", sizeCoeff);
}

bool D3Settings::Load() {
  ProfileFile file;
  if (!file.OpenDefault()) return false;
  LoadFrom(file);
  return true;
}

bool D3Settings::Save() const {
  ProfileFile file;
  if (!file.OpenDefault()) return false;
  SaveTo(file);
  // The answer therefore also reports a failed flush, not just a failed open.
  return file.Flush();
}

void D3Settings::SetRandomObserver() {
  RandomService& random = Random();
  // Separate statements fix the order of the draws, the first going to y. The casts come before
  // the subtraction because the remainder is unsigned: 5 must give -15, not wrap.
  const uint32_t r1 = random.Next();
  const uint32_t r2 = random.Next();
  const uint32_t r3 = random.Next();
  observer.y = static_cast<double>(r1 % 40) - 20;
  observer.x = static_cast<double>(r2 % 50) + 26;
  observer.z = static_cast<double>(r3 % 60) + 15;
}

void D3Settings::Turn(double angle) {
  TurnVector(observer, angle);
  TurnVector(lightVec, angle);
  RebuildLight();
}

void D3Settings::TurnRight(int divisor) {
  // The divisor is the number of steps in a full circle: 16 turns by 22.5 degrees. Zero does
  // nothing.
  if (divisor != 0) Turn(kTwoPi / divisor);
}

void D3Settings::TurnLeft(int divisor) {
  if (divisor != 0) Turn(-kTwoPi / divisor);
}

void D3Settings::Raise(int divisor) {
  if (divisor == 0) return;
  Vec3 v = observer;
  ToSpherical(v);
  if (v.y <= kLowestPolar) return;
  // Stops short of the vertical axis: from 0.3 a step with divisor 16 (0.39) would pass it, so the
  // angle becomes 0.05.
  v.y = std::max(v.y - kTwoPi / divisor, kLowestPolar);
  FromSpherical(v);
  observer = v;
}

void D3Settings::Lower(int divisor) {
  if (divisor == 0 || observer.z <= kLowestHeight) return;
  Vec3 v = observer;
  ToSpherical(v);
  // The limit is tested before the step, so a step may pass it; the height check below then
  // catches an observer that ends too low. From distance 80 and height 20, divisor 16 leads to
  // about -11, which becomes 12.28 with x and y kept.
  if (v.y < kHighestPolar) v.y += kTwoPi / divisor;
  FromSpherical(v);
  observer = v;
  if (observer.z < kLowestHeight) observer.z = kLiftedHeight;
}

void D3Settings::ZoomIn(bool fast) {
  scale += fast ? 0.1 : 0.02;
  if (scale > 1) scale = 1.0;
}

void D3Settings::ZoomOut(bool fast) {
  const double step = fast ? 0.1 : 0.02;
  // Keeps scale above 0.01: a fast step needs more than 0.11, a slow one more than 0.03, and a
  // smaller scale stays as it is.
  if (scale > step + 0.01) scale -= step;
}

void D3Settings::MoveNearer(bool fast) {
  // The distance is tested before the move, so a fast step from 50 ends at 20. An observer below
  // the lowest height is not moved.
  if (observer.z >= kLowestHeight && std::sqrt(observer.SquaredLength()) > kNearest)
    observer = observer * (fast ? 0.4 : 0.8);
}

void D3Settings::MoveFarther(bool fast) {
  // Compares squares to spare the root; the limit is a distance of about 122, again tested before
  // the move.
  if (observer.SquaredLength() < kFarthestSquared) observer = observer * (fast ? 2.0 : 1.2);
}

void D3Settings::Mirror() {
  // Negating x and y is a half turn about the vertical axis without trigonometry, so mirroring
  // twice restores the exact values.
  observer.x = -observer.x;
  observer.y = -observer.y;
  lightVec.x = -lightVec.x;
  lightVec.y = -lightVec.y;
  RebuildLight();
}

void D3Settings::SetAzimuth(bool flipped) {
  Vec3 v = observer;
  ToSpherical(v);
  // The difference to the wanted azimuth, so that Turn can carry the light along by the same
  // angle.
  const double turn = (flipped ? std::numbers::pi : 0.0) - v.z;
  Turn(turn);
}

namespace {
// Not owned: the installed record must stay alive until another one or null is installed. Null
// brings back the built-in defaults.
D3Settings* gInstalled = nullptr;
}  // namespace

D3Settings& TheD3Settings() {
  static D3Settings defaults;
  return gInstalled ? *gInstalled : defaults;
}

void SetTheD3Settings(D3Settings* settings) { gInstalled = settings; }

}  // namespace zh::d3
