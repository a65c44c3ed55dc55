// Turning points and polygons, and measuring their bounding box.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geometry.h"

namespace tv {

class SettingsStore;

using TPolygon = std::vector<TPoint>;

class TVectorOperate {
 public:
  // As TRasTransformer::RotatePoint (exact quarter turns, rounded products
  // otherwise), with cos and sin computed for the angle.
  static void RotatePointDeg(TPoint centre, TPoint point, int16_t angle, TPoint& out);
  // Any angle in degrees: centre + (Round(dx cos - dy sin), Round(dy cos + dx sin)).
  // When the result cannot be formed (not finite, beyond int32) the point is
  // returned unchanged.
  static void RotatePointF(TPoint centre, TPoint point, double angle, TPoint& out);
};

class TPolygonOperate {
 public:
  // False for fewer than 2 points; the outputs then keep their start values
  // (left and top INT32_MAX, right and bottom INT32_MIN).
  static bool PolygonBounds(std::span<const TPoint> polygon, int32_t& left, int32_t& top,
                            int32_t& right, int32_t& bottom);
  // Every point turned in place about (cx, cy); nothing for fewer than 2
  // points or angle 0.
  static void RotatePolygon(std::span<TPoint> polygon, int32_t cx, int32_t cy, int16_t angle);
  static bool IsPolygonEmpty(std::span<const TPoint> polygon) { return polygon.size() < 2; }

  void LoadSettings(SettingsStore& store);
  void SaveSettings(SettingsStore& store);

  // Kept in the settings file; nothing in the program reads them.
  bool FAutoVecWidth = false;
  bool FDoRefinePolygon = true;
  int32_t FOutLineSteps = 1;
  int64_t mPolygonOperate = 0;

  TVectorOperate Vector;
};

}  // namespace tv
