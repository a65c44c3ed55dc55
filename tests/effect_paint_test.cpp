// Effect stamps: levels per strength, the documented pixel results, 1:1
// placement of the brush, the blur's snapshot and shrunk area, and the fast
// forms against the rules as stated.
#include "engine/effect_paint.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/cpu.h"
#include "engine/diagnostics.h"
#include "engine/pixel_rules.h"
#include "engine/stamp_kernels.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

using tvtest::SimdScope;

// The reference and every vector level this CPU has.
std::vector<SimdLevel> AllLevels() {
  std::vector<SimdLevel> levels{SimdLevel::Scalar};
  for (SimdLevel l : tvtest::VectorLevels()) levels.push_back(l);
  return levels;
}

// A brush whose weight (red byte) at (x, y) is given; the other bytes are
// noise that must be ignored.
Bitmap Brush(int32_t w, int32_t h, uint8_t (*weight)(int32_t, int32_t)) {
  Bitmap b = RandomBitmap(w, h, 99);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.ScanLine(y)[3 * x + 2] = weight(x, y);
  return b;
}

Bitmap Pixel(PixelBGR p) {
  Bitmap b(1, 1);
  b.ScanLine(0)[0] = p.B, b.ScanLine(0)[1] = p.G, b.ScanLine(0)[2] = p.R;
  return b;
}

PixelBGR Grey(uint8_t v) { return {v, v, v}; }

}  // namespace

// A full-weight pixel moves 2 levels up to strength 63, then one more at
// each of 64, 90, 115, 141, 166, 192, 217 and 243.
TEST(EffectPaintTest, LevelsPerStrength) {
  const int steps[] = {64, 90, 115, 141, 166, 192, 217, 243};
  for (int s = 0; s < 256; ++s) {
    int expected = 2;
    for (int step : steps) expected += s >= step;
    EXPECT_EQ(effect_rules::BrushLevels(255, static_cast<uint8_t>(s)), expected)
        << "strength " << s;
  }
  EXPECT_EQ(effect_rules::BrushLevels(0, 255), 0);
  EXPECT_EQ(effect_rules::BrushLevels(128, 255), 5);  // 128 * 10/255 = 5.02
}

TEST(EffectPaintTest, DocumentedPixelResults) {
  const Bitmap white = SolidBitmap(1, 1, clWhite);
  struct Case {
    const char* name;
    int kind;  // 0 contrast, 1 brightness, 2 saturation
    bool decrease;
    uint8_t strength;
    PixelBGR in, out;
  };
  const Case cases[] = {
      {"brightness 255 lightens 100", 1, false, 255, Grey(100), Grey(110)},
      {"brightness 255 stops at 255", 1, false, 255, Grey(250), Grey(255)},
      {"brightness 0 still moves 2", 1, true, 0, Grey(100), Grey(98)},
      {"brightness darkens to 0", 1, true, 255, Grey(3), Grey(0)},
      {"contrast down 130", 0, true, 255, Grey(130), Grey(125)},
      {"contrast down 120", 0, true, 255, Grey(120), Grey(125)},
      {"contrast down never passes 125", 0, true, 255, {127, 123, 125}, Grey(125)},
      {"contrast up moves 125 down", 0, false, 255, Grey(125), Grey(115)},
      {"contrast up 126", 0, false, 255, Grey(126), Grey(136)},
      {"contrast up clamps", 0, false, 255, {250, 3, 125}, {255, 0, 115}},
      {"saturation down 255 turns grey", 2, true, 255, {0, 100, 200}, Grey(100)},
      {"saturation keeps grey", 2, false, 255, Grey(77), Grey(77)},
      // L = 100, x = 128/65025 * 255: 200 -> Round(250.196) = 250.
      {"saturation up", 2, false, 128, {0, 100, 200}, {0, 100, 250}},
  };
  for (SimdLevel level : AllLevels()) {
    SimdScope scope(level);
    for (const Case& c : cases) {
      Bitmap d = Pixel(c.in);
      ASSERT_TRUE(PaintBitmap_Effect(d, white, 0, 0, c.decrease, c.kind, c.strength)) << c.name;
      EXPECT_EQ(PixelAt(d, 0, 0), c.out) << c.name << " level " << int(level);
    }
  }
}

