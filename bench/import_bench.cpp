// Importing a 24 MP JPEG (6000 x 4000) as a layer, as "Import > Raster File"
// does, against decoding the same file alone (the floor), in one run. The
// file lives in TOLLVANE_BENCH_DIR (default /dev/shm).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"

namespace {

constexpr int32_t kWidth = 6000, kHeight = 4000;

std::string Path() {
  const char* d = std::getenv("TOLLVANE_BENCH_DIR");
  return std::string(d && *d ? d : "/dev/shm") + "/tollvane-import-bench.jpg";
}

// A photograph-like picture: smooth gradients with some noise, so the
// encoder and decoder do realistic work.
const std::string& Picture() {
  static const std::string path = [] {
    tv::Bitmap b(kWidth, kHeight);
    std::mt19937 rng(7);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        const int n = static_cast<int>(rng() % 24);
        p[3 * x] = static_cast<uint8_t>((x * 255 / kWidth + n) & 255);
        p[3 * x + 1] = static_cast<uint8_t>((y * 255 / kHeight + n) & 255);
        p[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight) + n) & 255);
      }
    }
    tv::SaveRaster(Path(), b);
    return Path();
  }();
  return path;
}

void BM_ImportJpegAsLayer(benchmark::State& state) {
  tv::TRasImageManager m;
  const std::string& path = Picture();
  for (auto _ : state) {
    tv::TRasImageList list;
    if (!m.ImportImage(path, list, false)) state.SkipWithError("import failed");
    state.PauseTiming();
    m.FreeImageList(list);
    state.ResumeTiming();
  }
}

void BM_DecodeJpegOnly(benchmark::State& state) {
  const std::string& path = Picture();
  for (auto _ : state) {
    tv::Bitmap b;
    if (!tv::LoadRaster(path, b)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(b.Data());
  }
}

#define IMPORT_BENCH(fn)              \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->Iterations(2)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
IMPORT_BENCH(BM_ImportJpegAsLayer);
IMPORT_BENCH(BM_DecodeJpegOnly);

}  // namespace
