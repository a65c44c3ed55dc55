#include "engine/colour_quantiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace tv {

namespace {

// ---- exact palette ----------------------------------------------------------

// Open addressing over 1024 slots: never more than 257 keys go in.
bool ExactPalette(const Bitmap& b, size_t maxColours, QuantisedImage& out) {
  constexpr uint32_t kSlots = 1024, kEmpty = 0xFFFFFFFF;
  std::array<uint32_t, kSlots> keys;
  std::array<uint8_t, kSlots> values{};
  keys.fill(kEmpty);
  out.Indices.resize(static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()));
  uint8_t* idx = out.Indices.data();
  uint32_t lastKey = kEmpty;
  uint8_t lastValue = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x, p += 3) {
      const uint32_t key = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
      if (key != lastKey) {
        uint32_t slot = (key * 2654435761u) >> 22;
        while (keys[slot] != key && keys[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
        if (keys[slot] == kEmpty) {
          if (out.Palette.size() == maxColours) return false;
          keys[slot] = key;
          values[slot] = static_cast<uint8_t>(out.Palette.size());
          out.Palette.push_back({p[0], p[1], p[2]});
        }
        lastKey = key, lastValue = values[slot];
      }
      *idx++ = lastValue;
    }
  }
  return true;
}

// ---- histograms ---------------------------------------------------------------

// Wu's moments over 32 levels per channel, index 0 of each axis left empty
// for the cumulative sums.
constexpr int kSide = 33;
constexpr int kWuCells = kSide * kSide * kSide;
inline int WuIndex(int r, int g, int b) { return (r * kSide + g) * kSide + b; }

struct Sum4 {
  int64_t w = 0, r = 0, g = 0, b = 0;
  Sum4 operator-(const Sum4& o) const { return {w - o.w, r - o.r, g - o.g, b - o.b}; }
};

struct WuMoments {
  std::vector<int64_t> w, r, g, b;
  std::vector<double> m2;
  WuMoments() : w(kWuCells), r(kWuCells), g(kWuCells), b(kWuCells), m2(kWuCells) {}
};

// 64 levels per channel: count and channel sums of the pixels in each cell,
// so that a cell's mean is exact.
constexpr int kFineBits = 6;
constexpr int kFineCells = 1 << (3 * kFineBits);
struct FineCell {
  uint32_t n;
  uint64_t r, g, b;  // a large flat picture can put billions of levels in one cell
};

