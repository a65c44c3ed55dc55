/*
 * Implements the clipped drawing operations on 24-bit bitmaps. Each public operation returns at
 * once unless Usable holds, and converts the colour to a BGR pixel. Most then break their shape
 * into horizontal runs for Span, which clips a run and hands each pixel to Plot under the pen
 * mode. Lines go through ForEachLinePixel with a square Dot per pixel. Ellipse rows come from the
 * ellipse equation, and polygons use an even-odd scanline fill.
 */
#include "engine/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tv {

namespace {

// Bytes are written in B, G, R order. Xor flips the bits set in the colour, and Not inverts the
// existing bytes without using the colour.
inline void Plot(uint8_t* p, PixelBGR c, PenMode mode) {
  switch (mode) {
    case PenMode::Copy:
      p[0] = c.B, p[1] = c.G, p[2] = c.R;
      break;
    case PenMode::Xor:
      p[0] ^= c.B, p[1] ^= c.G, p[2] ^= c.R;
      break;
    case PenMode::Not:
      p[0] = static_cast<uint8_t>(~p[0]), p[1] = static_cast<uint8_t>(~p[1]),
      p[2] = static_cast<uint8_t>(~p[2]);
      break;
  }
}

// Horizontal run x0..x1-1 on row y, clipped.
void Span(Bitmap& bmp, int64_t y, int64_t x0, int64_t x1, PixelBGR c, PenMode mode) {
  // A row outside the bitmap draws nothing. Clamping the columns can leave x0 >= x1, which empties
  // the loop.
  if (y < 0 || y >= bmp.Height()) return;
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, bmp.Width());
  uint8_t* row = bmp.ScanLine(static_cast<int32_t>(y));
  for (int64_t x = x0; x < x1; ++x) Plot(row + 3 * x, c, mode);
}

// A pen wider than one pixel paints a width x width square starting width / 2 up and left. Width 4
// covers x-2..x+1, and width 3 covers x-1..x+1.
void Dot(Bitmap& bmp, int64_t x, int64_t y, PixelBGR c, PenMode mode, int width) {
  if (width <= 1) {
    if (x >= 0 && y >= 0 && x < bmp.Width() && y < bmp.Height())
      Plot(bmp.ScanLine(static_cast<int32_t>(y)) + 3 * x, c, mode);
    return;
  }
  const int64_t h = width / 2;
  for (int64_t yy = y - h; yy < y - h + width; ++yy) Span(bmp, yy, x - h, x - h + width, c, mode);
}

// Usable requires a 24-bit bitmap with pixels.
bool Usable(const Bitmap& bmp) {
  return bmp.HasPixels() && bmp.GetPixelFormat() == PixelFormat::Bit24;
}

}  // namespace

void FillRect(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode) {
  if (!Usable(bmp)) return;
  const PixelBGR c = ColorToPixel(colour);
  // Rows are clamped here; Span clips the columns of each row.
  const int64_t y0 = std::max<int64_t>(r.Top, 0), y1 = std::min<int64_t>(r.Bottom, bmp.Height());
  // Xor and Not read the existing pixel, so every row must be computed. Copying a finished row is
  // valid only for Copy and needs at least two rows.
  if (mode != PenMode::Copy || y1 - y0 < 2) {
    for (int64_t y = y0; y < y1; ++y) Span(bmp, y, r.Left, r.Right, c, mode);
    return;
  }
  // Paint the first row, then copy it: a canvas fill runs on every render.
  Span(bmp, y0, r.Left, r.Right, c, mode);
  // The clipped columns are worked out again because Span clipped them only internally. A
  // rectangle wholly left or right of the bitmap stops here.
  const int64_t x0 = std::max<int64_t>(r.Left, 0), x1 = std::min<int64_t>(r.Right, bmp.Width());
  if (x1 <= x0) return;
  const uint8_t* first = bmp.ScanLine(static_cast<int32_t>(y0)) + 3 * x0;
  const size_t bytes = 3 * static_cast<size_t>(x1 - x0);
  for (int64_t y = y0 + 1; y < y1; ++y)
    std::copy_n(first, bytes, bmp.ScanLine(static_cast<int32_t>(y)) + 3 * x0);
}

