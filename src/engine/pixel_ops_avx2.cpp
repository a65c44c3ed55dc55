// Built with -mavx2 (see CMakeLists.txt); used only when the CPU has AVX2.
// Everything but the declared entry points is internal to this file, and it
// includes no header with inline code, so no AVX2 instruction can reach a
// caller on another level.
#include "engine/pixel_ops_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace tv::avx2 {

namespace {

// ---- 24-bit pixels to planes and back ----------------------------------------
// 16 pixels (48 bytes) per 128-bit lane: parts p = 0, 1, 2 hold bytes 16p ..
// 16p + 15. The masks pick the bytes of one channel from one part (0x80 =
// zero), resp. the bytes of one part from one plane.

struct Masks {
  alignas(16) uint8_t toPlane[3][3][16];    // [channel][part]
  alignas(16) uint8_t fromPlane[3][3][16];  // [part][channel]
  constexpr Masks() : toPlane{}, fromPlane{} {
    for (int ch = 0; ch < 3; ++ch)
      for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 16; ++i) {
          const int pos = 3 * i + ch;
          toPlane[ch][p][i] = static_cast<uint8_t>(pos / 16 == p ? pos % 16 : 0x80);
          const int out = 16 * p + i;
          fromPlane[p][ch][i] = static_cast<uint8_t>(out % 3 == ch ? out / 3 : 0x80);
        }
  }
};
constexpr Masks kMasks;

inline __m256i Mask(const uint8_t (&m)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

inline __m256i Load2(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

inline void Store2(uint8_t* lo, uint8_t* hi, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}

// 32 interleaved BGR pixels (96 bytes; lane 0 holds pixels 0-15, lane 1
// pixels 16-31) as one byte plane per channel.
inline __m256i PlaneOf(const uint8_t* p, int ch) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(Load2(p, p + 48), Mask(kMasks.toPlane[ch][0])),
                      _mm256_shuffle_epi8(Load2(p + 16, p + 64), Mask(kMasks.toPlane[ch][1]))),
      _mm256_shuffle_epi8(Load2(p + 32, p + 80), Mask(kMasks.toPlane[ch][2])));
}

inline void LoadPlanes(const uint8_t* p, __m256i plane[3]) {
  for (int ch = 0; ch < 3; ++ch) plane[ch] = PlaneOf(p, ch);
}

// The inverse of LoadPlanes.
inline void StorePlanes(const __m256i plane[3], uint8_t* d) {
  __m256i out[3];
  for (int p = 0; p < 3; ++p)
    out[p] = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(plane[0], Mask(kMasks.fromPlane[p][0])),
                        _mm256_shuffle_epi8(plane[1], Mask(kMasks.fromPlane[p][1]))),
        _mm256_shuffle_epi8(plane[2], Mask(kMasks.fromPlane[p][2])));
  Store2(d, d + 48, out[0]);
  Store2(d + 16, d + 64, out[1]);
  Store2(d + 32, d + 80, out[2]);
}

// L = (max + min) div 2 per pixel: avg rounds up, so take the odd sums'
// extra half back.
inline __m256i Lightness(const __m256i plane[3]) {
  const __m256i mx = _mm256_max_epu8(_mm256_max_epu8(plane[0], plane[1]), plane[2]);
  const __m256i mn = _mm256_min_epu8(_mm256_min_epu8(plane[0], plane[1]), plane[2]);
  return _mm256_sub_epi8(_mm256_avg_epu8(mx, mn),
                         _mm256_and_si256(_mm256_xor_si256(mx, mn), _mm256_set1_epi8(1)));
}

// ---- saturation ----------------------------------------------------------------

// One channel plane: step = floor((A |v - L| + 127) / 255) in 16-bit lanes
// (A |d| + 127 <= 65152; floor(t / 255) == (t * 0x8081) >> 23 for t < 2^16),
// then v moved by step towards or away from L with byte saturation (which is
// ClampByte; towards L it never crosses L).
template <bool Down>
inline __m256i SaturateChannel(__m256i v, __m256i l, __m256i a16) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pos = _mm256_subs_epu8(v, l), neg = _mm256_subs_epu8(l, v);
  const __m256i ad = _mm256_or_si256(pos, neg);
  const __m256i bias = _mm256_set1_epi16(127),
                magic = _mm256_set1_epi16(static_cast<short>(0x8081));
  auto step16 = [&](__m256i d16) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, a16), bias);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(t, magic), 7);
  };
  const __m256i step = _mm256_packus_epi16(step16(_mm256_unpacklo_epi8(ad, zero)),
                                           step16(_mm256_unpackhi_epi8(ad, zero)));
  const __m256i atOrAbove = _mm256_cmpeq_epi8(neg, zero);
  const __m256i up = _mm256_and_si256(atOrAbove, step), down = _mm256_andnot_si256(atOrAbove, step);
  if constexpr (Down) return _mm256_adds_epu8(_mm256_subs_epu8(v, up), down);
  return _mm256_subs_epu8(_mm256_adds_epu8(v, up), down);
}

