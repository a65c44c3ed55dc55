// Outlines drawn over the picture while a tool is in use: the brush circle
// and the layer rectangle. They are built into fixed process-wide point
// buffers, since they are rebuilt on every mouse move.
#pragma once
#include <array>
#include <cstdint>

#include "engine/geometry.h"

namespace tv {

class SettingsStore;

inline constexpr int32_t kShapePointCapacity = 200001;

struct TShapePoints {
  std::array<TPoint, kShapePointCapacity> Points;
  int32_t Count = 0;
};

// The outline buffer and its copy in screen coordinates.
TShapePoints& ShapePoints();
TShapePoints& ScreenShapePoints();

class TShapeDecoder {
 public:
  // Closed circle outline: the lower-right quarter from angle 0 in steps of
  // 360 / FCircleDiv degrees up to the first point outside it, then mirrored
  // into the other three quarters (4 n points). Count 0 for radius 0. Throws
  // ArithmeticError when a point does not fit an int32.
  void CirclePoints(TPoint centre, int32_t radius, int32_t& count, TPoint* points) const;
  // The four corners about the centre (half sizes width shr 1, height shr 1),
  // turned by angle degrees; count 0 when width or height is 0.
  void RectPoints(TPoint centre, int32_t width, int32_t height, double angle, int32_t& count,
                  TPoint* points) const;
  // Each point turned about the centre with RotatePointF; nothing for count
  // or angle 0.
  static void RotatePoints(TPoint* points, int32_t count, double angle, TPoint centre);

  int32_t CircleDiv() const { return FCircleDiv; }
  void SetCircleDiv(int32_t div) { FCircleDiv = div < kMinCircleDiv ? kMinCircleDiv : div; }

  void LoadSettings(SettingsStore& store);
  void SaveSettings(SettingsStore& store);

  int64_t mShapeDecoder = 0;

 private:
  static constexpr int32_t kMinCircleDiv = 72;
  int32_t FCircleDiv = kMinCircleDiv;
};

}  // namespace tv
