// Colour reduction to a 256-colour palette of a 3000 x 2000 photograph-like
// picture (smooth shapes with grain, hundreds of thousands of colours) and of
// a smooth gradient, the whole reduction including the pixel mapping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/bitmap.h"
#include "engine/colour_quantiser.h"

using namespace tv;

namespace {

Bitmap Photo(int32_t w, int32_t h, bool grain) {
  Bitmap b(w, h);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double u = x / 170.0, v = y / 130.0;
      const double s = std::sin(u) + std::sin(v * 0.8 + u * 0.3) +
                       std::sin(std::hypot(x - w / 2.0, y - h / 3.0) / 90.0);
      const double c[3] = {127.5 + 42 * std::cos(s * 1.3) + 40 * std::sin(u * 0.7),
                           127.5 + 42 * std::sin(s * 1.7 + 1.0) + 40 * std::cos(v), 127.5 + 42 * s};
      uint8_t* p = b.ScanLine(y) + 3 * x;
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<uint8_t>(std::clamp(c[i] + (grain ? noise(rng) : 0), 0.0, 255.0));
    }
  return b;
}

void BM_Quantise(benchmark::State& state) {
  static const Bitmap grainy = Photo(3000, 2000, true), smooth = Photo(3000, 2000, false);
  const Bitmap& b = state.range(0) ? grainy : smooth;
  for (auto _ : state) benchmark::DoNotOptimize(QuantiseColours(b, 256));
}
BENCHMARK(BM_Quantise)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