// 32 pixels from s to d (96 bytes each; all loads before the stores).
template <bool Down>
inline void Saturate32(const uint8_t* s, uint8_t* d, __m256i a16) {
  __m256i plane[3];
  LoadPlanes(s, plane);
  const __m256i l = Lightness(plane);
  for (int ch = 0; ch < 3; ++ch) plane[ch] = SaturateChannel<Down>(plane[ch], l, a16);
  StorePlanes(plane, d);
}

// Saturation stamp, 32 pixels in place: the step floor((P |d| + 32512) /
// 65025) in 32-bit lanes (t < 2^24, where floor(t / 65025) == (t *
// 16909061) >> 40), then moved as for the whole-bitmap rule.
template <bool Down>
inline void SaturateStamp32(uint8_t* d, const uint8_t* b, __m256i strength16) {
  __m256i plane[3];
  LoadPlanes(d, plane);
  const __m256i w = PlaneOf(b, 2);  // the brush's red byte
  const __m256i zero = _mm256_setzero_si256();
  // P = strength * w <= 65025 fits unsigned 16-bit lanes.
  const __m256i weight16[2] = {_mm256_mullo_epi16(_mm256_unpacklo_epi8(w, zero), strength16),
                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(w, zero), strength16)};
  __m256i weight32[4];
  for (int h = 0; h < 2; ++h) {
    weight32[2 * h] = _mm256_unpacklo_epi16(weight16[h], zero);
    weight32[2 * h + 1] = _mm256_unpackhi_epi16(weight16[h], zero);
  }
  const __m256i l = Lightness(plane);
  const __m256i half = _mm256_set1_epi32(32512), magic = _mm256_set1_epi64x(16909061);
  auto divide = [&](__m256i t) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(t, magic), 40);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(t, 32), magic), 40);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
  };
  for (int ch = 0; ch < 3; ++ch) {
    const __m256i v = plane[ch];
    const __m256i pos = _mm256_subs_epu8(v, l), neg = _mm256_subs_epu8(l, v);
    const __m256i ad = _mm256_or_si256(pos, neg);
    const __m256i ad16[2] = {_mm256_unpacklo_epi8(ad, zero), _mm256_unpackhi_epi8(ad, zero)};
    __m256i q[4];
    for (int h = 0; h < 2; ++h) {
      q[2 * h] = divide(_mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_unpacklo_epi16(ad16[h], zero), weight32[2 * h]), half));
      q[2 * h + 1] = divide(_mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_unpackhi_epi16(ad16[h], zero), weight32[2 * h + 1]), half));
    }
    const __m256i step =
        _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
    const __m256i atOrAbove = _mm256_cmpeq_epi8(neg, zero);
    const __m256i up = _mm256_and_si256(atOrAbove, step),
                  down = _mm256_andnot_si256(atOrAbove, step);
    plane[ch] = Down ? _mm256_adds_epu8(_mm256_subs_epu8(v, up), down)
                     : _mm256_subs_epu8(_mm256_adds_epu8(v, up), down);
  }
  StorePlanes(plane, d);
}

template <bool Down>
void SaturationStampRowT(int strength, uint8_t* d, const uint8_t* b, int32_t n) {
  const __m256i s16 = _mm256_set1_epi16(static_cast<short>(strength));
  int32_t x = 0;
  for (; x + 32 <= n; x += 32) SaturateStamp32<Down>(d + 3 * x, b + 3 * x, s16);
  if (x < n) {
    uint8_t td[96] = {}, tb[96] = {};
    const size_t bytes = 3 * static_cast<size_t>(n - x);
    std::memcpy(td, d + 3 * x, bytes);
    std::memcpy(tb, b + 3 * x, bytes);
    SaturateStamp32<Down>(td, tb, s16);
    std::memcpy(d + 3 * x, td, bytes);
  }
}