void BuildHistograms(const Bitmap& bm, WuMoments& wu, std::vector<FineCell>& fine) {
  for (int32_t y = 0; y < bm.Height(); ++y) {
    const uint8_t* p = bm.ScanLine(y);
    for (int32_t x = 0; x < bm.Width(); ++x, p += 3) {
      const int b = p[0], g = p[1], r = p[2];
      const int i = WuIndex((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
      ++wu.w[i], wu.r[i] += r, wu.g[i] += g, wu.b[i] += b;
      wu.m2[i] += static_cast<double>(r * r + g * g + b * b);
      FineCell& c = fine[static_cast<size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
      ++c.n, c.r += static_cast<uint64_t>(r), c.g += static_cast<uint64_t>(g),
          c.b += static_cast<uint64_t>(b);
    }
  }
  // Cumulative sums along each axis in turn: entry (r, g, b) then holds the
  // moments of the box [1, r] x [1, g] x [1, b].
  auto accumulate = [&](int stride) {
    for (int i = 0; i < kWuCells; ++i) {
      const int axis = (i / stride) % kSide;
      if (axis == 0) continue;
      const int j = i - stride;
      wu.w[i] += wu.w[j], wu.r[i] += wu.r[j], wu.g[i] += wu.g[j], wu.b[i] += wu.b[j];
      wu.m2[i] += wu.m2[j];
    }
  };
  accumulate(1);
  accumulate(kSide);
  accumulate(kSide * kSide);
}

// ---- Wu's box split -------------------------------------------------------------

// Cells (r0, r1] x (g0, g1] x (b0, b1] of the 32-level grid.
struct Box {
  int lo[3], hi[3];  // per axis r, g, b
};

template <class V>
auto BoxSum(const Box& x, const std::vector<V>& m) {
  const int r0 = x.lo[0], r1 = x.hi[0], g0 = x.lo[1], g1 = x.hi[1], b0 = x.lo[2], b1 = x.hi[2];
  return m[WuIndex(r1, g1, b1)] - m[WuIndex(r1, g1, b0)] - m[WuIndex(r1, g0, b1)] +
         m[WuIndex(r1, g0, b0)] - m[WuIndex(r0, g1, b1)] + m[WuIndex(r0, g1, b0)] +
         m[WuIndex(r0, g0, b1)] - m[WuIndex(r0, g0, b0)];
}

Sum4 Moments(const Box& x, const WuMoments& wu) {
  return {BoxSum(x, wu.w), BoxSum(x, wu.r), BoxSum(x, wu.g), BoxSum(x, wu.b)};
}

double SquaredSum(const Sum4& s) {
  return static_cast<double>(s.r) * s.r + static_cast<double>(s.g) * s.g +
         static_cast<double>(s.b) * s.b;
}

// Sum of squared distances from the box's mean; 0 for a single cell, which
// cannot be split.
double Variance(const Box& x, const WuMoments& wu) {
  if ((x.hi[0] - x.lo[0]) * (x.hi[1] - x.lo[1]) * (x.hi[2] - x.lo[2]) <= 1) return 0;
  const Sum4 s = Moments(x, wu);
  if (s.w == 0) return 0;
  return BoxSum(x, wu.m2) - SquaredSum(s) / static_cast<double>(s.w);
}

// Splits a into a and b along the axis and plane that leave the least
// variance (the most between-part weight); false when no plane separates
// pixels.
bool Cut(Box& a, Box& b, const WuMoments& wu) {
  const Sum4 whole = Moments(a, wu);
  double best = -1;
  int bestAxis = -1, bestAt = -1;
  for (int axis = 0; axis < 3; ++axis) {
    for (int at = a.lo[axis] + 1; at < a.hi[axis]; ++at) {
      Box lower = a;
      lower.hi[axis] = at;
      const Sum4 l = Moments(lower, wu);
      const Sum4 u = whole - l;
      if (l.w == 0 || u.w == 0) continue;
      const double score =
          SquaredSum(l) / static_cast<double>(l.w) + SquaredSum(u) / static_cast<double>(u.w);
      if (score > best) best = score, bestAxis = axis, bestAt = at;
    }
  }
  if (bestAxis < 0) return false;
  b = a;
  a.hi[bestAxis] = bestAt;
  b.lo[bestAxis] = bestAt;
  return true;
}

struct Centre {
  double r, g, b;
};

std::vector<Centre> WuPalette(const WuMoments& wu, size_t k) {
  std::vector<Box> boxes{Box{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}}};
  std::vector<double> spread{Variance(boxes[0], wu)};
  while (boxes.size() < k) {
    const size_t next =
        static_cast<size_t>(std::max_element(spread.begin(), spread.end()) - spread.begin());
    if (spread[next] <= 0) break;
    Box other;
    if (!Cut(boxes[next], other, wu)) {
      spread[next] = 0;
      continue;
    }
    spread[next] = Variance(boxes[next], wu);
    boxes.push_back(other);
    spread.push_back(Variance(other, wu));
  }
  std::vector<Centre> centres;
  for (const Box& x : boxes) {
    const Sum4 s = Moments(x, wu);
    if (s.w == 0) continue;
    const double w = static_cast<double>(s.w);
    centres.push_back({s.r / w, s.g / w, s.b / w});
  }
  return centres;
}

// ---- nearest centre -----------------------------------------------------------

inline double Dist2(double r, double g, double b, const Centre& c) {
  const double dr = r - c.r, dg = g - c.g, db = b - c.b;
  return dr * dr + dg * dg + db * db;
}

// Per centre the others by distance, so that a search starting at a known
// centre c can stop once a centre lies twice as far from c as the point does
// (the triangle inequality rules out everything beyond).
struct NeighbourOrder {
  size_t k;
  std::vector<double> between;  // squared distance, k x k
  std::vector<uint16_t> order;  // k x k, nearest first (the centre itself first)

  explicit NeighbourOrder(const std::vector<Centre>& c)
      : k(c.size()), between(k * k), order(k * k) {
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j) between[i * k + j] = Dist2(c[i].r, c[i].g, c[i].b, c[j]);
    for (size_t i = 0; i < k; ++i) {
      uint16_t* o = &order[i * k];
      std::iota(o, o + k, uint16_t{0});
      const double* d = &between[i * k];
      std::stable_sort(o, o + k, [d](uint16_t x, uint16_t y) { return d[x] < d[y]; });
    }
  }

  // The nearest centre to (r, g, b), starting from centre `from`; ties go to
  // the lower index.
  size_t Nearest(double r, double g, double b, size_t from, const std::vector<Centre>& c) const {
    const double d0 = Dist2(r, g, b, c[from]);
    const double limit = 4 * d0;
    size_t best = from;
    double bestD = d0;
    const uint16_t* o = &order[from * k];
    const double* d = &between[from * k];
    for (size_t n = 0; n < k; ++n) {
      const size_t j = o[n];
      if (d[j] > limit) break;
      const double dj = Dist2(r, g, b, c[j]);
      if (dj < bestD || (dj == bestD && j < best)) best = j, bestD = dj;
    }
    return best;
  }
};

size_t NearestByScan(double r, double g, double b, const std::vector<Centre>& c) {
  size_t best = 0;
  double bestD = Dist2(r, g, b, c[0]);
  for (size_t j = 1; j < c.size(); ++j) {
    const double d = Dist2(r, g, b, c[j]);
    if (d < bestD) best = j, bestD = d;
  }
  return best;
}

// ---- k-means over weighted points ---------------------------------------------

// A point of the k-means: one distinct colour, or when there are too many of
// those one fine cell; n pixels whose channel sums are given, so that a
// centre moved to the mean of its points sits at the mean of their pixels.
struct Point {
  uint32_t n;
  uint64_t r, g, b;   // channel sums
  double mr, mg, mb;  // mean
};

// The distinct colours with their counts, or false when there are more than
// the table takes (then the fine cells stand in).
bool DistinctColours(const Bitmap& bm, std::vector<Point>& points) {
  constexpr uint32_t kMax = 1 << 16, kSlots = 1 << 17, kEmpty = 0xFFFFFFFF;
  std::vector<uint32_t> keys(kSlots, kEmpty), counts(kSlots, 0);
  uint32_t distinct = 0;
  for (int32_t y = 0; y < bm.Height(); ++y) {
    const uint8_t* p = bm.ScanLine(y);
    for (int32_t x = 0; x < bm.Width(); ++x, p += 3) {
      const uint32_t key = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
      uint32_t slot = (key * 2654435761u) >> 15;
      while (keys[slot] != key && keys[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == kEmpty) {
        if (++distinct > kMax) return false;
        keys[slot] = key;
      }
      ++counts[slot];
    }
  }
  // In key order, so that the result does not depend on the hash layout.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < kSlots; ++i)
    if (keys[i] != kEmpty) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  for (uint32_t i : order) {
    const uint32_t k = keys[i], n = counts[i];
    const uint32_t b = k & 255, g = (k >> 8) & 255, r = k >> 16;
    points.push_back(
        {n, uint64_t{r} * n, uint64_t{g} * n, uint64_t{b} * n, double(r), double(g), double(b)});
  }
  return true;
}

void CellPoints(const std::vector<FineCell>& fine, std::vector<Point>& points) {
  for (const FineCell& f : fine) {
    if (f.n == 0) continue;
    const double n = f.n;
    points.push_back({f.n, f.r, f.g, f.b, f.r / n, f.g / n, f.b / n});
  }
}

// Boxes of the coarse grid can run out before the palette does (a picture
// of many close colours): the rest start at the points that the palette so
// far serves worst.
void AddSeeds(const std::vector<Point>& points, std::vector<Centre>& centres, size_t k) {
  if (centres.size() >= k) return;
  std::vector<double> err(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& q = points[i];
    err[i] = q.n * Dist2(q.mr, q.mg, q.mb, centres[NearestByScan(q.mr, q.mg, q.mb, centres)]);
  }
  while (centres.size() < k) {
    const size_t i = static_cast<size_t>(std::max_element(err.begin(), err.end()) - err.begin());
    if (err[i] <= 0) break;
    const Centre added{points[i].mr, points[i].mg, points[i].mb};
    centres.push_back(added);
    for (size_t j = 0; j < points.size(); ++j)
      err[j] =
          std::min(err[j], points[j].n * Dist2(points[j].mr, points[j].mg, points[j].mb, added));
  }
}

// Lloyd's rounds: each point goes to its nearest centre, each centre to the
// mean of its points' pixels; every round lowers the total squared error.
void Refine(const std::vector<Point>& points, std::vector<Centre>& centres) {
  constexpr int kRounds = 12;
  std::vector<uint16_t> owner(points.size());
  for (size_t i = 0; i < points.size(); ++i)
    owner[i] =
        static_cast<uint16_t>(NearestByScan(points[i].mr, points[i].mg, points[i].mb, centres));
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Sum4> sums(centres.size());
    for (size_t i = 0; i < points.size(); ++i) {
      Sum4& s = sums[owner[i]];
      const Point& q = points[i];
      s.w += q.n, s.r += static_cast<int64_t>(q.r), s.g += static_cast<int64_t>(q.g),
          s.b += static_cast<int64_t>(q.b);
    }
    for (size_t j = 0; j < centres.size(); ++j) {
      if (sums[j].w == 0) continue;  // keeps its place; it may win points later
      const double w = static_cast<double>(sums[j].w);
      centres[j] = {sums[j].r / w, sums[j].g / w, sums[j].b / w};
    }
    const NeighbourOrder near(centres);
    size_t moved = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& q = points[i];
      const uint16_t j = static_cast<uint16_t>(near.Nearest(q.mr, q.mg, q.mb, owner[i], centres));
      moved += j != owner[i];
      owner[i] = j;
    }
    if (moved == 0) break;
  }
}

}  // namespace

