#include "engine/transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/parallel.h"
#include "engine/pixel_rules.h"
#include "engine/quick_math.h"
#include "engine/raster.h"
#include "engine/settings_store.h"
#include "engine/transform_kernels.h"

namespace tv {

namespace {

constexpr const char* kSection = "TRasTransformer";

// Resizes without keeping the old pixels (they are about to be overwritten);
// the pixel format stays.
void ResizeDiscarding(Bitmap& b, int32_t w, int32_t h) {
  if (b.Width() == w && b.Height() == h) return;
  const size_t stride = RowStride(w, b.GetPixelFormat());
  if (stride != b.Stride() || stride * static_cast<size_t>(std::max(h, 0)) > b.ByteSize())
    b.Release();
  b.SetSize(w, h);
}

// Makes b a 24-bit w x h bitmap whose pixels are about to be overwritten.
void PrepareDest24(Bitmap& b, int32_t w, int32_t h) {
  if (b.GetPixelFormat() != PixelFormat::Bit24) {
    b.Release();
    b.SetPixelFormat(PixelFormat::Bit24);
  }
  ResizeDiscarding(b, w, h);
}

void FillParallel(Bitmap& b, TColor colour) {
  const PixelBGR c = ColorToPixel(colour);
  const int32_t w = b.Width();
  ParallelRows(b.Height(), static_cast<int64_t>(w) * 3, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      uint8_t* row = b.ScanLine(y);
      if (y == begin) {
        for (int32_t x = 0; x < w; ++x)
          row[3 * x] = c.B, row[3 * x + 1] = c.G, row[3 * x + 2] = c.R;
      } else {
        std::memcpy(row, b.ScanLine(begin), static_cast<size_t>(w) * 3);
      }
    }
  });
}

// Clamped nearest-neighbour index table: Round(i * ratio) into 0..limit-1.
std::vector<int32_t> StretchTable(int32_t n, double ratio, int32_t limit) {
  std::vector<int32_t> t(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double v = std::nearbyint(i * ratio);
    t[static_cast<size_t>(i)] =
        static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(limit - 1)));
  }
  return t;
}

// Kinds of turn with their own exact mapping.
enum class Turn { Quarter, Half, ThreeQuarter, Table };

Turn TurnOf(int32_t normalized) {
  switch (normalized) {
    case 90:
      return Turn::Quarter;
    case 180:
      return Turn::Half;
    case 270:
      return Turn::ThreeQuarter;
    default:
      return Turn::Table;
  }
}

// The even-odd spans [x0, x1) of a polygon on row y, computed exactly as
// FillPolygon fills them (left edges in, right edges out), clipped to
// 0..width. Returns the number of spans written (a quadrilateral has at most 2).
int PolygonRowSpans(const std::array<TPoint, 4>& pts, int64_t y, int32_t width,
                    int32_t spans[][2]) {
  double xs[4];
  int n = 0;
  for (size_t i = 0; i < 4; ++i) {
    const TPoint& p = pts[i];
    const TPoint& q = pts[(i + 1) % 4];
    if (p.Y == q.Y) continue;
    const int64_t lo = std::min(p.Y, q.Y), hi = std::max(p.Y, q.Y);
    if (y < lo || y >= hi) continue;
    xs[n++] = p.X + static_cast<double>(y - p.Y) * (q.X - p.X) / (q.Y - p.Y);
  }
  for (int i = 1; i < n; ++i)  // at most four crossings
    for (int j = i; j > 0 && xs[j] < xs[j - 1]; --j) std::swap(xs[j], xs[j - 1]);
  int count = 0;
  for (int i = 0; i + 1 < n; i += 2) {
    const int64_t x0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(xs[i])), 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(xs[i + 1])), width);
    if (x1 > x0)
      spans[count][0] = static_cast<int32_t>(x0), spans[count++][1] = static_cast<int32_t>(x1);
  }
  return count;
}

// Where destination pixels of the rotation come from: (sx, sy) =
// RotatePoint(c', (x, y), +angle) + (offX, offY); outside the source they
// take the fill colour.
struct RotationMap {
  int32_t cx, cy, offX, offY;
  double cosA, sinA;
  uint8_t* const* srcRows;
  int32_t sw, sh;
  PixelBGR back;

