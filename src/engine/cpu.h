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

}  // namespace tv
