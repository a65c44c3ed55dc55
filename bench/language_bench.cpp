// "Update Language" on large files: one section of n keys in the default
// file and a language file holding every other key plus as many keys the
// default no longer has, for n = 16k, 64k and 256k (the last about the 16 MB
// a language file may hold). Linear work shows as a flat rate of keys per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "model/i18n/language_tools.h"

namespace {

std::string Folder() {
  const char* d = std::getenv("TOLLVANE_BENCH_DIR");
  return std::string(d && *d ? d : "/dev/shm") + "/";
}

void Write(const std::string& path, int64_t n, bool language) {
  std::ofstream f(path, std::ios::trunc);
  f << "[TfrmMain]\n";
  for (int64_t i = 0; i < n; ++i) {
    // The language file: the even keys translated, and n / 2 stale ones.
    if (language && i % 2) continue;
    f << "lbCaption" << i << ".Caption=" << (language ? "Beschriftung " : "Caption text ") << i
      << "\n";
  }
  if (language)
    for (int64_t i = 0; i < n / 2; ++i) f << "lbGone" << i << ".Caption=Alt " << i << "\n";
}

void BM_UpdateLanguageFile(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string def = Folder() + "tollvane-bench-English.lng";
  const std::string lang = Folder() + "tollvane-bench-Deutsch.lng";
  Write(def, n, false);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(lang.c_str());
    Write(lang, n, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tv::UpdateLanguageFile(def, lang));
  }
  state.counters["keys_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  ::unlink(def.c_str());
  ::unlink(lang.c_str());
}
BENCHMARK(BM_UpdateLanguageFile)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
