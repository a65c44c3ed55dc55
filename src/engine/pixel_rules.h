// The pixel rules, one tiny function each. The *Reference forms are written
// exactly as the rules are stated (doubles, round half to even) and serve as
// the scalar reference; the integer forms are the exact equivalents used by
// the fast kernels (the denominators are odd, so the exact value is never a
// half; the tests run the kernels over the whole input space against the
// references). Every kernel calls these, so each rule is written once.
#pragma once
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace tv {

// Integer to 0..255.
inline constexpr uint8_t ClampByte(int64_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Round to nearest, halves to the even neighbour (the FPU default mode).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }
// The same to an integer through the SSE conversion, without a library call.
inline int64_t RoundEven(double v) { return _mm_cvtsd_si64(_mm_set_sd(v)); }

#define TV_RULE inline constexpr __attribute__((always_inline))

// x / 255 for x <= 65152 (every rounding numerator of two bytes below).
TV_RULE uint8_t Div255(uint16_t x) { return static_cast<uint8_t>((x + 1 + (x >> 8)) >> 8); }

// Uniform blend: D = ClampByte(Round(S*a + D*b)), a = A/255, b = 1 - a.
inline uint8_t BlendUniformReference(uint8_t s, uint8_t d, double a, double b) {
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * a + d * b)));
}
// Exact integer form: Round((S*A + D*(255-A)) / 255).
TV_RULE uint8_t BlendUniform(uint16_t s, uint16_t d, uint16_t alpha) {
  return Div255(static_cast<uint16_t>(s * alpha + d * (255 - alpha) + 127));
}

// Mask blend: f = M*a/255, D = ClampByte(Round(S*f + D*(1-f))).
inline uint8_t BlendMaskReference(uint8_t s, uint8_t d, uint8_t m, double a) {
  const double f = m * a / 255;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * f + d * (1 - f))));
}
// Exact integer form with w = M*A: Round((S*w + D*(65025-w)) / 65025). The
// numerator x < 2^24 converts to float exactly; the float quotient is at
// most one off, and the remainder puts it right.
TV_RULE uint8_t BlendMask(uint32_t s, uint32_t d, uint32_t m, uint32_t alpha) {
  const uint32_t w = m * alpha;
  const int32_t x = static_cast<int32_t>(s * w + d * (65025 - w) + 32512);
  int32_t q = static_cast<int32_t>(static_cast<float>(x) * (1.0f / 65025.0f));
  const int32_t r = x - q * 65025;
  q += (r >= 65025) - (r < 0);
  return static_cast<uint8_t>(q);
}

// Mask multiply (and image multiplication): D = ClampByte(Round(S * M/255)).
inline uint8_t MultiplyMaskReference(uint8_t s, uint8_t m) {
  const double f = m / 255.0;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * f)));
}
TV_RULE uint8_t MultiplyMask(uint16_t s, uint16_t m) {
  return Div255(static_cast<uint16_t>(s * m + 127));
}

// Contrast against a mean m (0..255) by a levels: towards m without passing
// it (decrease; the result lies between v and m, no clamp needed), or away
// from it, clamped. Plain int selects so that the kernels' byte loops
// vectorise.
TV_RULE uint8_t ContrastRule(int v, int m, int a, bool decrease) {
  if (decrease) {
    const int down = v - a > m ? v - a : m, up = v + a < m ? v + a : m;
    return static_cast<uint8_t>(v > m ? down : up);
  }
  const int r = v > m ? v + a : v - a;
  return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Saturation of a whole picture, one channel v of a pixel with lightness L
// = (max + min) div 2, amount A = 0..255: Round(v - A/255 (v - L))
// (decrease) or Round(A/255 (v - L) + v). As 255 v -/+ A d is an integer and
// 255 odd, that is v -/+ sign(d) * ((A |d| + 127) div 255), d = v - L, and
// A |d| + 127 <= 65152 fits an unsigned 16-bit lane.
template <bool Down>
TV_RULE uint8_t SaturationRule(int16_t v, int16_t l, uint16_t amount) {
  const int16_t d = static_cast<int16_t>(v - l);
  const uint16_t ad = static_cast<uint16_t>(d < 0 ? -d : d);
  const int16_t step = static_cast<int16_t>(static_cast<uint16_t>(amount * ad + 127) / 255);
  const int16_t signedStep = (d < 0) != Down ? static_cast<int16_t>(-step) : step;
  const int16_t out = static_cast<int16_t>(v + signedStep);
  return static_cast<uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
}

// Saturation under a brush, one channel: with P = strength * weight, signed
// negative to decrease, Round(v -/+ (v - L) |P| / 65025) is
// floor((65025 v + (v - L) P + 32512) / 65025) since 65025 is odd; the
// numerator fits 32 bits and the bias 65025 * 256 keeps it non-negative for
// an unsigned division.
TV_RULE uint8_t SaturationStampRule(int32_t v, int32_t l, int32_t p) {
  constexpr int32_t kBias = 65025 * 256;  // 65025 v + (v - L) P >= -65025 * 255
  const int32_t n = 65025 * v + (v - l) * p;
  const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(n + 32512 + kBias) / 65025u) - 256;
  return static_cast<uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
}
#undef TV_RULE

}  // namespace tv
