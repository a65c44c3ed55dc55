/*
 * Rotates points about a centre, finds the bounding box of a polygon, and reads and writes the
 * polygon settings under one store section. RotatePolygon takes the angle modulo 360 and rotates
 * each vertex in place through RotatePointDeg. RotatePointF takes a fractional angle and leaves
 * the point unchanged when the result would not fit an int32.
 */
#include "engine/polygon_math.h"

#include <climits>
#include <cmath>

#include "engine/quick_math.h"
#include "engine/settings_store.h"

namespace tv {

namespace {

constexpr const char* kSection = "TPolygonOperate";

// centre + rounded offset, or false when it does not fit an int32.
bool RoundedOffset(TPoint centre, double ox, double oy, TPoint& out) {
  const double rx = std::nearbyint(ox), ry = std::nearbyint(oy);
  const double x = centre.X + rx, y = centre.Y + ry;
  // Negated so that a NaN offset fails every comparison and is also rejected.
  if (!(x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)) return false;
  out = TPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

}  // namespace

void TVectorOperate::RotatePointDeg(TPoint centre, TPoint point, int16_t angle, TPoint& out) {
  // Differences in 64 bits: X = INT32_MAX against centre INT32_MIN gives 2^32 - 1, which overflows
  // int32.
  const int64_t dx = int64_t{point.X} - centre.X, dy = int64_t{point.Y} - centre.Y;
  const int32_t a = NormalizeDegrees(angle);
  int64_t ox, oy;
  // Quarter turns are exact sign swaps, so they avoid the rounding of cos and sin near zero.
  switch (a) {
    case 90:
      ox = -dy, oy = dx;
      break;
    case 180:
      ox = -dx, oy = -dy;
      break;
    case 270:
      ox = dy, oy = -dx;
      break;
    default: {
      const double r = a * kDegToRad;
      const double c = std::cos(r), s = std::sin(r);
      const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
      // nearbyint rounds half to even in the default rounding mode, so an offset of 2.5 becomes 2.
      ox = static_cast<int64_t>(std::nearbyint(fx * c - fy * s));
      oy = static_cast<int64_t>(std::nearbyint(fy * c + fx * s));
    }
  }
  out = TPoint{static_cast<int32_t>(centre.X + ox), static_cast<int32_t>(centre.Y + oy)};
}

void TVectorOperate::RotatePointF(TPoint centre, TPoint point, double angle, TPoint& out) {
  const double r = angle * M_PI / 180;
  const double c = std::cos(r), s = std::sin(r);
  const double dx = static_cast<double>(int64_t{point.X} - centre.X);
  const double dy = static_cast<double>(int64_t{point.Y} - centre.Y);
  if (!RoundedOffset(centre, dx * c - dy * s, dy * c + dx * s, out)) out = point;
}

bool TPolygonOperate::PolygonBounds(std::span<const TPoint> polygon, int32_t& left, int32_t& top,
                                    int32_t& right, int32_t& bottom) {
  // With fewer than two points, false is returned and the bounds stay inverted (left > right), so
  // a caller that ignores the result sees an empty box.
  left = top = INT32_MAX;
  right = bottom = INT32_MIN;
  if (polygon.size() < 2) return false;
  for (const TPoint& p : polygon) {
    if (p.X < left) left = p.X;
    if (p.X > right) right = p.X;
    if (p.Y < top) top = p.Y;
    if (p.Y > bottom) bottom = p.Y;
  }
  return true;
}

void TPolygonOperate::RotatePolygon(std::span<TPoint> polygon, int32_t cx, int32_t cy,
                                    int16_t angle) {
  if (polygon.size() < 2 || angle == 0) return;
  const int16_t a = static_cast<int16_t>(angle % 360);
  for (TPoint& p : polygon) TVectorOperate::RotatePointDeg(TPoint{cx, cy}, p, a, p);
}

void TPolygonOperate::LoadSettings(SettingsStore& store) {
  FAutoVecWidth = store.ReadBool(kSection, "FAutoVecWidth", false);
  FDoRefinePolygon = store.ReadBool(kSection, "FDoRefinePolygon", true);
  const int64_t steps = store.ReadInteger(kSection, "FOutLineSteps", 1);
  // A stored value of zero, a negative one, or one above INT32_MAX falls back to 1; for example, 0
  // becomes 1 and 5 stays 5.
  FOutLineSteps = steps <= 0 || steps > INT32_MAX ? 1 : static_cast<int32_t>(steps);
  mPolygonOperate = store.ReadInteger(kSection, "mPolygonOperate", 0);
}

void TPolygonOperate::SaveSettings(SettingsStore& store) {
  store.WriteBool(kSection, "FAutoVecWidth", FAutoVecWidth);
  store.WriteBool(kSection, "FDoRefinePolygon", FDoRefinePolygon);
  store.WriteInteger(kSection, "FOutLineSteps", FOutLineSteps);
  store.WriteInteger(kSection, "mPolygonOperate", mPolygonOperate);
}

}  // namespace tv
