/*
 * Picks the process-wide vector level once, during static initialisation. TOLLVANE_NO_SIMD set to
 * anything but empty or "0" forces Scalar; otherwise CPU detection decides.
 */
#include "engine/cpu.h"

#include <cstdlib>
#include <cstring>

namespace tv {

namespace {

SimdLevel Hardware() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SimdLevel::AVX2
                                        : SimdLevel::SSE2;  // SSE2: the x86-64 baseline
}

SimdLevel Detect() {
  const char* e = std::getenv("TOLLVANE_NO_SIMD");
  if (e && *e && std::strcmp(e, "0") != 0) return SimdLevel::Scalar;
  return Hardware();
}

SimdLevel g_level = Detect();

}  // namespace

SimdLevel ActiveSimdLevel() { return g_level; }

SimdLevel HardwareSimdLevel() { return Hardware(); }

void SetSimdLevelForTesting(SimdLevel level) {
  const SimdLevel hw = Hardware();
  // Compares by enum order, so AVX2 requested on an SSE2-only CPU becomes SSE2.
  g_level = static_cast<int>(level) > static_cast<int>(hw) ? hw : level;
}

}  // namespace tv