template <bool Down>
void SaturationRowT(int amount, const uint8_t* src, uint8_t* dst, int32_t width) {
  const __m256i a16 = _mm256_set1_epi16(static_cast<short>(amount));
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) Saturate32<Down>(src + 3 * x, dst + 3 * x, a16);
  if (x < width) {
    // The last pixels through a block of their own.
    uint8_t tmp[96] = {};
    const size_t bytes = 3 * static_cast<size_t>(width - x);
    std::memcpy(tmp, src + 3 * x, bytes);
    Saturate32<Down>(tmp, tmp, a16);
    std::memcpy(dst + 3 * x, tmp, bytes);
  }
}

// ---- rotation --------------------------------------------------------------------

// Four destination pixels: the byte offsets of their source pixels.
inline __m128i RotateQuad(const RotationRow& m, __m256d fx, __m256d cosV, __m256d sinV,
                          __m256d dySinV, __m256d dyCosV) {
  // The same products and differences as the point rotation, in its order.
  const __m128i ox = _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_mul_pd(fx, cosV), dySinV));
  const __m128i oy = _mm256_cvtpd_epi32(_mm256_add_pd(dyCosV, _mm256_mul_pd(fx, sinV)));
  return _mm_add_epi32(
      _mm_add_epi32(_mm_mullo_epi32(oy, _mm_set1_epi32(m.stride)), _mm_set1_epi32(m.base)),
      _mm_add_epi32(ox, _mm_add_epi32(ox, ox)));
}

}  // namespace

void SaturationRow(bool decrease, int amount, const uint8_t* src, uint8_t* dst, int32_t width) {
  if (decrease)
    SaturationRowT<true>(amount, src, dst, width);
  else
    SaturationRowT<false>(amount, src, dst, width);
}

void SaturationStampRow(bool decrease, int strength, uint8_t* d, const uint8_t* b, int32_t n) {
  if (decrease)
    SaturationStampRowT<true>(strength, d, b, n);
  else
    SaturationStampRowT<false>(strength, d, b, n);
}

void StretchRowShuffle(const uint8_t* s, uint8_t* d, const int32_t* starts, const uint8_t* masks,
                       int32_t groups, const uint8_t* next) {
  for (int32_t j = 0; j < groups; ++j, d += 12, masks += 32) {
    const uint8_t* w = s + starts[j];
    _mm_prefetch(reinterpret_cast<const char*>(next + starts[j]), _MM_HINT_T0);
    const __m128i lo = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks)));
    const __m128i hi =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(lo, hi));
  }
}

void RotateRowInside(const RotationRow& m, double dySin, double dyCos, uint8_t* drow, int32_t x0,
                     int32_t x1) {
  const __m256d cosV = _mm256_set1_pd(m.cosA), sinV = _mm256_set1_pd(m.sinA);
  const __m256d dySinV = _mm256_set1_pd(dySin), dyCosV = _mm256_set1_pd(dyCos);
  const double first = static_cast<double>(x0 - m.cx);
  __m256d fx = _mm256_setr_pd(first, first + 1, first + 2, first + 3);
  const __m256d four = _mm256_set1_pd(4);
  uint8_t* d = drow + 3 * static_cast<size_t>(x0);
  const uint8_t* const src = m.src;
  int32_t x = x0;
  alignas(16) uint32_t off[4];
  // The caller walks tiles downwards, and the source points of a row are
  // scattered over many source rows, which no hardware prefetcher follows:
  // fetch ahead where the points of the row kAhead rows further down will
  // be (an estimate is enough; a prefetch never faults).
  constexpr int kAhead = 8;
  const uintptr_t ahead =
      static_cast<uintptr_t>(static_cast<int64_t>(kAhead * (m.cosA * m.stride - 3 * m.sinA)));
  // Four-byte moves (a source pixel's word may take the next pixel's byte or
  // the row slack); the extra byte written is the next pixel's, written next.
  alignas(32) uint32_t off8[8];
  const __m256d eight = _mm256_set1_pd(8);
  for (; x + 8 < x1; x += 8, d += 24, fx = _mm256_add_pd(fx, eight)) {
    _mm_store_si128(reinterpret_cast<__m128i*>(off8),
                    RotateQuad(m, fx, cosV, sinV, dySinV, dyCosV));
    _mm_store_si128(reinterpret_cast<__m128i*>(off8 + 4),
                    RotateQuad(m, _mm256_add_pd(fx, four), cosV, sinV, dySinV, dyCosV));
    for (int i = 0; i < 8; i += 2)
      _mm_prefetch(
          reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(src + off8[i]) + ahead),
          _MM_HINT_T0);
    for (int i = 0; i < 8; ++i) std::memcpy(d + 3 * i, src + off8[i], 4);
  }
  for (; x + 4 < x1; x += 4, d += 12, fx = _mm256_add_pd(fx, four)) {
    _mm_store_si128(reinterpret_cast<__m128i*>(off), RotateQuad(m, fx, cosV, sinV, dySinV, dyCosV));
    for (int i = 0; i < 4; ++i) std::memcpy(d + 3 * i, src + off[i], 4);
  }
  for (; x < x1; x += 4, d += 12, fx = _mm256_add_pd(fx, four)) {
    _mm_store_si128(reinterpret_cast<__m128i*>(off), RotateQuad(m, fx, cosV, sinV, dySinV, dyCosV));
    for (int i = 0; i < 4 && x + i < x1; ++i) std::memcpy(d + 3 * i, m.src + off[i], 3);
  }
}

void BlurRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, const uint8_t* own,
             const uint8_t* weights, const double* f, const double* g, uint8_t* out, int32_t n) {
  auto bytes16 = [](const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  };
  const __m256d eight = _mm256_set1_pd(8.0);
  // Per channel factors for one block of 16 pixels (48 values).
  alignas(32) double fk[48], gk[48];
  int32_t k = 0;
  for (int32_t px = 0; px < n; px += 16) {
    const int32_t count = n - px < 16 ? n - px : 16;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t w = weights[3 * (px + i)];
      fk[3 * i] = fk[3 * i + 1] = fk[3 * i + 2] = f[w];
      gk[3 * i] = gk[3 * i + 1] = gk[3 * i + 2] = g[w];
    }
    const int32_t end = 3 * (px + count);
    for (; k + 16 <= end; k += 16) {
      const __m256i sum = _mm256_add_epi16(
          _mm256_add_epi16(_mm256_add_epi16(bytes16(up + k - 3), bytes16(up + k)),
                           _mm256_add_epi16(bytes16(up + k + 3), bytes16(mid + k - 3))),
          _mm256_add_epi16(_mm256_add_epi16(bytes16(mid + k + 3), bytes16(down + k - 3)),
                           _mm256_add_epi16(bytes16(down + k), bytes16(down + k + 3))));
      const __m256i sum32[2] = {_mm256_cvtepi16_epi32(_mm256_castsi256_si128(sum)),
                                _mm256_cvtepi16_epi32(_mm256_extracti128_si256(sum, 1))};
      const __m256i v32[2] = {
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(own + k))),
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(own + k + 8)))};
      __m128i r[4];
      for (int q = 0; q < 4; ++q) {
        const __m128i s4 = q % 2 == 0 ? _mm256_castsi256_si128(sum32[q / 2])
                                      : _mm256_extracti128_si256(sum32[q / 2], 1);
        const __m128i v4 = q % 2 == 0 ? _mm256_castsi256_si128(v32[q / 2])
                                      : _mm256_extracti128_si256(v32[q / 2], 1);
        const int32_t j = k - 3 * px + 4 * q;
        // v * g[w] + f[w] * (sum / 8.0), rounded half to even.
        const __m256d value = _mm256_add_pd(
            _mm256_mul_pd(_mm256_cvtepi32_pd(v4), _mm256_load_pd(gk + j)),
            _mm256_mul_pd(_mm256_load_pd(fk + j), _mm256_div_pd(_mm256_cvtepi32_pd(s4), eight)));
        r[q] = _mm256_cvtpd_epi32(value);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3])));
    }
    for (; k < end; ++k) {
      const int sum = up[k - 3] + up[k] + up[k + 3] + mid[k - 3] + mid[k + 3] + down[k - 3] +
                      down[k] + down[k + 3];
      const int32_t j = k - 3 * px;
      const int32_t v = _mm_cvtsd_si32(_mm_set_sd(own[k] * gk[j] + fk[j] * (sum / 8.0)));
      out[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

}  // namespace tv::avx2
