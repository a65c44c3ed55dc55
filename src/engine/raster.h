// The small canvas operations the pixel code needs, on 24-bit bitmaps.
// Rectangles follow the platform's drawing convention: (Left, Top) is
// included, (Right, Bottom) is not. Everything is clipped to the bitmap.
#pragma once
#include <cstdint>
#include <span>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"

namespace tv {

enum class PenMode : uint8_t { Copy, Xor, Not };

// Fills the pixels Left..Right-1 x Top..Bottom-1.
void FillRect(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode = PenMode::Copy);
// Whole bitmap in one colour.
void FillBitmapColor(Bitmap& bmp, TColor colour);
// Outline of the rectangle the platform's Rectangle would draw with a pen of
// penWidth pixels (inside the rect, Left..Right-1, Top..Bottom-1).
void FrameRect(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode = PenMode::Copy,
               int penWidth = 1);
// Visits the pixels of a one-pixel line from a towards b, b itself left out
// (the platform's LineTo). Lines longer than 2^26 pixels are not visited.
template <class Visit>
void ForEachLinePixel(TPoint a, TPoint b, const Visit& visit) {
  int64_t x = a.X, y = a.Y;
  const int64_t dx = b.X > a.X ? int64_t{b.X} - a.X : int64_t{a.X} - b.X;
  const int64_t dy = -(b.Y > a.Y ? int64_t{b.Y} - a.Y : int64_t{a.Y} - b.Y);
  const int64_t sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  if (dx > (int64_t{1} << 26) || -dy > (int64_t{1} << 26)) return;
  int64_t err = dx + dy;
  while (!(x == b.X && y == b.Y)) {
    visit(x, y);
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// A line from a towards b; b itself is not drawn (the platform's LineTo).
void DrawLine(Bitmap& bmp, TPoint a, TPoint b, TColor colour, PenMode mode = PenMode::Copy,
              int penWidth = 1);
// Ellipse inscribed in Left..Right-1 x Top..Bottom-1.
void FillEllipse(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode = PenMode::Copy);
void FrameEllipse(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode = PenMode::Copy,
                  int penWidth = 1);
// Polygon filled with the even-odd (alternate) rule: pixel (x, y) is filled
// when the point (x, y) lies inside, left edges included and right edges
// excluded, as the platform fills. When outline is not clNone the closed
// outline is drawn over it with a one-pixel pen, as the platform's Polygon.
void FillPolygon(Bitmap& bmp, std::span<const TPoint> points, TColor fill, TColor outline = clNone,
                 PenMode mode = PenMode::Copy);

}  // namespace tv
