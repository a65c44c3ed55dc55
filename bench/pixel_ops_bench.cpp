// Whole-bitmap colour and geometry operations on a 4000 x 3000 picture, and
// the effect stamps, with a plain memcpy of the same bytes as the baseline
// (compare ratios from one run, the machine is shared and noisy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "engine/bitmap.h"
#include "engine/effect_paint.h"
#include "engine/processor.h"
#include "engine/transformer.h"

using namespace tv;

namespace {

// Every whole-bitmap case works on pictures of this size, so the memcpy baseline and the
// operations below handle the same number of pixels.
constexpr int32_t kW = 4000, kH = 3000;

// Fills the buffer with raw generator output four bytes at a time; the min covers a final piece
// shorter than four bytes. A fixed seed gives the same picture on every run.
Bitmap MakeRandom(int32_t w, int32_t h, uint32_t seed) {
  Bitmap b(w, h);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < b.ByteSize(); i += 4) {
    const uint32_t v = rng();
    std::memcpy(b.Data() + i, &v, std::min<size_t>(4, b.ByteSize() - i));
  }
  return b;
}

// Built once on first call and then shared by every benchmark that reads it; it is never changed,
// since destinations are separate bitmaps.
Bitmap& Picture() {
  static Bitmap b = MakeRandom(kW, kH, 1);
  return b;
}

Bitmap& Second() {
  static Bitmap b = MakeRandom(kW, kH, 2);
  return b;
}

// The destination is written once before timing, so page faults on first touch are not counted in
// the copy. ClobberMemory keeps each copy from being dropped as unused.
void Memcpy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> src(bytes, 1);
  uint8_t* dst = AllocatePixels(bytes);
  std::memset(dst, 0, bytes);
  for (auto _ : state) {
    std::memcpy(dst, src.data(), bytes);
    benchmark::ClobberMemory();
  }
  FreePixels(dst);
  // The bytes-per-second figure makes the copy directly comparable with the operations' times.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyBitmap(benchmark::State& state) { Memcpy(state, Picture().ByteSize()); }
// The stretch's baseline: its output, a quarter of the picture.
void BM_MemcpyHalfSize(benchmark::State& state) {
  // A 24-bit row of 2000 pixels times 1500 rows: the bytes the half-size stretch writes.
  Memcpy(state, RowStride(kW / 2, PixelFormat::Bit24) * (kH / 2));
}

void BM_Brightness(benchmark::State& state) {
  TRasProcessor p;
  Bitmap d;
  for (auto _ : state) p.BrightnessBitmap(&Picture(), &d, false, 40);
}

void BM_Saturation(benchmark::State& state) {
  TRasProcessor p;
  Bitmap d;
  // The argument is passed through as the boolean flag; the benchmark is registered with both 1
  // and 0.
  for (auto _ : state) p.SaturationBitmap(&Picture(), &d, state.range(0) != 0, 90);
}

void BM_Grey(benchmark::State& state) {
  TRasProcessor p;
  Bitmap d;
  for (auto _ : state) p.GrayScale(&Picture(), &d, false);
}

void BM_Multiply(benchmark::State& state) {
  TRasProcessor p;
  Bitmap d;
  for (auto _ : state) p.MultiplyBitmap(&Picture(), &Second(), &d);
}

void BM_Contrast(benchmark::State& state) {
  TRasProcessor p;
  Bitmap d;
  for (auto _ : state) p.ContrastBitmap(&Picture(), &d, true, 40);
}

void BM_StretchHalf(benchmark::State& state) {
  TRasTransformer t;
  Bitmap d;
  for (auto _ : state) t.ResizeTo(&Picture(), &d, kW / 2, kH / 2);
}

void BM_Rotate30(benchmark::State& state) {
  TRasTransformer t;
  Bitmap d;
  for (auto _ : state) t.RotateBitmap(&Picture(), &d, 30);
}

void BM_Crop(benchmark::State& state) {
  TRasTransformer t;
  Bitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    // CropBitmap shrinks b in place, so the full picture is copied back untimed before each crop.
    b = Picture();
    state.ResumeTiming();
    t.CropBitmap(&b, 500, 400, 3000, 2200);
  }
}

// Effect stamps: a 300 x 300 brush with a soft round mask on a 1000 x 1000 layer.
Bitmap& StampBrush() {
  // The mask weight falls linearly from 255 at the centre to 0 at radius 150. For example, (150,
  // 225) lies 75 pixels out, so r = 0.5 and w = 127.
  static Bitmap b = [] {
    Bitmap m(300, 300);
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        const double r = std::hypot(x - 150.0, y - 150.0) / 150.0;
        const uint8_t w = static_cast<uint8_t>(r >= 1 ? 0 : 255 * (1 - r));
        uint8_t* p = m.ScanLine(y) + 3 * x;
        p[0] = p[1] = p[2] = w;
      }
    return m;
  }();
  return b;
}

void BM_Stamp(benchmark::State& state) {
  // The layer is not reset between iterations, so each stamp works on the result of the previous
  // ones.
  Bitmap layer = MakeRandom(1000, 1000, 3);
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Kind 3 is blur; the other kinds go to the effect stamp, with its boolean flipped on odd and
    // even iteration counts.
    if (kind == 3)
      PaintBitmap_Blur(layer, StampBrush(), 350, 350, 200);
    else
      PaintBitmap_Effect(layer, StampBrush(), 350, 350, (state.iterations() & 1) != 0, kind, 200);
  }
}

}  // namespace

// Wall-clock time is reported so that ratios from one run compare like with like.
BENCHMARK(BM_MemcpyBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saturation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Multiply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0 contrast, 1 brightness, 2 saturation, 3 blur
BENCHMARK(BM_Stamp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
