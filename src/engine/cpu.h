// Which vector paths the fast kernels may use. TOLLVANE_NO_SIMD=1 forces the
// scalar reference everywhere.
#pragma once

namespace tv {

enum class SimdLevel { Scalar, SSE2, AVX2 };

// Decided once per process from the CPU and the environment.
SimdLevel ActiveSimdLevel();
// The widest level this CPU has, whatever the environment says.
SimdLevel HardwareSimdLevel();
// For tests and benchmarks: force a level (clamped to what the CPU has).
void SetSimdLevelForTesting(SimdLevel level);

// A kernel family's table for a level: every family maps levels the same way.
template <class Table>
const Table& TableForLevel(SimdLevel level, const Table& scalar, const Table& sse2,
                           const Table& avx2) {
  switch (level) {
    case SimdLevel::AVX2:
      return avx2;
    case SimdLevel::SSE2:
      return sse2;
    default:
      return scalar;
  }
}

}  // namespace tv