TEST(EffectPaintTest, RefusalsAndBlackBrush) {
  Bitmap d = RandomBitmap(20, 20, 1);
  const Bitmap before = d;
  Bitmap brush = SolidBitmap(12, 12, clWhite), empty;
  Bitmap brush8 = brush;
  brush8.SetPixelFormat(PixelFormat::Bit8);
  Bitmap d16 = d;
  d16.SetPixelFormat(PixelFormat::Bit16);
  for (int kind = 0; kind < 4; ++kind) {
    auto stamp = [&](Bitmap& dest, const Bitmap& b) {
      return kind == 3 ? PaintBitmap_Blur(dest, b, 0, 0, 255)
                       : PaintBitmap_Effect(dest, b, 0, 0, true, kind, 255);
    };
    EXPECT_FALSE(stamp(d, empty)) << kind;
    EXPECT_FALSE(stamp(empty, brush)) << kind;
    EXPECT_FALSE(stamp(d, brush8)) << kind;
    EXPECT_FALSE(stamp(d16, brush)) << kind;
    // w = 0 everywhere changes nothing.
    EXPECT_TRUE(stamp(d, SolidBitmap(12, 12, RGBColor(0, 255, 255)))) << kind;
  }
  // A wrong format, not an empty bitmap, shows the family's one message
  // while debugging.
  std::vector<std::string> messages;
  SetDiagnosticHandler([&](const std::string& m) { messages.push_back(m); });
  setenv("TOLLVANE_DEBUG", "1", 1);
  EXPECT_FALSE(PaintBitmap_Blur(d, brush8, 0, 0, 255));
  EXPECT_FALSE(PaintBitmap_Contrast(d16, brush, 0, 0, true, 255));
  EXPECT_FALSE(PaintBitmap_Saturation(empty, brush8, 0, 0, true, 255));
  unsetenv("TOLLVANE_DEBUG");
  EXPECT_FALSE(PaintBitmap_Brightness(d, brush8, 0, 0, true, 255));  // no debugger: nothing shown
  SetDiagnosticHandler(nullptr);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "TRasPainter.PaintBitmap_Saturation( ) - none pf24Bit");
  EXPECT_EQ(messages[1], messages[0]);

  EXPECT_FALSE(PaintBitmap_Effect(d, brush, 0, 0, true, 3, 255));
  EXPECT_FALSE(PaintBitmap_Effect(d, brush, 0, 0, true, -1, 255));
  EXPECT_TRUE(SamePixels(d, before));
  // Blur needs more than the 2-pixel margins: 5 x 5 and 7 x 7 paint nothing.
  EXPECT_FALSE(PaintBitmap_Blur(d, SolidBitmap(5, 5, clWhite), 3, 3, 255));
  EXPECT_FALSE(PaintBitmap_Blur(d, SolidBitmap(7, 7, clWhite), 3, 3, 255));
  EXPECT_FALSE(PaintBitmap_Blur(d, SolidBitmap(30, 30, clWhite), 17, 17, 255))
      << "mostly off the layer";
  EXPECT_TRUE(SamePixels(d, before));
  EXPECT_TRUE(PaintBitmap_Blur(d, SolidBitmap(8, 8, clWhite), 3, 3, 255));
}

// Destination pixel (x, y) uses brush pixel (x - X, y - Y); the brush is cut
// at the destination's edges, whatever its size.
TEST(EffectPaintTest, StampLandsOneToOne) {
  const Bitmap brush =
      Brush(7, 5, [](int32_t x, int32_t y) { return static_cast<uint8_t>(30 * x + 40 * y); });
  struct Place {
    int32_t x, y;
  };
  for (Place at :
       {Place{0, 0}, Place{-3, 2}, Place{4, -1}, Place{8, 7}, Place{-7, 0}, Place{20, 20}}) {
    Bitmap d = SolidBitmap(12, 9, RGBColor(100, 100, 100));
    ASSERT_TRUE(PaintBitmap_Brightness(d, brush, at.y, at.x, false, 255));
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const int32_t bx = x - at.x, by = y - at.y;
        const bool under = bx >= 0 && bx < 7 && by >= 0 && by < 5;
        const uint8_t levels =
            under ? effect_rules::BrushLevels(brush.ScanLine(by)[3 * bx + 2], 255) : 0;
        ASSERT_EQ(PixelAt(d, x, y), Grey(static_cast<uint8_t>(100 + levels)))
            << "stamp at " << at.x << "," << at.y << " pixel " << x << "," << y;
      }
  }
}

