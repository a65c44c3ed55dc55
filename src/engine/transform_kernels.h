// Row kernels of the geometry operations, one table per vector level chosen
// once per operation. The scalar table copies pixel by pixel and is the
// reference; a level without a vector rotation leaves that entry empty and
// the rotation maps pixel by pixel there.
#pragma once
#include <cstdint>

#include "engine/cpu.h"
#include "engine/pixel_ops_avx2.h"

namespace tv {

// Nearest-neighbour columns of a stretch, the same for every row.
struct StretchRow {
  const int32_t* offsets;  // per destination pixel, the byte offset of its source pixel
  int32_t width;           // destination pixels
  // Leading groups of four pixels taken by byte shuffles (see
  // avx2::StretchRowShuffle); planned only for a table that uses them.
  const int32_t* starts;
  const uint8_t* masks;
  int32_t groups;
};

struct TransformKernels {
  bool shuffleGroups;  // stretch wants the groups of StretchRow planned
  // One destination row d from source row s; next is the source row of the
  // following call (a prefetch hint). May read one byte past a source pixel
  // (rows keep slack after them).
  void (*stretch)(const StretchRow& plan, const uint8_t* s, uint8_t* d, const uint8_t* next);
  // See avx2::RotateRowInside; nullptr when the level has no vector form.
  void (*rotateInside)(const avx2::RotationRow& m, double dySin, double dyCos, uint8_t* drow,
                       int32_t x0, int32_t x1);
};

const TransformKernels& TransformKernelsFor(SimdLevel level);
inline const TransformKernels& ActiveTransformKernels() {
  return TransformKernelsFor(ActiveSimdLevel());
}

}  // namespace tv
