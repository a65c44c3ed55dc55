// Row kernels of the colour operations, one table per vector level chosen
// once per operation (see ColourKernelsFor). The scalar table evaluates each
// rule as stated (doubles, round half to even where the rule rounds) and is
// the reference; the others run the exact integer forms of pixel_rules.h,
// built for the x86-64 baseline and for AVX2 (where saturation has an
// explicit kernel, pixel_ops_avx2.h).
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/cpu.h"
#include "engine/pixel_rules.h"

namespace tv::kernels {

// Saturation, whole bitmap: x = amount / 255, L = (max + min) div 2;
// decrease v' = Round(v - x * (v - L)), increase v' = Round(x * (v - L) + v).
inline uint8_t SaturationReference(uint8_t v, uint8_t lightness, double x, bool decrease) {
  const int d = v - lightness;
  const double r = decrease ? v - x * d : x * d + v;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(r)));
}

// Rules whose parameters depend only on the channel (byte 0 blue, 1 green,
// 2 red of a pixel).
enum class ChannelOp : uint8_t {
  Offset,        // ClampByte(v + param)
  ContrastDown,  // ContrastRule(v, param, amount, true), pixel_rules.h
  ContrastUp,    // ContrastRule(v, param, amount, false)
  Keep,          // v when param != 0, else 0
};
struct ChannelRule {
  ChannelOp op = ChannelOp::Offset;
  int16_t param[3] = {0, 0, 0};  // per channel, in byte order blue, green, red
  int16_t amount = 0;
};
// Rules that need the whole pixel.
enum class PixelOp : uint8_t { GreyMean, GreyMax, SaturationDown, SaturationUp };

}  // namespace tv::kernels

namespace tv {

struct ColourKernels {
  // width pixels of src into dst (may be the same row).
  void (*channelRow)(const kernels::ChannelRule& rule, const uint8_t* src, uint8_t* dst,
                     int32_t width);
  void (*pixelRow)(kernels::PixelOp op, int amount, const uint8_t* src, uint8_t* dst,
                   int32_t width);
  // dst = Round(a * (b / 255)), per byte.
  void (*multiplyRow)(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width);
};

const ColourKernels& ColourKernelsFor(SimdLevel level);
inline const ColourKernels& ActiveColourKernels() { return ColourKernelsFor(ActiveSimdLevel()); }

}  // namespace tv