// The blur reads the pixels as they were before the stamp, over the brush
// area shrunk by 2 on every side, and writes one pixel up and left on a
// destination of even size.
TEST(EffectPaintTest, BlurModel) {
  const Bitmap brush =
      Brush(11, 9, [](int32_t x, int32_t y) { return static_cast<uint8_t>(20 * x + 9 * y + 5); });
  struct Case {
    int32_t w, h, X, Y;
    uint8_t strength;
  };
  const Case cases[] = {
      {21, 17, 3, 4, 255}, {20, 16, 3, 4, 200}, {21, 16, 0, 0, 128}, {15, 13, -2, 3, 255}};
  for (SimdLevel level : AllLevels()) {
    SimdScope scope(level);
    for (const Case& c : cases) {
      const Bitmap before = RandomBitmap(c.w, c.h, 5);
      Bitmap d = before;
      ASSERT_TRUE(PaintBitmap_Blur(d, brush, c.Y, c.X, c.strength));
      Bitmap expected = before;
      const int32_t ex = c.w % 2 == 0, ey = c.h % 2 == 0;
      const int32_t x0 = std::max(c.X, 0) + 2, x1 = std::min(c.X + 10, c.w - 1) - 2;
      const int32_t y0 = std::max(c.Y, 0) + 2, y1 = std::min(c.Y + 8, c.h - 1) - 2;
      for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
          const uint8_t w = brush.ScanLine(y - c.Y)[3 * (x - c.X) + 2];
          const double f = w / 255.0 * (c.strength / 255.0);
          for (int ch = 0; ch < 3; ++ch) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) sum += before.ScanLine(y + dy)[3 * (x + dx) + ch];
            const uint8_t v = before.ScanLine(y - ey)[3 * (x - ex) + ch];
            expected.ScanLine(y - ey)[3 * (x - ex) + ch] =
                ClampByte(static_cast<int64_t>(std::nearbyint(v * (1 - f) + f * (sum / 8.0))));
          }
        }
      EXPECT_TRUE(SamePixels(d, expected, "blur")) << c.w << "x" << c.h << " level " << int(level);
    }
  }
}

