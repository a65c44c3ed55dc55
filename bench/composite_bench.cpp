// Compositing throughput against memcpy of the destination's bytes, and a
// viewport render of ten full-size layers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/cpu.h"
#include "engine/painter.h"
#include "engine/view_control.h"

using namespace tv;

namespace {

// Every bitmap here is 4000 x 3000, so src, mask and dst share one byte size and each benchmark
// can move dst.ByteSize() bytes.
constexpr int32_t kW = 4000, kH = 3000;

Bitmap Noise(int32_t w, int32_t h, uint32_t seed) {
  Bitmap b(w, h);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
    // Each row is filled in 32-bit words across the whole stride, so padding bytes get random
    // values too; a fixed seed gives the same picture on every run.
    for (size_t i = 0; i < b.Stride() / 4; ++i) row[i] = rng();
  }
  return b;
}

struct Fixture {
  Bitmap src = Noise(kW, kH, 1);
  Bitmap mask = Noise(kW, kH, 2);
  Bitmap dst = Noise(kW, kH, 3);
  TViewRec view;
  Fixture() { MakeIdentityView(view, kW, kH); }
};

Fixture& F() {
  // Built once, on first call, and shared by both benchmarks; dst keeps whatever the last run
  // wrote.
  static Fixture f;
  return f;
}

void BM_Memcpy(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    std::memcpy(f.dst.Data(), f.src.Data(), f.dst.ByteSize());
    // ClobberMemory keeps the copy's stores from being optimised away.
    benchmark::ClobberMemory();
  }
  // Counting dst's bytes here and in BM_Composite makes the two throughputs directly comparable.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.dst.ByteSize()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: copy, 1: uniform blend, 2: mask blend. Arg 1: 1 = scalar reference.
void BM_Composite(benchmark::State& state) {
  Fixture& f = F();
  const int form = static_cast<int>(state.range(0));
  SetSimdLevelForTesting(state.range(1) ? SimdLevel::Scalar : SimdLevel::AVX2);
  TRasPainter painter;
  for (auto _ : state) {
    switch (form) {
      case 0:
        painter.PaintBitmap_AlphaBlend(f.view, &f.src, nullptr, 0, 0, std::nullopt, clNone, nullptr,
                                       f.dst);
        break;
      case 1:
        painter.PaintBitmap_AlphaBlend(f.view, &f.src, nullptr, 0, 0, 128, clNone, nullptr, f.dst);
        break;
      case 2:
        painter.PaintBitmap_AlphaBlend(f.view, &f.src, nullptr, 0, 0, 200, clNone, &f.mask, f.dst);
        break;
    }
    benchmark::ClobberMemory();
  }
  SetSimdLevelForTesting(SimdLevel::AVX2);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.dst.ByteSize()));
  static const char* names[] = {"copy", "uniform", "mask"};
  // For example, arguments (2, 1) give the label "mask scalar".
  state.SetLabel(std::string(names[form]) + (state.range(1) ? " scalar" : ""));
}
// Three forms times two SIMD levels give six runs.
BENCHMARK(BM_Composite)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ten 4000x3000 layers (half with masks, all with opacity) fitted into a
// 1920x1080 viewport, as the workspace renders a zoomed-out view.
void BM_ViewportRender10Layers(benchmark::State& state) {
  std::vector<std::unique_ptr<TRasImage>> layers;
  for (int i = 0; i < 10; ++i) {
    auto r = std::make_unique<TRasImage>();
    *r->Image = Noise(kW, kH, 10 + i);
    if (i % 2) *r->Mask = Noise(kW, kH, 20 + i);
    // Opacity runs from 100 at i = 0 to 235 at i = 9, inside uint8_t; odd i, five layers, get
    // masks.
    r->Alpha = static_cast<uint8_t>(100 + i * 15);
    r->Left = i * 37;
    r->Top = i * 11;
    layers.push_back(std::move(r));
  }
  TViewRec view;
  ViewController().InitView(view);
  ViewController().SetViewWindow(view, 0, 0, kW, kH, 1920, 1080);
  Bitmap dst(1920, 1080);
  TRasPainter painter;
  for (auto _ : state) {
    // Refilling white each pass keeps the blends from piling up across iterations.
    painter.FillCanvas(dst, dst.Width(), dst.Height(), clWhite);
    // Counting down paints layer 0 last, on top; `i-- > 0` stops at zero without the unsigned
    // index wrapping.
    for (size_t i = layers.size(); i-- > 0;)
      painter.PaintRasImage(view, *layers[i], true, true, nullptr, dst);
    benchmark::ClobberMemory();
  }
  state.SetLabel("scale " + std::to_string(view.Scale));
}
BENCHMARK(BM_ViewportRender10Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