  template <Turn K>
  void Row(uint8_t* drow, int32_t y, int32_t x0, int32_t x1) const {
    const int64_t dy = static_cast<int64_t>(y) - cy;
    const double dySin = static_cast<double>(dy) * sinA, dyCos = static_cast<double>(dy) * cosA;
    for (int32_t x = x0; x < x1; ++x) {
      uint8_t* p = drow + 3 * static_cast<size_t>(x);
      const int64_t dx = static_cast<int64_t>(x) - cx;
      int64_t ox, oy;
      if constexpr (K == Turn::Quarter) {
        ox = -dy, oy = dx;
      } else if constexpr (K == Turn::Half) {
        ox = -dx, oy = -dy;
      } else if constexpr (K == Turn::ThreeQuarter) {
        ox = dy, oy = -dx;
      } else {
        // The same products and differences as RotatePoint, in the same order.
        const double fx = static_cast<double>(dx);
        ox = RoundEven(fx * cosA - dySin);
        oy = RoundEven(dyCos + fx * sinA);
      }
      const int64_t sx = cx + ox + offX, sy = cy + oy + offY;
      if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
        const uint8_t* s = srcRows[sy] + 3 * sx;
        p[0] = s[0], p[1] = s[1], p[2] = s[2];
      } else {
        p[0] = back.B, p[1] = back.G, p[2] = back.R;
      }
    }
  }

  void Run(Turn kind, uint8_t* drow, int32_t y, int32_t x0, int32_t x1) const {
    switch (kind) {
      case Turn::Quarter:
        Row<Turn::Quarter>(drow, y, x0, x1);
        break;
      case Turn::Half:
        Row<Turn::Half>(drow, y, x0, x1);
        break;
      case Turn::ThreeQuarter:
        Row<Turn::ThreeQuarter>(drow, y, x0, x1);
        break;
      case Turn::Table:
        Row<Turn::Table>(drow, y, x0, x1);
        break;
    }
  }
};

}  // namespace

bool TRasTransformer::StretchBitmap(Bitmap* source, Bitmap* dest) {
  if (IsEmptyBitmap(source) || IsEmptyBitmap(dest)) return false;
  if (source == dest) return true;  // same size: every pixel maps to itself
  try {
    ScopedPixelFormat s24(*source, PixelFormat::Bit24);
    ScopedPixelFormat d24(*dest, PixelFormat::Bit24);
    const int32_t sw = source->Width(), sh = source->Height();
    const int32_t dw = dest->Width(), dh = dest->Height();
    const double rx = static_cast<double>(sw) / dw, ry = static_cast<double>(sh) / dh;
    const std::vector<int32_t> cols = StretchTable(dw, rx, sw);
    const std::vector<int32_t> rows = StretchTable(dh, ry, sh);
    // Byte offsets of the source columns, once for all rows.
    std::vector<int32_t> offsets(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) offsets[i] = 3 * cols[i];
    const TransformKernels& kernels = ActiveTransformKernels();
    // For the shuffle rows: the leading groups of four destination pixels
    // whose source bytes lie within 32 bytes inside the source row, with the
    // byte masks that pick them (the same for every row). At least two
    // pixels stay after the groups for the bytes their 16-byte stores spill.
    std::vector<int32_t> starts;
    std::vector<uint8_t> masks;
    if (kernels.shuffleGroups) {
      const int64_t rowBytes = 3 * static_cast<int64_t>(sw);
      for (int32_t j = 0; 4 * static_cast<int64_t>(j) + 6 <= dw; ++j) {
        const int32_t base = offsets[4 * static_cast<size_t>(j)];
        if (offsets[4 * static_cast<size_t>(j) + 3] + 3 - base > 32 || base + 32 > rowBytes) break;
        starts.push_back(base);
        uint8_t m[32];
        std::memset(m, 0x80, sizeof m);
        for (int i = 0; i < 12; ++i) {
          const int32_t at = offsets[4 * static_cast<size_t>(j) + i / 3] + i % 3 - base;
          m[at < 16 ? i : 16 + i] = static_cast<uint8_t>(at % 16);
        }
        masks.insert(masks.end(), m, m + 32);
      }
    }
    const StretchRow plan{offsets.data(), dw, starts.data(), masks.data(),
                          static_cast<int32_t>(starts.size())};
    ParallelRows(dh, static_cast<int64_t>(dw) * 6, [&](int32_t begin, int32_t end) {
      for (int32_t y = begin; y < end; ++y)
        kernels.stretch(plan, source->ScanLine(rows[static_cast<size_t>(y)]), dest->ScanLine(y),
                        source->ScanLine(rows[static_cast<size_t>(std::min(y + 1, end - 1))]));
    });
  } catch (const std::exception&) {
    // The formats are back; the walk reports success once started.
  }
  return true;
}

