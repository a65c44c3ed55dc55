/*
 * Builds the three row-kernel tables that ColourKernelsFor hands out by SimdLevel. The scalar
 * table works per channel or per pixel in doubles and is the reference. The baseline and AVX2
 * tables run one set of integer bodies compiled twice, once under target("avx2"), and AVX2 sends
 * saturation to avx2::SaturationRow. Channel rules walk the row in 96-byte blocks with the
 * parameters spread over every byte. Pixel rules split 32 pixels into blue, green and red planes,
 * apply the rule to the planes and interleave them again.
 */
#include "engine/processor_kernels.h"

#include <algorithm>
#include <cstring>

#include "engine/pixel_ops_avx2.h"

namespace tv {

using namespace kernels;

// Forced inlining puts a copy of each body inside every wrapper below, so it is compiled for that
// wrapper's target.
#define TV_INLINE inline __attribute__((always_inline))

namespace {

// ---- scalar references -----------------------------------------------------

void ChannelRowReference(const ChannelRule& rule, const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      const int v = src[3 * x + c];
      // The channel index is the byte index, so param[0] applies to blue.
      const int p = rule.param[c];
      uint8_t r = 0;
      switch (rule.op) {
        case ChannelOp::Offset:
          r = ClampByte(v + p);
          break;
        case ChannelOp::ContrastDown:
          r = ContrastRule(v, p, rule.amount, true);
          break;
        case ChannelOp::ContrastUp:
          r = ContrastRule(v, p, rule.amount, false);
          break;
        case ChannelOp::Keep:
          r = p != 0 ? static_cast<uint8_t>(v) : 0;
          break;
      }
      dst[3 * x + c] = r;
    }
  }
}

void PixelRowReference(PixelOp op, int amount, const uint8_t* src, uint8_t* dst, int32_t width) {
  // The fraction is computed once per row: amount 255 gives 1.0 and amount 51 gives 0.2.
  const double x = amount / 255.0;
  for (int32_t i = 0; i < width; ++i) {
    const uint8_t b = src[3 * i], g = src[3 * i + 1], r = src[3 * i + 2];
    const uint8_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
    switch (op) {
      case PixelOp::GreyMean:
      case PixelOp::GreyMax: {
        // The sum is formed in int, so 765 does not wrap before the division.
        const uint8_t v = op == PixelOp::GreyMax ? mx : static_cast<uint8_t>((r + g + b) / 3);
        dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = v;
        break;
      }
      case PixelOp::SaturationDown:
      case PixelOp::SaturationUp: {
        // Example: max 200 and min 50 give lightness 125, which all three channels move towards or
        // away from.
        const uint8_t l = static_cast<uint8_t>((mx + mn) / 2);
        const bool down = op == PixelOp::SaturationDown;
        dst[3 * i] = SaturationReference(b, l, x, down);
        dst[3 * i + 1] = SaturationReference(g, l, x, down);
        dst[3 * i + 2] = SaturationReference(r, l, x, down);
        break;
      }
    }
  }
}

void MultiplyRowReference(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width) {
  // The rule applies byte by byte, so channel order does not matter.
  for (int32_t i = 0; i < 3 * width; ++i) dst[i] = MultiplyMaskReference(a[i], b[i]);
}

// ---- vectorisable integer bodies --------------------------------------------
// Per-channel rules run over blocks of 96 bytes (32 pixels) with the channel
// parameters laid out for one block, so the inner loop is a plain byte loop.

constexpr int kBlock = 96;

struct BlockParams {
  int16_t p[kBlock];
};

TV_INLINE BlockParams Spread(const int16_t param[3]) {
  BlockParams b;
  // 96 is a multiple of 3 and blocks start at multiples of 96, so byte j of every block, and of
  // the tail, belongs to channel j % 3.
  for (int j = 0; j < kBlock; ++j) b.p[j] = param[j % 3];
  return b;
}

template <class F>
TV_INLINE void ChannelBody(const uint8_t* src, uint8_t* dst, size_t n, const BlockParams& bp, F f) {
  size_t i = 0;
  uint8_t tmp[kBlock];
  for (; i + kBlock <= n; i += kBlock) {
    // Through a local block so that in-place rows need no alias check.
    for (int j = 0; j < kBlock; ++j) tmp[j] = f(src[i + j], bp.p[j]);
    std::memcpy(dst + i, tmp, kBlock);
  }
  // The tail is shorter than one block and is written directly; each byte is read before it is
  // written at the same index.
  for (int j = 0; i + j < n; ++j) dst[i + j] = f(src[i + j], bp.p[j]);
}

