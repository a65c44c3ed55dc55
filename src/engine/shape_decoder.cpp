/*
 * Builds the point lists for the brush circle and the layer rectangle into buffers the caller
 * passes, and keeps the circle's step count in the settings section "TShapeDecoder". ShapePoints
 * and ScreenShapePoints hand out two separate process-wide buffers of kShapePointCapacity points
 * each. CirclePoints walks one quarter of the circle and mirrors it into the other three.
 * RectPoints takes the four corners and turns them with RotatePoints.
 */
#include "engine/shape_decoder.h"

#include <climits>
#include <cmath>

#include "engine/checked.h"
#include "engine/polygon_math.h"
#include "engine/settings_store.h"

namespace tv {

namespace {

constexpr const char* kSection = "TShapeDecoder";

}  // namespace

// A function-local static keeps the 200001-point array off the stack and builds it on first call.
TShapePoints& ShapePoints() {
  static TShapePoints buffer;
  return buffer;
}

TShapePoints& ScreenShapePoints() {
  static TShapePoints buffer;
  return buffer;
}

void TShapeDecoder::CirclePoints(TPoint centre, int32_t radius, int32_t& count,
                                 TPoint* points) const {
  count = 0;
  if (radius == 0) return;
  // Four mirrored quarters must fit the buffer.
  constexpr int32_t kQuarterCapacity = (kShapePointCapacity - 1) / 4;
  // The step is in radians: the minimum of 72 divisions gives 5-degree steps.
  const double step = 2 * M_PI / FCircleDiv;
  double t = 0;
  int32_t n = 0;
  for (;;) {
    const TPoint p{CheckedAdd(centre.X, RoundToInt32(std::cos(t) * radius)),
                   CheckedAdd(centre.Y, RoundToInt32(std::sin(t) * radius))};
    // Rounding at small radii repeats a point, and a repeat is not stored. The capacity check
    // guards only a new point.
    if (n == 0 || !(p == points[n - 1])) {
      if (n == kQuarterCapacity) break;
      points[n++] = p;
    }
    t += step;
    // The point that first leaves the quarter (X below centre.X or Y below centre.Y) has already
    // been stored. For radius 10 at 95 degrees, X rounds to centre.X - 1, so that point is kept
    // and the walk ends.
    if (!(p.X >= centre.X && p.Y >= centre.Y)) break;
  }
  // The doubled centre is computed in 64 bits, so 2 * centre - coordinate cannot wrap before
  // mirror checks it against the int32 range.
  const int64_t cx2 = int64_t{centre.X} * 2, cy2 = int64_t{centre.Y} * 2;
  auto mirror = [](int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) throw ArithmeticError("Integer overflow");
    return static_cast<int32_t>(v);
  };
  int32_t k = n;
  // The mirrored quarters alternate between reversed and forward order, so the outline runs on
  // around the circle without jumping back.
  for (int32_t i = n - 1; i >= 0; --i) points[k++] = {mirror(cx2 - points[i].X), points[i].Y};
  for (int32_t i = 0; i < n; ++i)
    points[k++] = {mirror(cx2 - points[i].X), mirror(cy2 - points[i].Y)};
  for (int32_t i = n - 1; i >= 0; --i) points[k++] = {points[i].X, mirror(cy2 - points[i].Y)};
  count = k;
}

void TShapeDecoder::RectPoints(TPoint centre, int32_t width, int32_t height, double angle,
                               int32_t& count, TPoint* points) const {
  count = 0;
  if (width == 0 || height == 0) return;
  // The halves come from an arithmetic shift: width 7 gives corners 3 to each side, and width -7
  // gives -4.
  const int32_t hw = width >> 1, hh = height >> 1;
  points[0] = {CheckedSub(centre.X, hw), CheckedSub(centre.Y, hh)};
  points[1] = {CheckedAdd(centre.X, hw), CheckedSub(centre.Y, hh)};
  points[2] = {CheckedAdd(centre.X, hw), CheckedAdd(centre.Y, hh)};
  points[3] = {CheckedSub(centre.X, hw), CheckedAdd(centre.Y, hh)};
  count = 4;
  RotatePoints(points, count, angle, centre);
}

void TShapeDecoder::RotatePoints(TPoint* points, int32_t count, double angle, TPoint centre) {
  if (count <= 0 || angle == 0) return;
  // Into -360..360 by whole turns (fmod first only for absurd angles, where
  // stepping would take forever).
  if (std::fabs(angle) > 1e6) angle = std::fmod(angle, 360.0);
  while (angle > 360) angle -= 360;
  while (angle < -360) angle += 360;
  for (int32_t i = 0; i < count; ++i)
    TVectorOperate::RotatePointF(centre, points[i], angle, points[i]);
}

void TShapeDecoder::LoadSettings(SettingsStore& store) {
  // A missing key yields 72. SetCircleDiv raises anything below 72, and values above INT32_MAX are
  // capped before the narrowing cast.
  const int64_t div = store.ReadInteger(kSection, "FCircleDiv", kMinCircleDiv);
  SetCircleDiv(div > INT32_MAX ? INT32_MAX
                               : static_cast<int32_t>(div < kMinCircleDiv ? kMinCircleDiv : div));
}

void TShapeDecoder::SaveSettings(SettingsStore& store) {
  store.WriteInteger(kSection, "mShapeDecoder", mShapeDecoder);
  store.WriteInteger(kSection, "FCircleDiv", FCircleDiv);
}

}  // namespace tv