bool TRasTransformer::ResizeTo(Bitmap* source, Bitmap* dest, int32_t width, int32_t height) {
  if (IsEmptyBitmap(source) || !dest || width <= 0 || height <= 0) return false;
  if (source == dest) return ResizeInPlace(source, width, height);
  ResizeDiscarding(*dest, width, height);
  return StretchBitmap(source, dest);
}

bool TRasTransformer::ResizeInPlace(Bitmap* bitmap, int32_t width, int32_t height) {
  if (IsEmptyBitmap(bitmap) || width <= 0 || height <= 0) return false;
  // The old pixels move to the copy instead of being duplicated.
  Bitmap copy;
  copy.Swap(*bitmap);
  bitmap->SetPixelFormat(copy.GetPixelFormat());
  return ResizeTo(&copy, bitmap, width, height);
}

bool TRasTransformer::ScaleTo(Bitmap* source, Bitmap* dest, double factor) {
  if (IsEmptyBitmap(source) || !dest || !(factor > 0)) return false;
  const double w = std::nearbyint(factor * source->Width());
  const double h = std::nearbyint(factor * source->Height());
  // A size of nothing or beyond int32 would destroy the destination.
  if (!(w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX)) return false;
  if (source == dest)
    return ResizeInPlace(source, static_cast<int32_t>(w), static_cast<int32_t>(h));
  return ResizeTo(source, dest, static_cast<int32_t>(w), static_cast<int32_t>(h));
}

bool TRasTransformer::ScaleInPlace(Bitmap* bitmap, double factor) {
  return ScaleTo(bitmap, bitmap, factor);
}

