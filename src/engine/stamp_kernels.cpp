/*
 * Supplies three tables of row kernels for the saturation, levels and blur stamps, chosen by
 * vector level through StampKernelsFor. The scalar table calls the stated rules pixel by pixel.
 * The SSE2 table uses integer forms and the stamp's precomputed levels and blur factor tables. The
 * AVX2 table hands saturation and blur to vector routines and shares the SSE2 levels loop. Each
 * kernel steps over three-byte pixels and reads each pixel's weight from the brush's red byte
 * b[2].
 */
#include "engine/stamp_kernels.h"

#include <algorithm>

#include "engine/effect_paint.h"
#include "engine/pixel_ops_avx2.h"
#include "engine/pixel_rules.h"

namespace tv {

namespace {

inline uint8_t Lightness(const uint8_t* p) {
  // Integer mean of the largest and smallest channel, rounded down: (10, 200, 50) gives (200 + 10)
  // / 2 = 105.
  return static_cast<uint8_t>((std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2);
}

inline int BlurSum(const BlurRowArgs& a, int32_t k) {
  return a.up[k - 3] + a.up[k] + a.up[k + 3] + a.mid[k - 3] + a.mid[k + 3] + a.down[k - 3] +
         a.down[k] + a.down[k + 3];
}

// ---- the rules as stated --------------------------------------------------------

void SaturationReference(bool decrease, uint8_t strength, uint8_t* d, const uint8_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i, d += 3, b += 3) {
    // Taken once before the channel loop, so all three channels use the lightness of the unchanged
    // pixel.
    const uint8_t l = Lightness(d);
    for (int c = 0; c < 3; ++c)
      d[c] = effect_rules::SaturationReference(d[c], l, b[2], strength, decrease);
  }
}

void LevelsReference(bool contrast, bool decrease, uint8_t strength, const uint8_t*, uint8_t* d,
                     const uint8_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i, d += 3, b += 3) {
    // Recomputed per pixel from the weight; the levels table argument is ignored here.
    const uint8_t a = effect_rules::BrushLevels(b[2], strength);
    for (int c = 0; c < 3; ++c)
      d[c] = contrast ? effect_rules::ContrastPixel(d[c], a, decrease)
                      : ClampByte(decrease ? d[c] - a : d[c] + a);
  }
}

void BlurReference(const BlurRowArgs& a, uint8_t* out, int32_t n) {
  for (int32_t k = 0; k < 3 * n; ++k)
    out[k] = effect_rules::BlurPixel(a.own[k], BlurSum(a, k), a.weights[k / 3 * 3], a.strength);
}

// ---- exact integer forms and table-driven doubles --------------------------------

void SaturationBase(bool decrease, uint8_t strength, uint8_t* d, const uint8_t* b, int32_t n) {
  const int32_t sign = decrease ? -1 : 1;
  for (int32_t i = 0; i < n; ++i, d += 3, b += 3) {
    // Signed brush product: a decrease with strength 200 and weight 255 gives -51000.
    const int32_t p = sign * static_cast<int32_t>(strength) * b[2];
    const int32_t l = Lightness(d);
    for (int c = 0; c < 3; ++c) d[c] = SaturationStampRule(d[c], l, p);
  }
}

// The levels depend only on the weight: the stamp's table holds them. One
// loop per rule and direction, so that the rule's branches fold away.
template <bool Contrast, bool Decrease>
void LevelsLoop(const uint8_t* levels, uint8_t* d, const uint8_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i, d += 3, b += 3) {
    const int a = levels[b[2]];
    for (int c = 0; c < 3; ++c) {
      if constexpr (Contrast) {
        d[c] = ContrastRule(d[c], 125, a, Decrease);
      } else {
        const int r = Decrease ? d[c] - a : d[c] + a;
        // Clamps to a byte: d = 250 brightened by a = 20 gives 270, which is stored as 255.
        d[c] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
      }
    }
  }
}

void LevelsBase(bool contrast, bool decrease, uint8_t, const uint8_t* levels, uint8_t* d,
                const uint8_t* b, int32_t n) {
  if (contrast)
    decrease ? LevelsLoop<true, true>(levels, d, b, n) : LevelsLoop<true, false>(levels, d, b, n);
  else
    decrease ? LevelsLoop<false, true>(levels, d, b, n) : LevelsLoop<false, false>(levels, d, b, n);
}

// The same doubles as the rule, with the factors from the stamp's tables.
void BlurBase(const BlurRowArgs& a, uint8_t* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t w = a.weights[3 * i];
    for (int32_t k = 3 * i; k < 3 * i + 3; ++k)
      out[k] = ClampByte(RoundEven(a.own[k] * a.g[w] + a.f[w] * (BlurSum(a, k) / 8.0)));
  }
}

void SaturationAvx2(bool decrease, uint8_t strength, uint8_t* d, const uint8_t* b, int32_t n) {
  avx2::SaturationStampRow(decrease, strength, d, b, n);
}

void BlurAvx2(const BlurRowArgs& a, uint8_t* out, int32_t n) {
  avx2::BlurRow(a.up, a.mid, a.down, a.own, a.weights, a.f, a.g, out, n);
}

constexpr StampKernels kScalar = {SaturationReference, LevelsReference, BlurReference};
constexpr StampKernels kSse2 = {SaturationBase, LevelsBase, BlurBase};
// AVX2 has no levels routine of its own and reuses the SSE2 loop.
constexpr StampKernels kAvx2 = {SaturationAvx2, LevelsBase, BlurAvx2};

}  // namespace

const StampKernels& StampKernelsFor(SimdLevel level) {
  return TableForLevel(level, kScalar, kSse2, kAvx2);
}

}  // namespace tv
