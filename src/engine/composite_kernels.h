// Row kernels of the compositing walk. Each works on a flat run of bytes
// (3 per pixel; the mask has the same layout, byte for byte), so a channel
// of the mask weighs the same channel of the image. One table of entries per
// vector level, chosen once; the scalar table evaluates the rules in doubles
// exactly as they are stated and is the reference for the others.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cpu.h"

namespace tv {

struct CompositeKernels {
  // D = S
  void (*copy)(uint8_t* d, const uint8_t* s, size_t n);
  // D = Round(S*a + D*(1-a)), a = alpha/255
  void (*uniform)(uint8_t* d, const uint8_t* s, size_t n, uint32_t alpha);
  // f = M*a/255, D = Round(S*f + D*(1-f)), a = alpha/255
  void (*mask)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, uint32_t alpha);
  // as mask with a = 0.5 (no opacity given): the denominator is even, so
  // this one stays in doubles at every level
  void (*maskHalf)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n);
  // D = Round(S * M/255)
  void (*multiply)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n);
  // out[j] = pixel cols[j] of row, 3 bytes each. Reads whole 4-byte words
  // (rows keep slack after them) and may write 4 bytes past out + 3n.
  void (*gather)(uint8_t* out, const uint8_t* row, const int32_t* cols, int n);
};

const CompositeKernels& KernelsFor(SimdLevel level);
inline const CompositeKernels& ActiveKernels() { return KernelsFor(ActiveSimdLevel()); }

}  // namespace tv
