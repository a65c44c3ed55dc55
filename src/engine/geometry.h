// Integer points and rectangles in the platform's form: Right and Bottom are
// stored as given; whether they are inclusive depends on the operation.
#pragma once
#include <cstdint>

namespace tv {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }
inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }

}  // namespace tv