bool TRasTransformer::RotateBitmap(Bitmap* source, Bitmap* dest, int32_t angle) {
  if (angle == 0 || angle == 360) {
    if (source && dest && source != dest) dest->Assign(*source);
    return false;
  }
  if (IsEmptyBitmap(source) || !dest || source == dest || source->Width() > kMaxPixelWidth)
    return false;
  ScopedPixelFormat s24(*source, PixelFormat::Bit24);
  const int32_t sw = source->Width(), sh = source->Height();
  const TPoint c{sw / 2, sh / 2};

  std::array<TPoint, 4> corners;
  TRect b;
  RotateRect(c, -angle, TRect{0, 0, sw, sh}, corners, b);
  const int32_t dw =
      static_cast<int32_t>(std::min<int64_t>(int64_t{b.Right} - b.Left + 1, kMaxPixelWidth));
  const int32_t dh = b.Bottom - b.Top + 1;
  for (TPoint& p : corners) p.X -= b.Left, p.Y -= b.Top;
  const TPoint cs{c.X - b.Left, c.Y - b.Top};

  PrepareDest24(*dest, dw, dh);
  std::vector<uint8_t*> rows(static_cast<size_t>(sh));  // the cached scan lines
  for (int32_t y = 0; y < sh; ++y) rows[static_cast<size_t>(y)] = source->ScanLine(y);
  const int32_t turn = NormalizeDegrees(angle);
  const PixelBGR back = ColorToPixel(RotateBackColor);
  const RotationMap map{cs.X,        cs.Y, b.Left, b.Top, CosTable()[turn], SinTable()[turn],
                        rows.data(), sw,   sh,     back};
  const Turn kind = TurnOf(turn);

  // The rule: fill with RotateBackColor, paint the turned rectangle white as
  // the platform's Polygon does with pen and brush white (even-odd interior
  // plus one-pixel outline), then map every white pixel back to the source.
  // Without the outline a quarter turn would lose the source's first column.
  // Done here without painting and re-reading: each row is filled and its
  // interior spans mapped, then the outline pixels are mapped. A white fill
  // colour leaves every pixel white, so every pixel is mapped.
  const bool allWhite = back.B == 0xFF && back.G == 0xFF && back.R == 0xFF;
  // The vector form of the table mapping works with 32-bit byte offsets and
  // coordinates; every value stays far below 2^31 for such sizes.
  constexpr int32_t kVectorLimit = 1 << 24;
  const auto rotateInside = ActiveTransformKernels().rotateInside;
  const bool vector = kind == Turn::Table && rotateInside != nullptr &&
                      source->ByteSize() < (size_t{1} << 31) && dw < kVectorLimit &&
                      dh < kVectorLimit && std::abs(b.Left) < kVectorLimit &&
                      std::abs(b.Top) < kVectorLimit;
  // Source point for ox = oy = 0 is (cs + B.Left, cs + B.Top), the source's centre.
  const avx2::RotationRow vrow{
      source->ScanLine(0),
      static_cast<int32_t>(source->Stride()),
      static_cast<int32_t>(c.Y * static_cast<int64_t>(source->Stride()) + 3 * c.X),
      cs.X,
      map.cosA,
      map.sinA};

  // The part of [x0, x1) on row y whose source points lie inside the
  // source, found with the map's own arithmetic. Each of the four bounds is
  // a monotone function of x (products with a fixed factor, a fixed
  // difference and rounding all keep order), so each holds on a prefix or a
  // suffix of the span and their intersection is one interval.
  auto insideInterval = [&](int32_t y, int32_t x0, int32_t x1, int32_t& p, int32_t& q) {
    const double dy = static_cast<double>(static_cast<int64_t>(y) - cs.Y);
    const double dySin = dy * map.sinA, dyCos = dy * map.cosA;
    auto holds = [&](int k, int32_t x) {
      const double fx = static_cast<double>(static_cast<int64_t>(x) - cs.X);
      switch (k) {
        case 0:
          return int64_t{cs.X} + RoundEven(fx * map.cosA - dySin) + b.Left >= 0;
        case 1:
          return int64_t{cs.X} + RoundEven(fx * map.cosA - dySin) + b.Left < sw;
        case 2:
          return int64_t{cs.Y} + RoundEven(dyCos + fx * map.sinA) + b.Top >= 0;
        default:
          return int64_t{cs.Y} + RoundEven(dyCos + fx * map.sinA) + b.Top < sh;
      }
    };
    p = x0, q = x1;
    for (int k = 0; k < 4; ++k) {
      const bool first = holds(k, x0), last = holds(k, x1 - 1);
      if (first && last) continue;
      if (!first && !last) {
        q = p;
        return;
      }
      int32_t lo = x0, hi = x1 - 1;  // holds(lo) == first, holds(hi) == last
      while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        (holds(k, mid) == first ? lo : hi) = mid;
      }
      if (first)
        q = std::min(q, hi);
      else
        p = std::max(p, hi);
    }
    q = std::max(p, q);
  };
  auto mapPiece = [&](uint8_t* d, int32_t y, int32_t x0, int32_t x1) {
    if (!vector) return map.Run(kind, d, y, x0, x1);
    const double dy = static_cast<double>(static_cast<int64_t>(y) - cs.Y);
    rotateInside(vrow, dy * map.sinA, dy * map.cosA, d, x0, x1);
  };

  // One row of the fill colour to copy from.
  std::vector<uint8_t> backRow(3 * static_cast<size_t>(dw));
  for (size_t i = 0; i < backRow.size(); i += 3)
    backRow[i] = back.B, backRow[i + 1] = back.G, backRow[i + 2] = back.R;
  // A destination row reads along a slanted line through many source rows,
  // each on its own memory page; tiles of kBand rows by kTile columns keep
  // the source pixels they read on few pages.
  constexpr int32_t kBand = 32, kTile = 128;
  ParallelRows(dh, static_cast<int64_t>(dw) * 6, [&](int32_t begin, int32_t end) {
    for (int32_t band = begin; band < end; band += kBand) {
      const int32_t bandEnd = std::min(band + kBand, end);
      // Per row the pieces to map, left to right; the rest of the row takes
      // the fill colour.
      int32_t pieces[kBand][2][2];
      int count[kBand];
      for (int32_t y = band; y < bandEnd; ++y) {
        const int32_t r = y - band;
        int32_t spans[2][2];
        int n = 1;
        if (allWhite)
          spans[0][0] = 0, spans[0][1] = dw;
        else
          n = PolygonRowSpans(corners, y, dw, spans);
        count[r] = 0;
        for (int i = 0; i < n; ++i) {
          int32_t p = spans[i][0], q = spans[i][1];
          if (vector) insideInterval(y, p, q, p, q);
          if (p < q) pieces[r][count[r]][0] = p, pieces[r][count[r]++][1] = q;
        }
        uint8_t* d = dest->ScanLine(y);
        int32_t filled = 0;
        for (int i = 0; i <= count[r]; ++i) {
          const int32_t gapEnd = i < count[r] ? pieces[r][i][0] : dw;
          if (gapEnd > filled)
            std::memcpy(d + 3 * static_cast<size_t>(filled),
                        backRow.data() + 3 * static_cast<size_t>(filled),
                        3 * static_cast<size_t>(gapEnd - filled));
          if (i < count[r]) filled = pieces[r][i][1];
        }
      }
      for (int32_t tx = 0; tx < dw; tx += kTile) {
        const int32_t tx1 = std::min(tx + kTile, dw);
        for (int32_t y = band; y < bandEnd; ++y) {
          const int32_t r = y - band;
          for (int i = 0; i < count[r]; ++i) {
            const int32_t x0 = std::max(pieces[r][i][0], tx), x1 = std::min(pieces[r][i][1], tx1);
            if (x0 < x1) mapPiece(dest->ScanLine(y), y, x0, x1);
          }
        }
      }
    }
  });
  if (!allWhite) {
    for (size_t i = 0; i < 4; ++i)
      ForEachLinePixel(corners[i], corners[(i + 1) % 4], [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= dw || y >= dh) return;
        const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
        map.Run(kind, dest->ScanLine(yi), yi, xi, xi + 1);
      });
  }
  return true;
}