// The stamp row kernels over their whole input space for a few strengths:
// every (value, lightness) pair a pixel can have under every weight for the
// saturation, every value under every weight for brightness and contrast;
// each vector level against the scalar kernel, which applies the rules as
// stated.
TEST(EffectPaintTest, StampKernelsEqualReferenceExhaustively) {
  // (v, v, m) with m = 2L - v or 2L - v + 1 reaches every pair (v, L).
  std::vector<uint8_t> pairs;
  for (int l = 0; l < 256; ++l)
    for (int v = 0; v < 256; ++v)
      for (int m : {2 * l - v, 2 * l - v + 1})
        if (m >= 0 && m <= 255) {
          pairs.insert(pairs.end(),
                       {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(m)});
          break;
        }
  const int32_t n = static_cast<int32_t>(pairs.size() / 3);
  std::vector<uint8_t> values(3 * 256);
  for (int v = 0; v < 256; ++v)
    values[3 * v] = values[3 * v + 1] = values[3 * v + 2] = static_cast<uint8_t>(v);
  const StampKernels& ref = StampKernelsFor(SimdLevel::Scalar);
  // The reference kernel is the rule as stated.
  {
    std::vector<uint8_t> d = pairs, brush(pairs.size(), 200);
    ref.saturation(true, 77, d.data(), brush.data(), n);
    ASSERT_EQ(d[2], effect_rules::SaturationReference(pairs[2], (pairs[0] + pairs[2]) / 2, 200, 77,
                                                      true));
  }
  int64_t mismatches = 0;
  for (SimdLevel level : tvtest::VectorLevels()) {
    const StampKernels& k = StampKernelsFor(level);
    for (int strength : {1, 77, 128, 255})
      for (int w = 0; w < 256; ++w) {
        const std::vector<uint8_t> brush(pairs.size(), static_cast<uint8_t>(w));
        for (bool decrease : {false, true}) {
          std::vector<uint8_t> want = pairs, got = pairs;
          ref.saturation(decrease, static_cast<uint8_t>(strength), want.data(), brush.data(), n);
          k.saturation(decrease, static_cast<uint8_t>(strength), got.data(), brush.data(), n);
          mismatches += want != got;
        }
      }
    for (int strength : {0, 64, 128, 255}) {
      uint8_t levels[256];
      for (int w = 0; w < 256; ++w)
        levels[w] =
            effect_rules::BrushLevels(static_cast<uint8_t>(w), static_cast<uint8_t>(strength));
      for (int w = 0; w < 256; ++w) {
        const std::vector<uint8_t> brush(values.size(), static_cast<uint8_t>(w));
        for (bool contrast : {false, true})
          for (bool decrease : {false, true}) {
            std::vector<uint8_t> want = values, got = values;
            ref.levels(contrast, decrease, static_cast<uint8_t>(strength), levels, want.data(),
                       brush.data(), 256);
            k.levels(contrast, decrease, static_cast<uint8_t>(strength), levels, got.data(),
                     brush.data(), 256);
            mismatches += want != got;
          }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Whole stamps: the fast forms give the reference pictures, at every level
// this CPU has, for brush widths around the vector blocks and at odd
// positions.
TEST(EffectPaintTest, FastStampsEqualReference) {
  const std::vector<SimdLevel> levels = tvtest::VectorLevels();
  std::mt19937 rng(8);
  for (int round = 0; round < 48; ++round) {
    const Bitmap base = RandomBitmap(64 + round, 50 + round % 3, 100 + round);
    Bitmap brush =
        RandomBitmap(round < 24 ? 20 + round % 5 : 7 + round, 17 + round % 4, 200 + round);
    if (round % 8 == 7) {
      // Full weight at full strength: the blur value is sum / 8, often a
      // half that must go to the even neighbour.
      brush = SolidBitmap(brush.Width(), brush.Height(), clWhite);
    }
    const int32_t X = static_cast<int32_t>(rng() % 70) - 10,
                  Y = static_cast<int32_t>(rng() % 60) - 10;
    const uint8_t strength = static_cast<uint8_t>(round == 0 || round % 8 == 7 ? 255 : rng());
    const bool decrease = rng() & 1;
    const int kind = round % 4;
    auto run = [&](SimdLevel level) {
      SimdScope scope(level);
      Bitmap d = base;
      if (kind == 3)
        PaintBitmap_Blur(d, brush, Y, X, strength);
      else
        PaintBitmap_Effect(d, brush, Y, X, decrease, kind, strength);
      return d;
    };
    const Bitmap ref = run(SimdLevel::Scalar);
    for (SimdLevel level : levels)
      EXPECT_TRUE(SamePixels(run(level), ref, "stamp"))
          << "kind " << kind << " round " << round << " level " << int(level);
  }
}

// The saturation stamp over every weight, for strengths at the ends and in
// between, on colours with greys and extremes mixed in.
TEST(EffectPaintTest, SaturationStampOverAllWeights) {
  std::mt19937 rng(9);
  Bitmap base = RandomBitmap(259, 40, 41);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 259; x += 3 + y % 5) {
      uint8_t* p = base.ScanLine(y) + 3 * x;
      p[1] = p[2] = (y % 3 == 0) ? p[0] : static_cast<uint8_t>(rng() % 2 * 255);
    }
  const Bitmap brush =
      Brush(259, 40, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + 7 * y); });
  for (int strength : {1, 2, 77, 128, 254, 255})
    for (bool decrease : {false, true}) {
      auto run = [&](SimdLevel level) {
        SimdScope scope(level);
        Bitmap d = base;
        EXPECT_TRUE(
            PaintBitmap_Saturation(d, brush, 0, 0, decrease, static_cast<uint8_t>(strength)));
        return d;
      };
      const Bitmap ref = run(SimdLevel::Scalar);
      for (SimdLevel level : tvtest::VectorLevels())
        EXPECT_TRUE(SamePixels(run(level), ref, "saturation stamp"))
            << "strength " << strength << " decrease " << decrease << " level " << int(level);
    }
}

// Stamps large enough to be split over the cores give the one-thread result.
TEST(EffectPaintTest, LargeStampsEqualRowByRowResult) {
  const Bitmap base = RandomBitmap(700, 650, 31);
  const Bitmap brush = RandomBitmap(400, 380, 32);
  for (int kind = 0; kind < 4; ++kind) {
    auto run = [&](SimdLevel level) {
      SimdScope scope(level);
      Bitmap d = base;
      const bool painted = kind == 3 ? PaintBitmap_Blur(d, brush, 100, 150, 230)
                                     : PaintBitmap_Effect(d, brush, 100, 150, kind == 1, kind, 230);
      EXPECT_TRUE(painted);
      return d;
    };
    const Bitmap ref = run(SimdLevel::Scalar);
    for (SimdLevel level : tvtest::VectorLevels())
      EXPECT_TRUE(SamePixels(run(level), ref, "large stamp"))
          << "kind " << kind << " level " << int(level);
    // Row by row on one thread: the reference above ran split over the cores.
    Bitmap single = base;
    for (int32_t y = 0; y < 380; ++y) {
      Bitmap strip(400, 1);
      std::memcpy(strip.ScanLine(0), brush.ScanLine(y), 1200);
      if (kind != 3) PaintBitmap_Effect(single, strip, 100 + y, 150, kind == 1, kind, 230);
    }
    if (kind != 3) {
      EXPECT_TRUE(SamePixels(single, ref, "strips")) << "kind " << kind;
    }
  }
}
