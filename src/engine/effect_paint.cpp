#include "engine/effect_paint.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cpu.h"
#include "engine/diagnostics.h"
#include "engine/parallel.h"
#include "engine/pixel_ops_avx2.h"
#include "engine/pixel_rules.h"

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

// N = 65025 v -/+ (v - L) S w; Round(N / 65025) = floor((N + 32512) / 65025)
// since 65025 is odd and N / 65025 is never a half.
uint8_t SaturationExact(uint8_t v, uint8_t lightness, uint8_t weight, uint8_t strength,
                        bool decrease) {
  const int64_t d = v - lightness;
  const int64_t sw = int64_t{strength} * weight;
  const int64_t n = decrease ? 65025 * int64_t{v} - d * sw : 65025 * int64_t{v} + d * sw;
  const int64_t t = n + 32512;
  const int64_t q = t >= 0 ? t / 65025 : -((-t + 65024) / 65025);
  return ClampByte(q);
}

uint8_t ContrastPixel(uint8_t v, uint8_t a, bool decrease) {
  int r;
  if (decrease)
    r = v > 125 ? std::max(v - a, 125) : std::min(v + a, 125);
  else
    r = v > 125 ? v + a : v - a;
  return ClampByte(r);
}

uint8_t BlurPixel(uint8_t v, int sum8, uint8_t weight, uint8_t strength) {
  const double s = strength / 255.0;
  const double f = weight / 255.0 * s;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(v * (1 - f) + f * (sum8 / 8.0))));
}

}  // namespace effect_rules

namespace {

// Half to even without a library call (the default rounding mode).
inline int64_t RoundEven(double v) { return _mm_cvtsd_si64(_mm_set_sd(v)); }

// Both bitmaps non-empty and 24-bit; a wrong format is a programming error
// worth a message while debugging (the whole family shares its text).
bool Usable(const Bitmap& dest, const Bitmap& brush) {
  if (!dest.HasPixels() || !brush.HasPixels()) return false;
  if (dest.GetPixelFormat() == PixelFormat::Bit24 && brush.GetPixelFormat() == PixelFormat::Bit24) return true;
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
  a.y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{Y} + brush.Height() - 1, dest.Height() - 1));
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
          brush.ScanLine(static_cast<int32_t>(int64_t{y} - Y)) + 3 * static_cast<size_t>(int64_t{a.x0} - X), n);
    }
  });
  return true;
}

// Calls pixel(d, w) for each destination pixel d under the brush, with w
// the brush weight there.
template <class Pixel>
bool Stamp(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, const Pixel& pixel) {
  return StampRows(dest, brush, Y, X, [&](uint8_t* d, const uint8_t* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i, d += 3, b += 3) pixel(d, b[2]);  // the red byte
  });
}

bool LevelStamp(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                uint8_t strength, bool contrast) {
  if (ActiveSimdLevel() == SimdLevel::Scalar) {
    // The rule as stated, per pixel.
    return Stamp(dest, brush, Y, X, [&](uint8_t* d, uint8_t w) {
      const uint8_t a = effect_rules::BrushLevels(w, strength);
      for (int c = 0; c < 3; ++c)
        d[c] = contrast ? effect_rules::ContrastPixel(d[c], a, decrease)
                        : ClampByte(decrease ? d[c] - a : d[c] + a);
    });
  }
  // The levels depend only on the weight: one table per stamp.
  uint8_t levels[256];
  for (int w = 0; w < 256; ++w) levels[w] = effect_rules::BrushLevels(static_cast<uint8_t>(w), strength);
  if (contrast) {
    // Per (levels, value) the result is a small table too.
    return Stamp(dest, brush, Y, X, [&](uint8_t* d, uint8_t w) {
      const int a = levels[w];
      for (int c = 0; c < 3; ++c) {
        const int v = d[c];
        int r = decrease ? (v > 125 ? std::max(v - a, 125) : std::min(v + a, 125))
                         : (v > 125 ? v + a : v - a);
        d[c] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
      }
    });
  }
  const int sign = decrease ? -1 : 1;
  return Stamp(dest, brush, Y, X, [&](uint8_t* d, uint8_t w) {
    const int a = sign * levels[w];
    for (int c = 0; c < 3; ++c) {
      const int r = d[c] + a;
      d[c] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
    }
  });
}

}  // namespace

