#include "engine/transform_kernels.h"

#include <cstring>

namespace tv {

namespace {

void StretchReference(const StretchRow& plan, const uint8_t* s, uint8_t* d, const uint8_t*) {
  for (int32_t x = 0; x < plan.width; ++x)
    std::memcpy(d + 3 * static_cast<size_t>(x), s + plan.offsets[x], 3);
}

// Four-byte moves from pixel x on; the extra byte read is the next pixel's,
// or the row slack for the last column, and the extra byte written is
// overwritten by the next pixel.
void StretchWords(const StretchRow& plan, const uint8_t* s, uint8_t* d, int32_t x) {
  const int32_t* o = plan.offsets;
  for (; x + 1 < plan.width; ++x) {
    uint32_t v;
    std::memcpy(&v, s + o[x], 4);
    std::memcpy(d + 3 * static_cast<size_t>(x), &v, 4);
  }
  std::memcpy(d + 3 * static_cast<size_t>(x), s + o[x], 3);
}

void StretchBase(const StretchRow& plan, const uint8_t* s, uint8_t* d, const uint8_t*) {
  StretchWords(plan, s, d, 0);
}

void StretchAvx2(const StretchRow& plan, const uint8_t* s, uint8_t* d, const uint8_t* next) {
  if (plan.groups > 0) avx2::StretchRowShuffle(s, d, plan.starts, plan.masks, plan.groups, next);
  StretchWords(plan, s, d, 4 * plan.groups);
}

constexpr TransformKernels kScalar = {false, StretchReference, nullptr};
constexpr TransformKernels kSse2 = {false, StretchBase, nullptr};
constexpr TransformKernels kAvx2 = {true, StretchAvx2, avx2::RotateRowInside};

}  // namespace

const TransformKernels& TransformKernelsFor(SimdLevel level) {
  return TableForLevel(level, kScalar, kSse2, kAvx2);
}

}  // namespace tv