QuantisedImage QuantiseColours(const Bitmap& b, int maxColours) {
  const size_t k = static_cast<size_t>(std::clamp(maxColours, 1, 256));
  QuantisedImage out;
  if (!b.HasPixels()) return out;
  if (ExactPalette(b, k, out)) {
    out.Exact = true;
    return out;
  }
  out.Palette.clear();

  WuMoments wu;
  std::vector<FineCell> fine(kFineCells, FineCell{0, 0, 0, 0});
  BuildHistograms(b, wu, fine);
  std::vector<Centre> centres = WuPalette(wu, k);
  std::vector<Point> points;
  if (!DistinctColours(b, points)) CellPoints(fine, points);
  AddSeeds(points, centres, k);
  Refine(points, centres);

  std::vector<Centre> palette(centres.size());
  for (size_t j = 0; j < centres.size(); ++j) {
    const auto byte = [](double v) {
      return static_cast<double>(std::clamp<long>(std::lround(v), 0, 255));
    };
    palette[j] = {byte(centres[j].r), byte(centres[j].g), byte(centres[j].b)};
    out.Palette.push_back({static_cast<uint8_t>(palette[j].b), static_cast<uint8_t>(palette[j].g),
                           static_cast<uint8_t>(palette[j].r)});
  }
  // Each pixel's search starts at the colour nearest its fine cell's mean,
  // which is near the pixel, so few other colours need a look.
  const NeighbourOrder near(palette);
  std::vector<int16_t> start(kFineCells, -1);
  uint8_t* idx = out.Indices.data();
  uint32_t lastKey = 0xFFFFFFFF;
  uint8_t last = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x, p += 3) {
      const uint32_t key = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
      if (key != lastKey) {
        const uint32_t cell = (p[2] >> 2) << 12 | (p[1] >> 2) << 6 | (p[0] >> 2);
        if (start[cell] < 0) {
          const FineCell& f = fine[cell];
          const double n = f.n;
          start[cell] = static_cast<int16_t>(NearestByScan(f.r / n, f.g / n, f.b / n, palette));
        }
        last = static_cast<uint8_t>(
            near.Nearest(p[2], p[1], p[0], static_cast<size_t>(start[cell]), palette));
        lastKey = key;
      }
      *idx++ = last;
    }
  }
  return out;
}