TV_INLINE uint8_t Clamp16(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <ChannelOp Op>
TV_INLINE void ChannelRowBodyOp(const ChannelRule& rule, const uint8_t* src, uint8_t* dst,
                                size_t n) {
  // The parameters are spread again on each row call.
  const BlockParams bp = Spread(rule.param);
  const int a = rule.amount;
  if constexpr (Op == ChannelOp::Offset) {
    // Offsets reach at most -255..255, so v + p stays well inside int before clamping.
    ChannelBody(src, dst, n, bp, [](int v, int p) { return Clamp16(v + p); });
  } else if constexpr (Op == ChannelOp::ContrastDown) {
    ChannelBody(src, dst, n, bp, [a](int v, int m) { return ContrastRule(v, m, a, true); });
  } else if constexpr (Op == ChannelOp::ContrastUp) {
    ChannelBody(src, dst, n, bp, [a](int v, int m) { return ContrastRule(v, m, a, false); });
  } else {
    ChannelBody(src, dst, n, bp, [](int v, int p) { return static_cast<uint8_t>(p != 0 ? v : 0); });
  }
}

TV_INLINE void ChannelRowBody(const ChannelRule& rule, const uint8_t* src, uint8_t* dst,
                              int32_t width) {
  const size_t n = static_cast<size_t>(width) * 3;
  switch (rule.op) {
    case ChannelOp::Offset:
      ChannelRowBodyOp<ChannelOp::Offset>(rule, src, dst, n);
      break;
    case ChannelOp::ContrastDown:
      ChannelRowBodyOp<ChannelOp::ContrastDown>(rule, src, dst, n);
      break;
    case ChannelOp::ContrastUp:
      ChannelRowBodyOp<ChannelOp::ContrastUp>(rule, src, dst, n);
      break;
    case ChannelOp::Keep:
      ChannelRowBodyOp<ChannelOp::Keep>(rule, src, dst, n);
      break;
  }
}

// Pixel rules: 32 pixels are split into planes, computed plane-wise and
// interleaved again.
constexpr int kChunk = 32;

template <class F>
TV_INLINE void PixelBody(const uint8_t* src, uint8_t* dst, int32_t width, F f) {
  alignas(32) uint8_t b[kChunk], g[kChunk], r[kChunk];
  for (int32_t x = 0; x < width; x += kChunk) {
    // The last chunk is short when the width is not a multiple of 32: width 70 gives chunks of 32,
    // 32 and 6.
    const int m = std::min(kChunk, width - x);
    const uint8_t* s = src + 3 * x;
    if (m == kChunk) {
      for (int i = 0; i < kChunk; ++i) b[i] = s[3 * i], g[i] = s[3 * i + 1], r[i] = s[3 * i + 2];
    } else {
      // A short chunk zero-fills the planes, so the rule always runs over 32 defined lanes; only
      // the first m lanes are written back.
      std::memset(b, 0, sizeof b), std::memset(g, 0, sizeof g), std::memset(r, 0, sizeof r);
      for (int i = 0; i < m; ++i) b[i] = s[3 * i], g[i] = s[3 * i + 1], r[i] = s[3 * i + 2];
    }
    f(b, g, r);
    uint8_t* d = dst + 3 * x;
    if (m == kChunk) {
      for (int i = 0; i < kChunk; ++i) d[3 * i] = b[i], d[3 * i + 1] = g[i], d[3 * i + 2] = r[i];
    } else {
      for (int i = 0; i < m; ++i) d[3 * i] = b[i], d[3 * i + 1] = g[i], d[3 * i + 2] = r[i];
    }
  }
}

// Saturation plane-wise through the 16-bit exact form of the rule.
template <bool Down>
TV_INLINE void SaturationPlanes(uint8_t* b, uint8_t* g, uint8_t* r, int a) {
  // An amount of 0..255 fits uint16 unchanged.
  const uint16_t amount = static_cast<uint16_t>(a);
  for (int i = 0; i < kChunk; ++i) {
    const int16_t vb = b[i], vg = g[i], vr = r[i];
    const int16_t mx = std::max(std::max(vb, vg), vr), mn = std::min(std::min(vb, vg), vr);
    // The values are non-negative, so the shift equals the reference's (max + min) / 2.
    const int16_t l = static_cast<int16_t>((mx + mn) >> 1);
    b[i] = SaturationRule<Down>(vb, l, amount);
    g[i] = SaturationRule<Down>(vg, l, amount);
    r[i] = SaturationRule<Down>(vr, l, amount);
  }
}

TV_INLINE void PixelRowBody(PixelOp op, int amount, const uint8_t* src, uint8_t* dst,
                            int32_t width) {
  switch (op) {
    case PixelOp::GreyMean:
      PixelBody(src, dst, width, [](uint8_t* b, uint8_t* g, uint8_t* r) {
        for (int i = 0; i < kChunk; ++i) {
          // The sum of three bytes is at most 765, which fits uint16.
          const uint8_t v = static_cast<uint8_t>(static_cast<uint16_t>(b[i] + g[i] + r[i]) / 3);
          b[i] = g[i] = r[i] = v;
        }
      });
      break;
    case PixelOp::GreyMax:
      PixelBody(src, dst, width, [](uint8_t* b, uint8_t* g, uint8_t* r) {
        for (int i = 0; i < kChunk; ++i) {
          const uint8_t v = std::max(std::max(b[i], g[i]), r[i]);
          b[i] = g[i] = r[i] = v;
        }
      });
      break;
    case PixelOp::SaturationDown:
      PixelBody(src, dst, width, [amount](uint8_t* b, uint8_t* g, uint8_t* r) {
        SaturationPlanes<true>(b, g, r, amount);
      });
      break;
    case PixelOp::SaturationUp:
      PixelBody(src, dst, width, [amount](uint8_t* b, uint8_t* g, uint8_t* r) {
        SaturationPlanes<false>(b, g, r, amount);
      });
      break;
  }
}

TV_INLINE void MultiplyRowBody(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width) {
  const size_t n = static_cast<size_t>(width) * 3;
  for (size_t i = 0; i < n; ++i) dst[i] = MultiplyMask(a[i], b[i]);
}

// ---- the two builds of the integer bodies -----------------------------------

void ChannelRowBase(const ChannelRule& rule, const uint8_t* s, uint8_t* d, int32_t w) {
  // Baseline build: compiled without the AVX2 target attribute.
  ChannelRowBody(rule, s, d, w);
}
__attribute__((target("avx2"))) void ChannelRowAvx2(const ChannelRule& rule, const uint8_t* s,
                                                    uint8_t* d, int32_t w) {
  ChannelRowBody(rule, s, d, w);
}
void PixelRowBase(PixelOp op, int amount, const uint8_t* s, uint8_t* d, int32_t w) {
  PixelRowBody(op, amount, s, d, w);
}
__attribute__((target("avx2"))) void GreyRowAvx2(PixelOp op, int amount, const uint8_t* s,
                                                 uint8_t* d, int32_t w) {
  // Reached from PixelRowAvx2 only for the two grey rules.
  PixelRowBody(op, amount, s, d, w);
}
// Saturation through explicit planes; the grey rules vectorise well as written.
void PixelRowAvx2(PixelOp op, int amount, const uint8_t* s, uint8_t* d, int32_t w) {
  // This dispatcher has no target attribute; only the functions it calls are AVX2 code.
  if (op == PixelOp::SaturationDown || op == PixelOp::SaturationUp)
    avx2::SaturationRow(op == PixelOp::SaturationDown, amount, s, d, w);
  else
    GreyRowAvx2(op, amount, s, d, w);
}
void MultiplyRowBase(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t w) {
  MultiplyRowBody(a, b, d, w);
}
__attribute__((target("avx2"))) void MultiplyRowAvx2(const uint8_t* a, const uint8_t* b, uint8_t* d,
                                                     int32_t w) {
  MultiplyRowBody(a, b, d, w);
}

// Each table lists its kernels in field order: channelRow, pixelRow, multiplyRow.
constexpr ColourKernels kScalar = {ChannelRowReference, PixelRowReference, MultiplyRowReference};
constexpr ColourKernels kSse2 = {ChannelRowBase, PixelRowBase, MultiplyRowBase};
constexpr ColourKernels kAvx2 = {ChannelRowAvx2, PixelRowAvx2, MultiplyRowAvx2};

}  // namespace

const ColourKernels& ColourKernelsFor(SimdLevel level) {
  // TableForLevel picks one of the three tables for the level given.
  return TableForLevel(level, kScalar, kSse2, kAvx2);
}

}  // namespace tv
