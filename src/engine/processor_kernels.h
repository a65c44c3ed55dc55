// Row kernels of the colour operations. Each rule has a scalar reference
// written as the rule is stated (doubles, round half to even where the rule
// rounds) and an exact integer form that the compiler vectorises; the
// integer form is built twice, for the x86-64 baseline and for AVX2 (where
// saturation has an explicit kernel, pixel_ops_avx2.h), and the variant is
// chosen once per call from ActiveSimdLevel() (Scalar = the reference).
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/cpu.h"
#include "engine/pixel_rules.h"

namespace tv::kernels {

// Floor division by a positive divisor (the increase rules can go negative).
inline constexpr int32_t FloorDiv(int32_t n, int32_t d) {
  const int32_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// Saturation, whole bitmap: x = amount / 255, L = (max + min) div 2;
// decrease v' = Round(v - x * (v - L)), increase v' = Round(x * (v - L) + v).
inline uint8_t SaturationReference(uint8_t v, uint8_t lightness, double x, bool decrease) {
  const int d = v - lightness;
  const double r = decrease ? v - x * d : x * d + v;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(r)));
}
// Exact: N = 255 v -/+ A (v - L), Round(N / 255) = floor((N + 127) / 255)
// because 255 is odd and N / 255 is never a half.
inline constexpr uint8_t SaturationExact(int v, int lightness, int amount, bool decrease) {
  const int32_t d = v - lightness;
  const int32_t n = decrease ? 255 * v - amount * d : 255 * v + amount * d;
  return ClampByte(FloorDiv(n + 127, 255));
}

// Image multiplication: D = ClampByte(Round(A * (B / 255))), B / 255 a double.
inline uint8_t MultiplyReference(uint8_t a, uint8_t b) {
  const double f = b / 255.0;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(a * f)));
}

// Contrast against a mean m with amount A.
inline constexpr uint8_t ContrastRule(int v, int mean, int amount, bool decrease) {
  int r;
  if (decrease)
    r = v > mean ? (v - amount > mean ? v - amount : mean) : (v + amount < mean ? v + amount : mean);
  else
    r = v > mean ? v + amount : v - amount;
  return ClampByte(r);
}

// Rules whose parameters depend only on the channel (byte 0 blue, 1 green,
// 2 red of a pixel).
enum class ChannelOp : uint8_t {
  Offset,        // ClampByte(v + param)
  ContrastDown,  // ContrastRule(v, param, amount, true)
  ContrastUp,    // ContrastRule(v, param, amount, false)
  Keep,          // v when param != 0, else 0
};
struct ChannelRule {
  ChannelOp op = ChannelOp::Offset;
  int16_t param[3] = {0, 0, 0};  // per channel, in byte order blue, green, red
  int16_t amount = 0;
};
// width pixels of src into dst (may be the same row).
void ChannelRow(const ChannelRule& rule, const uint8_t* src, uint8_t* dst, int32_t width,
                SimdLevel level);

// Rules that need the whole pixel.
enum class PixelOp : uint8_t { GreyMean, GreyMax, SaturationDown, SaturationUp };
void PixelRow(PixelOp op, int amount, const uint8_t* src, uint8_t* dst, int32_t width,
              SimdLevel level);

// width pixels: dst = a * b / 255 rounded, per byte.
void MultiplyRow(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, SimdLevel level);

}  // namespace tv::kernels