void FillBitmapColor(Bitmap& bmp, TColor colour) {
  if (!Usable(bmp)) return;
  const PixelBGR c = ColorToPixel(colour);
  // Build one row, then copy it to every row.
  uint8_t* first = bmp.ScanLine(0);
  for (int32_t x = 0; x < bmp.Width(); ++x) Plot(first + 3 * x, c, PenMode::Copy);
  const size_t bytes = static_cast<size_t>(bmp.Width()) * 3;
  for (int32_t y = 1; y < bmp.Height(); ++y) std::copy_n(first, bytes, bmp.ScanLine(y));
}

void FrameRect(Bitmap& bmp, const TRect& r, TColor colour, PenMode mode, int penWidth) {
  if (!Usable(bmp)) return;
  const PixelBGR c = ColorToPixel(colour);
  // A pen width below 1 counts as 1. Swapping the corners lets reversed rectangles frame the same
  // way.
  const int64_t w = std::max(penWidth, 1);
  const int64_t l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const int64_t t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  // A 10-pixel-wide rectangle with pen 5 has 10 <= 10, so it is filled whole.
  if (rr - l <= 2 * w || b - t <= 2 * w) {
    // Too small for a hole: the pen covers it all.
    for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, bmp.Height()); ++y)
      Span(bmp, y, l, rr, c, mode);
    return;
  }
  // The top band, the bottom band and the side pieces between them do not overlap, so under Xor no
  // pixel is toggled twice.
  for (int64_t y = t; y < t + w; ++y) Span(bmp, y, l, rr, c, mode);
  for (int64_t y = b - w; y < b; ++y) Span(bmp, y, l, rr, c, mode);
  for (int64_t y = t + w; y < b - w; ++y) {
    Span(bmp, y, l, l + w, c, mode);
    Span(bmp, y, rr - w, rr, c, mode);
  }
}

void DrawLine(Bitmap& bmp, TPoint a, TPoint b, TColor colour, PenMode mode, int penWidth) {
  if (!Usable(bmp)) return;
  const PixelBGR c = ColorToPixel(colour);
  // Each line pixel gets a Dot. With penWidth above 1, neighbouring squares overlap.
  ForEachLinePixel(a, b, [&](int64_t x, int64_t y) { Dot(bmp, x, y, c, mode, penWidth); });
}

