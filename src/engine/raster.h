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
void FillPolygon(Bitmap& bmp, std::span<const TPoint> points, TColor fill,
                 TColor outline = clNone, PenMode mode = PenMode::Copy);

}  // namespace tv
