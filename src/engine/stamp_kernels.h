// Row kernels of the effect stamps, one table per vector level chosen once
// per stamp. The scalar table applies each rule as stated (effect_rules in
// effect_paint.h, doubles) and is the reference; the others run the exact
// forms of pixel_rules.h, the AVX2 table with explicit vector code.
#pragma once
#include <cstdint>

#include "engine/cpu.h"

namespace tv {

// One row of the blur over n pixels, channel k = 3 i + c of pixel i:
// out[k] = Round(own[k] * (1 - f) + f * (sum / 8.0)), f = w / 255 * strength /
// 255, sum = the eight neighbours of k in up, mid and down (k - 3, k, k + 3;
// mid without k), w = weights[3 i]. The rows must be readable from index -3
// to 3n + 2.
struct BlurRowArgs {
  const uint8_t* up;
  const uint8_t* mid;
  const uint8_t* down;
  const uint8_t* own;
  const uint8_t* weights;
  const double* f;  // f[w], 256 entries
  const double* g;  // 1 - f[w]
  uint8_t strength;
};

struct StampKernels {
  // n destination pixels d, in place, under n brush pixels b (weight = red
  // byte b[3 i + 2]); decrease or increase by strength.
  void (*saturation)(bool decrease, uint8_t strength, uint8_t* d, const uint8_t* b, int32_t n);
  // Brightness (contrast false) or contrast; levels[w] = BrushLevels(w, strength).
  void (*levels)(bool contrast, bool decrease, uint8_t strength, const uint8_t* levels, uint8_t* d,
                 const uint8_t* b, int32_t n);
  void (*blur)(const BlurRowArgs& a, uint8_t* out, int32_t n);
};

const StampKernels& StampKernelsFor(SimdLevel level);
inline const StampKernels& ActiveStampKernels() { return StampKernelsFor(ActiveSimdLevel()); }

}  // namespace tv
