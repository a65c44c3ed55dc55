/*
 * Averages the blue, green and red bytes over a rectangular window of a bitmap, clipped to its
 * edges. GetAverageColor reuses WindowAverageColor with a window centred on the bitmap that covers
 * every pixel.
 */
#include "engine/average_color.h"

#include <algorithm>
#include <cmath>

namespace tv {

void WindowAverageColor(Bitmap& bmp, int32_t cx, int32_t cy, int32_t hw, int32_t hh,
                        PixelBGR& out) {
  out = {};
  if (!bmp.HasPixels()) return;
  // The pixels are read as 24-bit for the call, so each pixel is 3 bytes in B, G, R order.
  ScopedPixelFormat as24(bmp, PixelFormat::Bit24);
  // The bounds are computed in 64 bits, so cy±hh cannot overflow int32.
  const int64_t y0 = std::max<int64_t>(int64_t{cy} - hh, 0);
  const int64_t y1 = std::min<int64_t>(int64_t{cy} + hh, bmp.Height() - 1);
  const int64_t x0 = std::max<int64_t>(int64_t{cx} - hw, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{cx} + hw, bmp.Width() - 1);
  // A window wholly outside the bitmap leaves out black.
  if (y1 < y0 || x1 < x0) return;
  uint64_t sum[3] = {0, 0, 0};
  for (int64_t y = y0; y <= y1; ++y) {
    const uint8_t* row = bmp.ScanLine(static_cast<int32_t>(y));
    uint64_t rb = 0, rg = 0, rr = 0;
    for (int64_t x = x0; x <= x1; ++x) {
      rb += row[3 * x];
      rg += row[3 * x + 1];
      rr += row[3 * x + 2];
    }
    sum[0] += rb, sum[1] += rg, sum[2] += rr;
  }
  const double count = static_cast<double>((y1 - y0 + 1) * (x1 - x0 + 1));
  // Integer sums are exact; the quotient is rounded half to even.
  out.B = static_cast<uint8_t>(std::nearbyint(static_cast<double>(sum[0]) / count));
  out.G = static_cast<uint8_t>(std::nearbyint(static_cast<double>(sum[1]) / count));
  out.R = static_cast<uint8_t>(std::nearbyint(static_cast<double>(sum[2]) / count));
}

void GetAverageColor(Bitmap& bmp, PixelBGR& out) {
  if (!bmp.HasPixels()) return;
  // For width 4 the window is cx=2, hw=2, so columns 0..4, clipped to 0..3: every column.
  WindowAverageColor(bmp, bmp.Width() / 2, bmp.Height() / 2, bmp.Width() / 2, bmp.Height() / 2,
                     out);
}

}  // namespace tv
