// The reference: every rule evaluated in doubles as stated, rounded half to
// even, then clamped. Selected by TOLLVANE_NO_SIMD=1 and used by the tests.
#include <cstring>

#include "engine/composite_kernels.h"
#include "engine/pixel_rules.h"

namespace tv {

namespace {

// Takes each byte straight from the source. None of the other kernels' rounding or clamping
// applies to it.
void Copy(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

// The weights a and 1 - a are computed once per call, so every byte of the run is blended with the
// same pair.
void Uniform(uint8_t* d, const uint8_t* s, size_t n, uint32_t alpha) {
  const double a = alpha / 255.0;
  const double b = 1 - a;
  for (size_t i = 0; i < n; ++i) d[i] = BlendUniformReference(s[i], d[i], a, b);
}

void Mask(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, uint32_t alpha) {
  const double a = alpha / 255.0;
  for (size_t i = 0; i < n; ++i) d[i] = BlendMaskReference(s[i], d[i], m[i], a);
}

void MaskHalf(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = BlendMaskReference(s[i], d[i], m[i], 0.5);
}

void Multiply(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = MultiplyMaskReference(s[i], m[i]);
}

// Copies exactly 3 bytes per pixel, so it reads and writes nothing past a pixel. Every cols entry
// must already lie inside the row, as the clamping in PlanWalk arranges.
void Gather(uint8_t* out, const uint8_t* row, const int32_t* cols, int n) {
  for (int j = 0; j < n; ++j) std::memcpy(out + 3 * j, row + 3 * static_cast<size_t>(cols[j]), 3);
}

}  // namespace

// The vector tables are defined in their own files. KernelsFor picks one of the three through
// TableForLevel, and any level other than SSE2 or AVX2 gets this scalar table.
extern const CompositeKernels kSse2Kernels;
extern const CompositeKernels kAvx2Kernels;
const CompositeKernels kScalarKernels = {Copy, Uniform, Mask, MaskHalf, Multiply, Gather};

const CompositeKernels& KernelsFor(SimdLevel level) {
  return TableForLevel(level, kScalarKernels, kSse2Kernels, kAvx2Kernels);
}

}  // namespace tv