bool PaintBitmap_Effect(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                        int kind, uint8_t strength) {
  switch (kind) {
    case 0: return PaintBitmap_Contrast(dest, brush, Y, X, decrease, strength);
    case 1: return PaintBitmap_Brightness(dest, brush, Y, X, decrease, strength);
    case 2: return PaintBitmap_Saturation(dest, brush, Y, X, decrease, strength);
    default: return false;
  }
}

bool PaintBitmap_Saturation(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                            uint8_t strength) {
  if (ActiveSimdLevel() == SimdLevel::Scalar) {
    return Stamp(dest, brush, Y, X, [&](uint8_t* d, uint8_t w) {
      const uint8_t l = static_cast<uint8_t>((std::max({d[0], d[1], d[2]}) + std::min({d[0], d[1], d[2]})) / 2);
      for (int c = 0; c < 3; ++c) d[c] = effect_rules::SaturationReference(d[c], l, w, strength, decrease);
    });
  }
  if (ActiveSimdLevel() == SimdLevel::AVX2) {
    return StampRows(dest, brush, Y, X, [&](uint8_t* d, const uint8_t* b, int32_t n) {
      avx2::SaturationStampRow(decrease, strength, d, b, n);
    });
  }
  // Exact integer form: N = 65025 v -/+ (v - L) S w fits 32 bits; rounding
  // by floor division, shifted to stay non-negative.
  const int32_t sign = decrease ? -1 : 1;
  constexpr int32_t kBias = 65025 * 256;  // N >= -65025 * 255
  return Stamp(dest, brush, Y, X, [&](uint8_t* d, uint8_t w) {
    const int32_t sw = sign * static_cast<int32_t>(strength) * w;
    const int32_t l = (std::max({d[0], d[1], d[2]}) + std::min({d[0], d[1], d[2]})) >> 1;
    for (int c = 0; c < 3; ++c) {
      const int32_t v = d[c];
      const int32_t n = 65025 * v + (v - l) * sw;
      const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(n + 32512 + kBias) / 65025u) - 256;
      d[c] = static_cast<uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
    }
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
    std::memcpy(snapshot.ScanLine(static_cast<int32_t>(int64_t{y} - Y)) + 3 * (int64_t{full.x0} - X),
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
  const SimdLevel level = ActiveSimdLevel();
  const bool reference = level == SimdLevel::Scalar;
  const int32_t n = a.x1 - a.x0 + 1;

  ParallelRows(a.y1 - a.y0 + 1, int64_t{n} * 30, [&](int32_t begin, int32_t end) {
    for (int32_t r = begin; r < end; ++r) {
      const int32_t y = a.y0 + r;
      const int32_t by = static_cast<int32_t>(int64_t{y} - Y);
      const uint8_t* up = snapshot.ScanLine(std::max(by - 1, 0));
      const uint8_t* mid = snapshot.ScanLine(by);
      const uint8_t* down = snapshot.ScanLine(std::min(by + 1, bh - 1));
      const uint8_t* own = snapshot.ScanLine(by - ey);
      const uint8_t* weights = brush.ScanLine(by);
      uint8_t* d = dest.ScanLine(y - ey);
      if (level == SimdLevel::AVX2) {
        // The shrunk area keeps every neighbour inside the brush, so no
        // column is clamped and the row is one run of 3n values.
        const size_t m = 3 * static_cast<size_t>(a.x0 - X);
        avx2::BlurRow(up + m, mid + m, down + m, own + m - 3 * ex, weights + m + 2, f, g,
                      d + 3 * static_cast<size_t>(a.x0 - ex), n);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = a.x0 + i;
        const int32_t bx = static_cast<int32_t>(int64_t{x} - X);
        const int32_t l = 3 * std::max(bx - 1, 0), m = 3 * bx, rr = 3 * std::min(bx + 1, bw - 1);
        const uint8_t w = weights[m + 2];
        const uint8_t* v = own + m - 3 * ex;
        uint8_t* out = d + 3 * static_cast<size_t>(x - ex);
        for (int c = 0; c < 3; ++c) {
          const int sum = up[l + c] + up[m + c] + up[rr + c] + mid[l + c] + mid[rr + c] + down[l + c] +
                          down[m + c] + down[rr + c];
          const double value = v[c] * g[w] + f[w] * (sum / 8.0);
          out[c] = reference ? effect_rules::BlurPixel(v[c], sum, w, strength)
                             : ClampByte(RoundEven(value));
        }
      }
    }
  });
  return true;
}

}  // namespace tv
