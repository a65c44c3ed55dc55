#include "engine/effect_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/diagnostics.h"
#include "engine/parallel.h"
#include "engine/pixel_rules.h"
#include "engine/stamp_kernels.h"

namespace tv {

namespace effect_rules {

namespace {
// f = max(strength / 255 * 5, 1) * 2 / 255
double LevelFactor(uint8_t strength) { return std::max(strength / 255.0 * 5, 1.0) * 2 / 255; }
}  // namespace

uint8_t BrushLevels(uint8_t weight, uint8_t strength) {
  return ClampByte(static_cast<int64_t>(RoundHalfEven(weight * LevelFactor(strength))));
}

uint8_t SaturationReference(uint8_t v, uint8_t lightness, uint8_t weight, uint8_t strength,
                            bool decrease) {
  const double k = strength / 255.0 * 1 / 255;
  const double x = k * weight;
  const int d = v - lightness;
  const double r = decrease ? v - d * x : d * x + v;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(r)));
}

uint8_t ContrastPixel(uint8_t v, uint8_t a, bool decrease) {
  return ContrastRule(v, 125, a, decrease);
}

uint8_t BlurPixel(uint8_t v, int sum8, uint8_t weight, uint8_t strength) {
  const double s = strength / 255.0;
  const double f = weight / 255.0 * s;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(v * (1 - f) + f * (sum8 / 8.0))));
}

}  // namespace effect_rules

namespace {

// Both bitmaps non-empty and 24-bit; a wrong format is a programming error
// worth a message while debugging (the whole family shares its text).
bool Usable(const Bitmap& dest, const Bitmap& brush) {
  if (!dest.HasPixels() || !brush.HasPixels()) return false;
  if (dest.GetPixelFormat() == PixelFormat::Bit24 && brush.GetPixelFormat() == PixelFormat::Bit24)
    return true;
  ReportDiagnostic("TRasPainter.PaintBitmap_Saturation( ) - none pf24Bit");
  return false;
}

// The destination pixels under the brush, inclusive corners.
struct Area {
  int32_t x0, y0, x1, y1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
};

Area StampArea(const Bitmap& dest, const Bitmap& brush, int32_t X, int32_t Y) {
  Area a;
  a.x0 = static_cast<int32_t>(std::max<int64_t>(X, 0));
  a.y0 = static_cast<int32_t>(std::max<int64_t>(Y, 0));
  a.x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{X} + brush.Width() - 1, dest.Width() - 1));
  a.y1 =
      static_cast<int32_t>(std::min<int64_t>(int64_t{Y} + brush.Height() - 1, dest.Height() - 1));
  return a;
}

// Calls row(d, b, n) for each destination row under the brush: n pixels
// from d, under the brush pixels from b; rows split over the cores.
template <class Row>
bool StampRows(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, const Row& row) {
  if (!Usable(dest, brush)) return false;
  const Area a = StampArea(dest, brush, X, Y);
  if (a.Empty()) return true;
  const int32_t n = a.x1 - a.x0 + 1;
  ParallelRows(a.y1 - a.y0 + 1, int64_t{n} * 12, [&](int32_t begin, int32_t end) {
    for (int32_t r = begin; r < end; ++r) {
      const int32_t y = a.y0 + r;
      row(dest.ScanLine(y) + 3 * static_cast<size_t>(a.x0),
          brush.ScanLine(static_cast<int32_t>(int64_t{y} - Y)) +
              3 * static_cast<size_t>(int64_t{a.x0} - X),
          n);
    }
  });
  return true;
}

bool LevelStamp(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                uint8_t strength, bool contrast) {
  const auto row = ActiveStampKernels().levels;
  uint8_t levels[256];
  for (int w = 0; w < 256; ++w)
    levels[w] = effect_rules::BrushLevels(static_cast<uint8_t>(w), strength);
  return StampRows(dest, brush, Y, X, [&](uint8_t* d, const uint8_t* b, int32_t n) {
    row(contrast, decrease, strength, levels, d, b, n);
  });
}

}  // namespace