bool TRasTransformer::RotateInPlace(Bitmap* bitmap, int32_t angle) {
  if (!bitmap) return false;
  Bitmap copy(*bitmap);
  return RotateBitmap(&copy, bitmap, angle);
}

bool TRasTransformer::CropBitmap(Bitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                 int32_t height) {
  if (IsEmptyBitmap(bitmap) || x < 0 || y < 0) return false;
  const int32_t w = static_cast<int64_t>(x) + width > bitmap->Width() ? bitmap->Width() - x : width;
  const int32_t h =
      static_cast<int64_t>(y) + height > bitmap->Height() ? bitmap->Height() - y : height;
  if (w <= 0 || h <= 0) return false;
  try {
    const PixelFormat format = bitmap->GetPixelFormat();
    const int bits = BitsPerPixel(format);
    if (bits < 8) {
      // Pixels smaller than a byte: crop a 24-bit copy (these formats survive
      // the round trip unchanged).
      Bitmap work(*bitmap);
      work.SetPixelFormat(PixelFormat::Bit24);
      if (!CropBitmap(&work, x, y, width, height)) return false;
      work.SetPixelFormat(format);
      bitmap->Swap(work);
      return true;
    }
    const size_t bpp = static_cast<size_t>(bits) / 8;
    Bitmap cropped(w, h, format);
    for (int32_t r = 0; r < h; ++r)
      std::memcpy(cropped.ScanLine(r), bitmap->ScanLine(y + r) + bpp * static_cast<size_t>(x),
                  bpp * static_cast<size_t>(w));
    bitmap->Swap(cropped);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRasTransformer::CanvasResize(Bitmap* source, Bitmap* dest, TColor fill, int anchor,
                                   int32_t width, int32_t height) {
  if (IsEmptyBitmap(source) || !dest) return false;
  Bitmap copy;
  if (source == dest) {
    copy.Swap(*source);
    copy.SetPixelFormat(PixelFormat::Bit24);
    source = &copy;
  }
  ScopedPixelFormat s24(*source, PixelFormat::Bit24);
  PrepareDest24(*dest, width, height);
  if (IsEmptyBitmap(dest)) return true;
  FillParallel(*dest, fill);
  const int32_t sw = source->Width(), sh = source->Height();
  const int32_t hw = sw / 2, hh = sh / 2, dw = dest->Width(), dh = dest->Height();
  int64_t left, top;
  switch (anchor) {
    case 0:
      left = dw / 2 - hw, top = dh / 2 - hh;
      break;
    case 1:
      left = 0, top = dh / 2 - hh;
      break;
    case 2:
      left = dw / 2 - hw, top = 0;
      break;
    case 3:
      left = int64_t{dw} - sw, top = dh / 2 - hh;
      break;
    case 4:
      left = dw / 2 - hw, top = int64_t{dh} - sh;
      break;
    case 5:
      left = 0, top = 0;
      break;
    case 6:
      left = int64_t{dw} - sw, top = 0;
      break;
    case 7:
      left = 0, top = int64_t{dh} - sh;
      break;
    case 8:
      left = int64_t{dw} - sw, top = int64_t{dh} - sh;
      break;
    default:
      return true;
  }
  // Cut what falls outside the destination.
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + sw, dw);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + sh, dh);
  if (x1 <= x0 || y1 <= y0) return true;
  for (int64_t y = y0; y < y1; ++y)
    std::memcpy(dest->ScanLine(static_cast<int32_t>(y)) + 3 * x0,
                source->ScanLine(static_cast<int32_t>(y - top)) + 3 * (x0 - left),
                static_cast<size_t>(x1 - x0) * 3);
  return true;
}

