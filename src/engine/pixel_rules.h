// The pixel rules, one tiny function each. The *Reference forms are written
// exactly as the rules are stated (doubles, round half to even) and serve as
// the scalar reference; the integer forms are the exact equivalents used by
// the fast kernels (the denominators are odd, so the exact value is never a
// half, see the tests that compare both exhaustively).
#pragma once
#include <cmath>
#include <cstdint>

namespace tv {

// Integer to 0..255.
inline constexpr uint8_t ClampByte(int64_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Round to nearest, halves to the even neighbour (the FPU default mode).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Uniform blend: D = ClampByte(Round(S*a + D*b)), a = A/255, b = 1 - a.
inline uint8_t BlendUniformReference(uint8_t s, uint8_t d, double a, double b) {
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * a + d * b)));
}
// Exact integer form: Round((S*A + D*(255-A)) / 255).
inline constexpr uint8_t BlendUniform(uint32_t s, uint32_t d, uint32_t alpha) {
  return static_cast<uint8_t>((s * alpha + d * (255 - alpha) + 127) / 255);
}

// Mask blend: f = M*a/255, D = ClampByte(Round(S*f + D*(1-f))).
inline uint8_t BlendMaskReference(uint8_t s, uint8_t d, uint8_t m, double a) {
  const double f = m * a / 255;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * f + d * (1 - f))));
}
// Exact integer form with w = M*A: Round((S*w + D*(65025-w)) / 65025).
inline constexpr uint8_t BlendMask(uint32_t s, uint32_t d, uint32_t m, uint32_t alpha) {
  const uint32_t w = m * alpha;
  return static_cast<uint8_t>((s * w + d * (65025 - w) + 32512) / 65025);
}

// Mask multiply: D = ClampByte(Round(S * M/255)).
inline uint8_t MultiplyMaskReference(uint8_t s, uint8_t m) {
  const double f = m / 255.0;
  return ClampByte(static_cast<int64_t>(RoundHalfEven(s * f)));
}
inline constexpr uint8_t MultiplyMask(uint32_t s, uint32_t m) {
  return static_cast<uint8_t>((s * m + 127) / 255);
}

}  // namespace tv