namespace {

// Half-widths of the ellipse on row y (centre sampling), or false when outside.
bool EllipseRow(const TRect& r, int64_t y, int64_t& x0, int64_t& x1) {
  // Each row is sampled at its centre y + 0.5. For rect 0..10 x 0..10, row 4 gives dy = -0.1 and
  // hw ≈ 4.975, so x0 = ceil(-0.475) = 0 and x1 = floor(9.475) + 1 = 10. A pixel is inside when
  // its centre x + 0.5 lies within cx ± hw.
  const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
  const double rx = (r.Right - r.Left) / 2.0, ry = (r.Bottom - r.Top) / 2.0;
  // An empty rectangle has a zero radius and yields no row.
  if (rx <= 0 || ry <= 0) return false;
  const double dy = (y + 0.5 - cy) / ry;
  const double q = 1.0 - dy * dy;
  // A row past the vertical radius lies outside the ellipse.
  if (q < 0) return false;
  const double hw = rx * std::sqrt(q);
  x0 = static_cast<int64_t>(std::ceil(cx - hw - 0.5));
  x1 = static_cast<int64_t>(std::floor(cx + hw - 0.5)) + 1;
  return x1 > x0;
}

TRect Normalized(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

}  // namespace

void FillEllipse(Bitmap& bmp, const TRect& rect, TColor colour, PenMode mode) {
  if (!Usable(bmp)) return;
  const TRect r = Normalized(rect);
  const PixelBGR c = ColorToPixel(colour);
  for (int64_t y = std::max<int64_t>(r.Top, 0); y < std::min<int64_t>(r.Bottom, bmp.Height());
       ++y) {
    int64_t x0, x1;
    if (EllipseRow(r, y, x0, x1)) Span(bmp, y, x0, x1, c, mode);
  }
}

void FrameEllipse(Bitmap& bmp, const TRect& rect, TColor colour, PenMode mode, int penWidth) {
  if (!Usable(bmp)) return;
  const TRect r = Normalized(rect);
  const int w = std::max(penWidth, 1);
  // The inner ellipse is the outer one shrunk by the pen on every side; the ring between them is
  // painted.
  const TRect inner{r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
  const PixelBGR c = ColorToPixel(colour);
  for (int64_t y = std::max<int64_t>(r.Top, 0); y < std::min<int64_t>(r.Bottom, bmp.Height());
       ++y) {
    int64_t x0, x1, i0, i1;
    if (!EllipseRow(r, y, x0, x1)) continue;
    // When the inner ellipse is empty or misses this row, the whole outer run is painted.
    if (inner.Right > inner.Left && inner.Bottom > inner.Top && y >= inner.Top &&
        y < inner.Bottom && EllipseRow(inner, y, i0, i1)) {
      Span(bmp, y, x0, i0, c, mode);
      Span(bmp, y, i1, x1, c, mode);
    } else {
      Span(bmp, y, x0, x1, c, mode);
    }
  }
}

void FillPolygon(Bitmap& bmp, std::span<const TPoint> pts, TColor fill, TColor outline,
                 PenMode mode) {
  // With exactly two points there is no fill, only the outline when one is asked for.
  if (!Usable(bmp) || pts.size() < 2) return;
  const PixelBGR c = ColorToPixel(fill);
  int64_t minY = pts[0].Y, maxY = pts[0].Y;
  for (const TPoint& p : pts) {
    minY = std::min<int64_t>(minY, p.Y);
    maxY = std::max<int64_t>(maxY, p.Y);
  }
  minY = std::max<int64_t>(minY, 0);
  // maxY is an inclusive row here, unlike a rectangle's bottom.
  maxY = std::min<int64_t>(maxY, bmp.Height() - 1);
  std::vector<double> xs;
  xs.reserve(pts.size());
  const size_t n = pts.size();
  if (pts.size() >= 3) {
    for (int64_t y = minY; y <= maxY; ++y) {
      xs.clear();
      for (size_t i = 0; i < n; ++i) {
        const TPoint& p = pts[i];
        const TPoint& q = pts[(i + 1) % n];
        // A horizontal edge adds no crossing.
        if (p.Y == q.Y) continue;
        const int64_t lo = std::min(p.Y, q.Y), hi = std::max(p.Y, q.Y);
        if (y < lo || y >= hi) continue;  // half-open: the bottom end is not counted
        // The crossing is taken at the integer row y, not at the pixel centre.
        xs.push_back(p.X + static_cast<double>(y - p.Y) * (q.X - p.X) / (q.Y - p.Y));
      }
      // After sorting, the crossings pair up under the even-odd rule. ceil on both ends takes
      // pixels from the left crossing up to, but not including, the right one: crossings 2.3 and
      // 7.0 fill 3..6.
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        Span(bmp, y, static_cast<int64_t>(std::ceil(xs[i])),
             static_cast<int64_t>(std::ceil(xs[i + 1])), c, mode);
    }
  }
  if (outline != clNone) {
    // Each edge leaves out its end point, which is the next edge's start, so each vertex is drawn
    // exactly once.
    for (size_t i = 0; i < n; ++i) DrawLine(bmp, pts[i], pts[(i + 1) % n], outline, mode, 1);
  }
}

}  // namespace tv