namespace {

// The nearest palette colour by a full scan: the reference.
class NearestByFullScan {
 public:
  explicit NearestByFullScan(const std::vector<PixelBGR>& palette) : palette_(palette) {}

  uint8_t Find(int r, int g, int b) const {
    int best = 0, bestD = INT32_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int dr = r - palette_[i].R, dg = g - palette_[i].G, db = b - palette_[i].B;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestD) bestD = d, best = static_cast<int>(i);
    }
    return static_cast<uint8_t>(best);
  }

 private:
  const std::vector<PixelBGR>& palette_;
};

// The same answer from a short list per cell of a 16 x 16 x 16 grid over the
// colour cube: the colours that can be nearest to some point of the cell
// (those no farther from the cell than the farthest point of the cell is
// from its best-placed colour), in palette order, so that ties still go to
// the lower index. Lists are made when a cell is first needed.
class NearestByCell {
 public:
  explicit NearestByCell(const std::vector<PixelBGR>& palette)
      : palette_(palette), start_(kCells, -1), count_(kCells, 0) {}

  uint8_t Find(int r, int g, int b) {
    const size_t cell = static_cast<size_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    if (start_[cell] < 0) Build(cell);
    const uint8_t* c = pool_.data() + start_[cell];
    int best = c[0], bestD = INT32_MAX;
    for (size_t i = 0; i < count_[cell]; ++i) {
      const PixelBGR& p = palette_[c[i]];
      const int dr = r - p.R, dg = g - p.G, db = b - p.B;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestD) bestD = d, best = c[i];
    }
    return static_cast<uint8_t>(best);
  }

 private:
  static constexpr size_t kCells = 4096;

  // Squared distances from a value to the span [lo, lo + 15]: nearest and farthest.
  static int Near(int v, int lo) {
    const int d = v < lo ? lo - v : v > lo + 15 ? v - lo - 15 : 0;
    return d * d;
  }
  static int Far(int v, int lo) {
    const int d = std::max(std::abs(v - lo), std::abs(v - lo - 15));
    return d * d;
  }

  void Build(size_t cell) {
    const int r0 = static_cast<int>(cell >> 8) << 4;
    const int g0 = static_cast<int>((cell >> 4) & 15) << 4;
    const int b0 = static_cast<int>(cell & 15) << 4;
    int bound = INT32_MAX;
    for (const PixelBGR& p : palette_)
      bound = std::min(bound, Far(p.R, r0) + Far(p.G, g0) + Far(p.B, b0));
    start_[cell] = static_cast<int32_t>(pool_.size());
    for (size_t i = 0; i < palette_.size(); ++i) {
      const PixelBGR& p = palette_[i];
      if (Near(p.R, r0) + Near(p.G, g0) + Near(p.B, b0) <= bound)
        pool_.push_back(static_cast<uint8_t>(i));
    }
    count_[cell] = static_cast<uint16_t>(pool_.size() - static_cast<size_t>(start_[cell]));
  }

  const std::vector<PixelBGR>& palette_;
  std::vector<int32_t> start_;
  std::vector<uint16_t> count_;
  std::vector<uint8_t> pool_;
};

