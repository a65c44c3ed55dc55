// AVX2 row kernels of the colour, geometry and effect operations. They are
// built in their own translation unit with -mavx2 and reached only through
// the AVX2 tables of their families (processor_kernels.h, stamp_kernels.h,
// transform_kernels.h); each gives exactly the result of the scalar
// reference of its rule. Declarations only, so that nothing inline from here
// can be compiled for AVX2 and shared with other callers.
#pragma once
#include <cstdint>

namespace tv::avx2 {

// Saturation of width pixels (may be in place): with L = (max + min) div 2,
// v' = ClampByte(v -/+ sign(v - L) * floor((amount * |v - L| + 127) / 255)).
void SaturationRow(bool decrease, int amount, const uint8_t* src, uint8_t* dst, int32_t width);

// Saturation stamp over n pixels of d (in place) under n brush pixels b
// (weight w = the red byte): with L = (max + min) div 2 and P = strength w,
// v' = ClampByte(v -/+ sign(v - L) * floor((P |v - L| + 32512) / 65025)).
void SaturationStampRow(bool decrease, int strength, uint8_t* d, const uint8_t* b, int32_t n);

// Nearest-neighbour row in groups of four destination pixels: group j is
// taken from the 32 source bytes at s + starts[j] by the byte masks
// masks[32 j .. 32 j + 15] (first 16 bytes) and [32 j + 16 .. 32 j + 31]
// (second 16; 0x80 = none) and written as 16 bytes at d + 12 j, the last 4
// of which belong to the next pixels (the caller writes those afterwards).
// next is the source row the following call will read; it is prefetched,
// since rows skipped by a shrink break the hardware's sequential stream.
void StretchRowShuffle(const uint8_t* s, uint8_t* d, const int32_t* starts, const uint8_t* masks,
                       int32_t groups, const uint8_t* next);

// The inverse mapping of a rotation by a table angle, for the part [x0, x1)
// of one destination row whose source points all lie inside the source:
// ox = Round(fx * cosA - dySin), oy = Round(dyCos + fx * sinA) with fx = x -
// cx (doubles, round half to even), source byte offset base + 3 ox + stride
// oy. The source must be smaller than 2 GB.
struct RotationRow {
  const uint8_t* src;  // pixel (0, 0)
  int32_t stride;      // bytes from one source row to the next
  int32_t base;        // byte offset of the source point for ox = oy = 0
  int32_t cx;
  double cosA, sinA;
};
void RotateRowInside(const RotationRow& m, double dySin, double dyCos, uint8_t* drow, int32_t x0,
                     int32_t x1);

// Blur of n pixels, channel by channel (3n values): out[k] = Round(own[k] *
// g[w] + f[w] * (sum / 8.0)), sum = the eight neighbours of k in up, mid and
// down (k - 3, k, k + 3; mid without k), w = weights[3 * (k div 3)]. The
// neighbour rows must be readable from index -3 to 3n + 2.
void BlurRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, const uint8_t* own,
             const uint8_t* weights, const double* f, const double* g, uint8_t* out, int32_t n);

}  // namespace tv::avx2
