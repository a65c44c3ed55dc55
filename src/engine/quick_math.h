// Whole-degree trigonometry from tables, so that per-pixel rotation code
// calls no trigonometric function.
#pragma once
#include <cstdint>

namespace tv {

// Degrees to radians as the tables use it.
inline constexpr double kDegToRad = 0.017453292519943295769;

// Any integer angle into 0..359.
inline constexpr int32_t NormalizeDegrees(int64_t angle) {
  const int64_t r = angle % 360;
  return static_cast<int32_t>(r < 0 ? r + 360 : r);
}

// cos, sin and tan of i degrees for i = 0..359, filled once at start-up.
const double* CosTable();
const double* SinTable();
const double* TanTable();

inline double QuickCos(int64_t degrees) { return CosTable()[NormalizeDegrees(degrees)]; }
inline double QuickSin(int64_t degrees) { return SinTable()[NormalizeDegrees(degrees)]; }
inline double QuickTan(int64_t degrees) { return TanTable()[NormalizeDegrees(degrees)]; }

}  // namespace tv