template <class Nearest>
std::vector<uint8_t> Diffuse(const Bitmap& b, const std::vector<PixelBGR>& palette) {
  const size_t w = static_cast<size_t>(std::max(b.Width(), 0));
  const size_t h = static_cast<size_t>(std::max(b.Height(), 0));
  std::vector<uint8_t> indices(w * h);
  if (palette.empty() || w == 0) return indices;
  Nearest nearest(palette);
  // Carried errors in sixteenths, per channel (blue, green, red), with one
  // guard cell at either end so that no edge needs a test.
  std::vector<int32_t> cur(3 * (w + 2), 0), next(3 * (w + 2), 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = b.ScanLine(static_cast<int32_t>(y));
    uint8_t* out = indices.data() + y * w;
    const bool forward = y % 2 == 0;
    const long step = forward ? 1 : -1;
    std::fill(next.begin(), next.end(), 0);
    for (size_t i = 0; i < w; ++i) {
      const size_t x = forward ? i : w - 1 - i;
      int32_t* e = &cur[3 * (x + 1)];
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(row[3 * x + c] + ((e[c] + 8) >> 4), 0, 255);
      const uint8_t k = nearest.Find(v[2], v[1], v[0]);
      out[x] = k;
      const int q[3] = {palette[k].B, palette[k].G, palette[k].R};
      int32_t* ahead = &cur[3 * (x + 1 + step)];
      int32_t* below = &next[3 * (x + 1)];
      int32_t* belowAhead = &next[3 * (x + 1 + step)];
      int32_t* belowBehind = &next[3 * (x + 1 - step)];
      for (int c = 0; c < 3; ++c) {
        const int32_t err = v[c] - q[c];
        ahead[c] += 7 * err;
        belowBehind[c] += 3 * err;
        below[c] += 5 * err;
        belowAhead[c] += err;
      }
    }
    cur.swap(next);
  }
  return indices;
}

}  // namespace

std::vector<uint8_t> DiffuseToPalette(const Bitmap& b, const std::vector<PixelBGR>& palette) {
  return Diffuse<NearestByCell>(b, palette);
}

std::vector<uint8_t> DiffuseToPaletteByFullScan(const Bitmap& b,
                                                const std::vector<PixelBGR>& palette) {
  return Diffuse<NearestByFullScan>(b, palette);
}

}  // namespace tv
