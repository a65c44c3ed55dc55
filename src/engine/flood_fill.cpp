#include "engine/flood_fill.h"

#include <cstdlib>
#include <vector>

namespace tv {

namespace {

bool Near(const uint8_t* p, const uint8_t* seed, int tolerance) {
  return std::abs(p[0] - seed[0]) <= tolerance && std::abs(p[1] - seed[1]) <= tolerance &&
         std::abs(p[2] - seed[2]) <= tolerance;
}

}  // namespace

bool FloodFill(Bitmap& bmp, int32_t x, int32_t y, TColor colour, uint8_t tolerance) {
  if (!bmp.HasPixels() || bmp.GetPixelFormat() != PixelFormat::Bit24) return false;
  const int32_t w = bmp.Width(), h = bmp.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  const uint8_t fill[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour)};
  uint8_t seed[3];
  const uint8_t* s = bmp.ScanLine(y) + 3 * x;
  seed[0] = s[0], seed[1] = s[1], seed[2] = s[2];
  // Pixels already taken are marked here, not by their colour, so that a
  // fill colour inside the tolerance still ends.
  std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const auto at = [&](int32_t cx, int32_t cy) { return seen[static_cast<size_t>(cy) * w + cx]; };
  const auto joins = [&](int32_t cx, int32_t cy) {
    return !at(cx, cy) && Near(bmp.ScanLine(cy) + 3 * cx, seed, tolerance);
  };
  bool changed = false;
  // Scanline fill: each stack entry is a seed pixel; its whole run is filled
  // and the runs above and below push one seed per joining stretch.
  std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!joins(sx, sy)) continue;
    int32_t l = sx, r = sx;
    while (l > 0 && joins(l - 1, sy)) --l;
    while (r + 1 < w && joins(r + 1, sy)) ++r;
    uint8_t* row = bmp.ScanLine(sy);
    for (int32_t i = l; i <= r; ++i) {
      seen[static_cast<size_t>(sy) * w + i] = 1;
      uint8_t* p = row + 3 * i;
      if (p[0] != fill[0] || p[1] != fill[1] || p[2] != fill[2]) changed = true;
      p[0] = fill[0], p[1] = fill[1], p[2] = fill[2];
    }
    for (const int32_t ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int32_t i = l; i <= r; ++i) {
        const bool j = joins(i, ny);
        if (j && !inRun) stack.emplace_back(i, ny);
        inRun = j;
      }
    }
  }
  return changed;
}

}  // namespace tv