bool PaintBitmap_Effect(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                        int kind, uint8_t strength) {
  switch (kind) {
    case 0:
      return PaintBitmap_Contrast(dest, brush, Y, X, decrease, strength);
    case 1:
      return PaintBitmap_Brightness(dest, brush, Y, X, decrease, strength);
    case 2:
      return PaintBitmap_Saturation(dest, brush, Y, X, decrease, strength);
    default:
      return false;
  }
}

bool PaintBitmap_Saturation(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                            uint8_t strength) {
  const auto row = ActiveStampKernels().saturation;
  return StampRows(dest, brush, Y, X, [&](uint8_t* d, const uint8_t* b, int32_t n) {
    row(decrease, strength, d, b, n);
  });
}

bool PaintBitmap_Brightness(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                            uint8_t strength) {
  return LevelStamp(dest, brush, Y, X, decrease, strength, false);
}

bool PaintBitmap_Contrast(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                          uint8_t strength) {
  return LevelStamp(dest, brush, Y, X, decrease, strength, true);
}

bool PaintBitmap_Blur(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, uint8_t strength) {
  if (!Usable(dest, brush)) return false;
  const int32_t bw = brush.Width(), bh = brush.Height();
  const Area full = StampArea(dest, brush, X, Y);
  if (full.Empty()) return false;

  // The snapshot: every read below sees the pixels as they were before this
  // stamp. Only the part of the brush over the destination is filled; the
  // shrunk area never reads outside it.
  static thread_local Bitmap scratch;
  // Named once here: inside the row workers a thread_local would be theirs.
  Bitmap& snapshot = scratch;
  if (snapshot.Width() != bw || snapshot.Height() != bh) {
    snapshot.Release();
    snapshot.SetSize(bw, bh);
  }
  for (int32_t y = full.y0; y <= full.y1; ++y)
    std::memcpy(
        snapshot.ScanLine(static_cast<int32_t>(int64_t{y} - Y)) + 3 * (int64_t{full.x0} - X),
        dest.ScanLine(y) + 3 * static_cast<size_t>(full.x0),
        static_cast<size_t>(full.x1 - full.x0 + 1) * 3);

  const Area a{full.x0 + 2, full.y0 + 2, full.x1 - 2, full.y1 - 2};
  if (a.x1 - a.x0 < 3 || a.y1 - a.y0 <= 2) return false;
  // The write lands one pixel up and left on an even-sized destination.
  const int32_t ex = dest.Width() % 2 == 0 ? 1 : 0;
  const int32_t ey = dest.Height() % 2 == 0 ? 1 : 0;

  const double s = strength / 255.0;
  double f[256], g[256];
  for (int w = 0; w < 256; ++w) f[w] = w / 255.0 * s, g[w] = 1 - f[w];
  const auto row = ActiveStampKernels().blur;
  const int32_t n = a.x1 - a.x0 + 1;
  // The shrunk area keeps every neighbour inside the brush, so no column is
  // clamped and a row is one run of 3n values.
  const size_t m = 3 * static_cast<size_t>(a.x0 - X);

  ParallelRows(a.y1 - a.y0 + 1, int64_t{n} * 30, [&](int32_t begin, int32_t end) {
    for (int32_t r = begin; r < end; ++r) {
      const int32_t y = a.y0 + r;
      const int32_t by = static_cast<int32_t>(int64_t{y} - Y);
      const BlurRowArgs args{snapshot.ScanLine(std::max(by - 1, 0)) + m,
                             snapshot.ScanLine(by) + m,
                             snapshot.ScanLine(std::min(by + 1, bh - 1)) + m,
                             snapshot.ScanLine(by - ey) + m - 3 * ex,
                             brush.ScanLine(by) + m + 2,
                             f,
                             g,
                             strength};
      row(args, dest.ScanLine(y - ey) + 3 * static_cast<size_t>(a.x0 - ex), n);
    }
  });
  return true;
}

}  // namespace tv