TPoint TRasTransformer::RotatePoint(int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t angle) {
  const int64_t dx = int64_t{x} - cx, dy = int64_t{y} - cy;
  int64_t ox, oy;
  const int32_t a = NormalizeDegrees(angle);
  switch (a) {
    case 90:
      ox = -dy, oy = dx;
      break;
    case 180:
      ox = -dx, oy = -dy;
      break;
    case 270:
      ox = dy, oy = -dx;
      break;
    default: {
      const double c = CosTable()[a], s = SinTable()[a];
      const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
      ox = static_cast<int64_t>(std::nearbyint(fx * c - fy * s));
      oy = static_cast<int64_t>(std::nearbyint(fy * c + fx * s));
    }
  }
  return TPoint{static_cast<int32_t>(cx + ox), static_cast<int32_t>(cy + oy)};
}

void TRasTransformer::RotateRect(TPoint centre, int32_t angle, const TRect& rect,
                                 std::array<TPoint, 4>& corners, TRect& bounds) {
  const TPoint in[4] = {{rect.Left, rect.Top},
                        {rect.Right, rect.Top},
                        {rect.Right, rect.Bottom},
                        {rect.Left, rect.Bottom}};
  bounds = rect;
  for (int i = 0; i < 4; ++i) {
    corners[i] = RotatePoint(centre.X, centre.Y, in[i].X, in[i].Y, angle);
    bounds.Left = std::min(bounds.Left, corners[i].X);
    bounds.Top = std::min(bounds.Top, corners[i].Y);
    bounds.Right = std::max(bounds.Right, corners[i].X);
    bounds.Bottom = std::max(bounds.Bottom, corners[i].Y);
  }
}

void TRasTransformer::LoadSettings(SettingsStore& store) {
  mRasTransformer = store.ReadInteger(kSection, "mRasTransformer", 0);
}

void TRasTransformer::SaveSettings(SettingsStore& store) {
  store.WriteInteger(kSection, "mRasTransformer", mRasTransformer);
}

}  // namespace tv
