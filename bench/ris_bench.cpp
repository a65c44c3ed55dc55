// Saving and loading a project of 20 layers of 4000 x 3000 with masks,
// against reading the same file with a read() loop (the stand-in for cat
// to /dev/null from the page cache) and a memcpy of the same size, all in
// one run. The file lives in TOLLVANE_BENCH_DIR (default /dev/shm, where the
// save's fsync costs nothing, so the figures show the copying);
// TOLLVANE_BENCH_LAYERS changes the layer count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/document/ras_image_manager.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

int Layers() {
  const char* e = std::getenv("TOLLVANE_BENCH_LAYERS");
  return e && std::atoi(e) > 0 ? std::atoi(e) : 20;
}

std::string Path() {
  const char* d = std::getenv("TOLLVANE_BENCH_DIR");
  return std::string(d && *d ? d : "/dev/shm") + "/tollvane-ris-bench.ris";
}

void Fill(tv::Bitmap& b, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint32_t* p = reinterpret_cast<uint32_t*>(b.ScanLine(y));
    for (size_t i = 0; i < b.Stride() / 4; ++i) p[i] = rng();
  }
}

const tv::TRasImageList& Project() {
  static const tv::TRasImageList list = [] {
    tv::TRasImageList l;
    for (int i = 0; i < Layers(); ++i) {
      auto r = std::make_unique<tv::TRasImage>();
      r->Name = "layer" + std::to_string(i);
      r->Image->SetSize(kWidth, kHeight);
      r->Mask->SetSize(kWidth, kHeight);
      Fill(*r->Image, static_cast<uint32_t>(i));
      Fill(*r->Mask, static_cast<uint32_t>(i + 1000));
      r->Width = kWidth, r->Height = kHeight;
      l.push_back(std::move(r));
    }
    return l;
  }();
  return list;
}

size_t FileBytes() {
  return 280 + Project().size() * (552 + 2 * (54 + static_cast<size_t>(kWidth) * 3 * kHeight));
}

void BM_SaveRis(benchmark::State& state) {
  const auto& list = Project();
  tv::TRasImageManager m;
  for (auto _ : state)
    if (!m.SaveRisFile(Path(), list, 0)) state.SkipWithError(m.LastError.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_LoadRis(benchmark::State& state) {
  tv::TRasImageManager m;
  if (!m.SaveRisFile(Path(), Project(), 0)) state.SkipWithError(m.LastError.c_str());
  for (auto _ : state) {
    tv::TRasImageList list;
    if (!m.LoadRisFile(Path(), list)) state.SkipWithError(m.LastError.c_str());
    state.PauseTiming();
    list.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

// cat's loop: read() the file in 128 KB pieces into one buffer.
void BM_ReadLoopLikeCat(benchmark::State& state) {
  tv::TRasImageManager m;
  if (!m.SaveRisFile(Path(), Project(), 0)) state.SkipWithError(m.LastError.c_str());
  std::vector<char> buf(128 * 1024);
  for (auto _ : state) {
    const int fd = ::open(Path().c_str(), O_RDONLY);
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += static_cast<size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_MemcpySameSize(benchmark::State& state) {
  // Copies every layer's image and mask once into a reused buffer.
  const auto& list = Project();
  std::vector<uint8_t> dst(list[0]->Image->ByteSize());
  for (auto _ : state) {
    for (const auto& l : list) {
      std::memcpy(dst.data(), l->Image->Data(), dst.size());
      std::memcpy(dst.data(), l->Mask->Data(), dst.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

#define RIS_BENCH(fn)                 \
  BENCHMARK(fn)                       \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->Iterations(2)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
RIS_BENCH(BM_SaveRis);
RIS_BENCH(BM_LoadRis);
RIS_BENCH(BM_ReadLoopLikeCat);
RIS_BENCH(BM_MemcpySameSize);

}  // namespace
