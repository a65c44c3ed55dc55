// Built with -mavx2 (see CMakeLists.txt); used only when the CPU has AVX2.
#include <immintrin.h>

#include "engine/composite_kernels.h"

#define KERNEL_NS avx2
#include "engine/composite_kernels_impl.inc"

namespace {

// Mask blend, 16 bytes a step: N = S*w + D*(65025 - w) + 32512 with w = M*A
// in 32-bit lanes, then N div 65025 by a multiply and shift.
void MaskAvx2(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m,
              size_t n, uint32_t alpha) {
  const __m256i a16 = _mm256_set1_epi16(static_cast<short>(alpha));
  const __m256i full = _mm256_set1_epi16(static_cast<short>(65025));
  const __m256i half = _mm256_set1_epi32(32512);
  // floor(x / 65025) == (x * 16909061) >> 40 for x < 2^24; even and odd
  // lanes go through the 32 x 32 -> 64-bit multiply separately.
  const __m256i magic = _mm256_set1_epi64x(16909061);
  const auto divide = [&](__m256i x) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 40);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 40);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
  };
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i s16 =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    const __m256i d16 =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
    const __m256i m16 =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)));
    const __m256i w = _mm256_mullo_epi16(m16, a16);
    const __m256i iw = _mm256_sub_epi16(full, w);
    const __m256i p1lo = _mm256_mullo_epi16(s16, w), p1hi = _mm256_mulhi_epu16(s16, w);
    const __m256i p2lo = _mm256_mullo_epi16(d16, iw), p2hi = _mm256_mulhi_epu16(d16, iw);
    const __m256i n0 = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_unpacklo_epi16(p1lo, p1hi), _mm256_unpacklo_epi16(p2lo, p2hi)),
        half);
    const __m256i n1 = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_unpackhi_epi16(p1lo, p1hi), _mm256_unpackhi_epi16(p2lo, p2hi)),
        half);
    const __m256i q16 = _mm256_packus_epi32(divide(n0), divide(n1));
    const __m128i out =
        _mm_packus_epi16(_mm256_castsi256_si128(q16), _mm256_extracti128_si256(q16, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  if (i < n) avx2::Mask(d + i, s + i, m + i, n - i, alpha);
}

// Eight pixels a step through the hardware gather: one 4-byte word per pixel
// at byte 3 * column, then each lane's four words packed to 12 bytes.
void GatherAvx2(uint8_t* out, const uint8_t* row, const int32_t* cols, int n) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                        1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + j));
    const __m256i offsets = _mm256_add_epi32(_mm256_add_epi32(c, c), c);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), offsets, 1);
    const __m256i packed = _mm256_shuffle_epi8(words, pack);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * j), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * j + 12),
                     _mm256_extracti128_si256(packed, 1));
  }
  if (j < n) avx2::Gather(out + 3 * j, row, cols + j, n - j);
}

}  // namespace

namespace tv {

extern const CompositeKernels kAvx2Kernels = {avx2::Copy,     avx2::Uniform,  MaskAvx2,
                                              avx2::MaskHalf, avx2::Multiply, GatherAvx2};

}  // namespace tv
