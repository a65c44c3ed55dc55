// Colour operations: refusals, the documented results, the pixel-format
// round trip, and the fast kernels against their scalar references.
#include "engine/processor.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/checked.h"
#include "engine/cpu.h"
#include "engine/processor_kernels.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// Builds a one-row bitmap from the listed pixels, writing each at a 3-byte stride in B, G, R
// order, so a case can be written as a short literal row.
Bitmap Pixels(std::initializer_list<PixelBGR> px) {
  Bitmap b(static_cast<int32_t>(px.size()), 1);
  int i = 0;
  for (const PixelBGR& p : px) {
    uint8_t* q = b.ScanLine(0) + 3 * i++;
    q[0] = p.B, q[1] = p.G, q[2] = p.R;
  }
  return b;
}

// Takes the channels in R, G, B order and brace-initialises PixelBGR in its own B, G, R field
// order, so the tables below read as ordinary colours.
PixelBGR Rgb(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r}; }

// The vector levels this CPU has; the reference is SimdLevel::Scalar.
std::vector<SimdLevel> FastLevels() { return tvtest::VectorLevels(); }

using tvtest::SimdScope;

}  // namespace

// Every operation refuses what it cannot work on and leaves the destination
// as it was.
TEST(ProcessorTest, RefusalsLeaveDestinationUntouched) {
  TRasProcessor p;
  using Op = std::function<bool(Bitmap*, Bitmap*)>;
  // Every operation gets usable parameters (nonzero amounts, channel 1), so the only cause for
  // refusal is the bitmap passed in. MultiplyBitmap gets the same bitmap as both inputs, so a bad
  // source makes both inputs bad.
  const std::vector<std::pair<std::string, Op>> ops = {
      {"BrightnessBitmap",
       [&](Bitmap* s, Bitmap* d) { return p.BrightnessBitmap(s, d, true, 10); }},
      {"ContrastBitmap", [&](Bitmap* s, Bitmap* d) { return p.ContrastBitmap(s, d, false, 10); }},
      {"SaturationBitmap",
       [&](Bitmap* s, Bitmap* d) { return p.SaturationBitmap(s, d, true, 10); }},
      {"AddRGB", [&](Bitmap* s, Bitmap* d) { return p.AddRGB(s, d, 1, 2, 3); }},
      {"GrayScale", [&](Bitmap* s, Bitmap* d) { return p.GrayScale(s, d, false); }},
      {"ExtractChannel", [&](Bitmap* s, Bitmap* d) { return p.ExtractChannel(s, d, 1); }},
      {"MultiplyBitmap", [&](Bitmap* s, Bitmap* d) { return p.MultiplyBitmap(s, s, d); }},
  };
  Bitmap empty;
  // One column past kMaxPixelWidth. It is filled with 7 so that the refusal cannot depend on unset
  // bytes.
  Bitmap tooWide(kMaxPixelWidth + 1, 1);
  std::memset(tooWide.Data(), 7, tooWide.ByteSize());
  Bitmap good = RandomBitmap(5, 4, 1);
  for (const auto& [name, op] : ops) {
    // Each operation sees three unusable sources: null, no pixels and too wide.
    for (Bitmap* src : {static_cast<Bitmap*>(nullptr), &empty, &tooWide}) {
      Bitmap dest = RandomBitmap(3, 3, 2);
      // A copy is kept so that any write made before a refusal shows up in the comparison.
      const Bitmap before = dest;
      EXPECT_FALSE(op(src, &dest)) << name;
      EXPECT_TRUE(SamePixels(dest, before, name)) << name;
    }
    EXPECT_FALSE(op(&good, nullptr)) << name << " without destination";
  }
  // Amount 0 and an unknown channel are refusals too.
  Bitmap dest = RandomBitmap(3, 3, 2);
  const Bitmap before = dest;
  // Amount 0 is refused in both directions. Channel indices outside 0, 1 and 2, the three the
  // documented results use, are refused too.
  EXPECT_FALSE(p.BrightnessBitmap(&good, &dest, false, 0));
  EXPECT_FALSE(p.ContrastBitmap(&good, &dest, true, 0));
  EXPECT_FALSE(p.SaturationBitmap(&good, &dest, false, 0));
  EXPECT_FALSE(p.ExtractChannel(&good, &dest, 3));
  EXPECT_FALSE(p.ExtractChannel(&good, &dest, -1));
  EXPECT_TRUE(SamePixels(dest, before));
  Bitmap inPlace = good;
  // The in-place forms refuse amount 0, a null bitmap and an empty bitmap, whichever direction
  // flag is given.
  EXPECT_FALSE(p.Brightness(&inPlace, 0, true));
  EXPECT_FALSE(p.Contrast(nullptr, 5, true));
  EXPECT_FALSE(p.Saturation(&empty, 5, true));
  EXPECT_TRUE(SamePixels(inPlace, good));
  // The in-place channel extraction wants 24 bits as it is.
  Bitmap small16 = good;
  // The bitmap is Bit16 here, so the refusal must also leave the format as it was rather than
  // convert it first.
  small16.SetPixelFormat(PixelFormat::Bit16);
  EXPECT_FALSE(p.ExtractChannel(&small16, 0));
  EXPECT_EQ(small16.GetPixelFormat(), PixelFormat::Bit16);
}

// The documented results of each operation, one row per case.
TEST(ProcessorTest, DocumentedResults) {
  // One processor is shared by every case through the lambdas' reference capture. Worked values
  // for the rows below: brightness +30 turns 250, 100, 0 into 255 (clamped), 130 and 30. The grey
  // mean of 10, 20, 40 is 70 / 3 = 23, and the grey value is the largest channel, 40. AddRGB -20,
  // 300, 5 gives 0, 255 and 255 after clamping. Saturation down 255 gives L = (200 + 0) / 2 = 100
  // and (41 + 10) / 2 = 25.
  TRasProcessor p;
  struct Case {
    const char* name;
    std::function<bool(Bitmap*, Bitmap*)> op;
    Bitmap in;
    Bitmap expected;
  };
  // Contrast moves each value by the amount away from or towards its channel mean, here 105, 128
  // and 8. Up 20: red 10 clamps to 0 and 200 becomes 220, green 255 stays clamped at 255, blue 9
  // becomes 29 and 7 clamps to 0. Down 50: red becomes 60 and 150, green 50 and 205. Blue 7 and 9
  // would pass 8, so both stop at it.
  const std::vector<Case> cases = {
      {"brightness -255 gives black",
       [&](Bitmap* s, Bitmap* d) { return p.BrightnessBitmap(s, d, true, 255); },
       Pixels({Rgb(255, 128, 1), Rgb(0, 0, 0)}), Pixels({Rgb(0, 0, 0), Rgb(0, 0, 0)})},
      {"brightness +30 clamps",
       [&](Bitmap* s, Bitmap* d) { return p.BrightnessBitmap(s, d, false, 30); },
       Pixels({Rgb(250, 100, 0)}), Pixels({Rgb(255, 130, 30)})},
      {"contrast up on a uniform image lowers by the amount",
       [&](Bitmap* s, Bitmap* d) { return p.ContrastBitmap(s, d, false, 40); },
       Pixels({Rgb(100, 50, 20), Rgb(100, 50, 20)}), Pixels({Rgb(60, 10, 0), Rgb(60, 10, 0)})},
      // red mean (10 + 200) / 2 = 105, green (0 + 255) / 2 = 127.5 -> 128,
      // blue (7 + 9) / 2 = 8.
      {"contrast down 255 gives the channel means",
       [&](Bitmap* s, Bitmap* d) { return p.ContrastBitmap(s, d, true, 255); },
       Pixels({Rgb(10, 0, 7), Rgb(200, 255, 9)}), Pixels({Rgb(105, 128, 8), Rgb(105, 128, 8)})},
      {"contrast up moves away from the means",
       [&](Bitmap* s, Bitmap* d) { return p.ContrastBitmap(s, d, false, 20); },
       Pixels({Rgb(10, 0, 7), Rgb(200, 255, 9)}), Pixels({Rgb(0, 0, 0), Rgb(220, 255, 29)})},
      {"contrast down stops at the mean",
       [&](Bitmap* s, Bitmap* d) { return p.ContrastBitmap(s, d, true, 50); },
       Pixels({Rgb(10, 0, 7), Rgb(200, 255, 9)}), Pixels({Rgb(60, 50, 8), Rgb(150, 205, 8)})},
      {"saturation keeps greys (down)",
       [&](Bitmap* s, Bitmap* d) { return p.SaturationBitmap(s, d, true, 200); },
       Pixels({Rgb(0, 0, 0), Rgb(77, 77, 77), Rgb(255, 255, 255)}),
       Pixels({Rgb(0, 0, 0), Rgb(77, 77, 77), Rgb(255, 255, 255)})},
      {"saturation keeps greys (up)",
       [&](Bitmap* s, Bitmap* d) { return p.SaturationBitmap(s, d, false, 255); },
       Pixels({Rgb(0, 0, 0), Rgb(77, 77, 77), Rgb(255, 255, 255)}),
       Pixels({Rgb(0, 0, 0), Rgb(77, 77, 77), Rgb(255, 255, 255)})},
      {"saturation down 255 gives the lightness",
       [&](Bitmap* s, Bitmap* d) { return p.SaturationBitmap(s, d, true, 255); },
       Pixels({Rgb(200, 100, 0), Rgb(10, 20, 41)}), Pixels({Rgb(100, 100, 100), Rgb(25, 25, 25)})},
      // L = 100: 200 -> Round(200 + 100 * 128/255) = Round(250.196) = 250,
      // 0 -> Round(-50.196) -> 0.
      {"saturation up moves away from grey",
       [&](Bitmap* s, Bitmap* d) { return p.SaturationBitmap(s, d, false, 128); },
       Pixels({Rgb(200, 100, 0)}), Pixels({Rgb(250, 100, 0)})},
      {"grey mean", [&](Bitmap* s, Bitmap* d) { return p.GrayScale(s, d, false); },
       Pixels({Rgb(10, 20, 40)}), Pixels({Rgb(23, 23, 23)})},
      {"grey value", [&](Bitmap* s, Bitmap* d) { return p.GrayScale(s, d, true); },
       Pixels({Rgb(10, 20, 40)}), Pixels({Rgb(40, 40, 40)})},
      {"add rgb", [&](Bitmap* s, Bitmap* d) { return p.AddRGB(s, d, -20, 300, 5); },
       Pixels({Rgb(10, 20, 250)}), Pixels({Rgb(0, 255, 255)})},
      {"extract red", [&](Bitmap* s, Bitmap* d) { return p.ExtractChannel(s, d, 0); },
       Pixels({Rgb(1, 2, 3)}), Pixels({Rgb(1, 0, 0)})},
      {"extract green", [&](Bitmap* s, Bitmap* d) { return p.ExtractChannel(s, d, 1); },
       Pixels({Rgb(1, 2, 3)}), Pixels({Rgb(0, 2, 0)})},
      {"extract blue", [&](Bitmap* s, Bitmap* d) { return p.ExtractChannel(s, d, 2); },
       Pixels({Rgb(1, 2, 3)}), Pixels({Rgb(0, 0, 3)})},
  };
  // All cases run at each of the three levels inside a SimdScope. Each must give the same
  // documented pixels at every level.
  for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
    SimdScope scope(level);
    for (const Case& c : cases) {
      // A copy, so the later check compares the bitmap the operation saw with the untouched table
      // entry.
      Bitmap in = c.in;
      // The destination starts empty, so the operation has to size it from the source.
      Bitmap dest;
      ASSERT_TRUE(c.op(&in, &dest)) << c.name;
      EXPECT_TRUE(SamePixels(dest, c.expected, c.name)) << c.name << " level " << int(level);
      EXPECT_TRUE(SamePixels(in, c.in, "source")) << c.name << ": the source must not change";
    }
  }
}

TEST(ProcessorTest, MultiplyUsesTheOverlapAndDarkens) {
  TRasProcessor p;
  // The overlap of 100 × 50 and 80 × 60 is 80 × 50. The solid colour has every channel at 0x30 =
  // 48, so each result byte is the source byte scaled by 48 / 255.
  Bitmap a = RandomBitmap(100, 50, 3), b = SolidBitmap(80, 60, 0x303030);
  Bitmap d = RandomBitmap(7, 7, 4);
  // A 7 × 7 8-bit destination, so the call must replace both its size and its format.
  d.SetPixelFormat(PixelFormat::Bit8);
  ASSERT_TRUE(p.MultiplyBitmap(&a, &b, &d));
  EXPECT_EQ(d.Width(), 80);
  EXPECT_EQ(d.Height(), 50);
  EXPECT_EQ(d.GetPixelFormat(), PixelFormat::Bit24);
  // Samples every seventh row and third column on the green byte. For example, s = 200 gives 200 ×
  // 48 / 255 = 37.65, so 38. Since 255 is odd and 96 × s is even, s × 48 / 255 is never exactly a
  // half, so the tie rule of nearbyint plays no part.
  for (int32_t y = 0; y < 50; y += 7)
    for (int32_t x = 0; x < 80; x += 3) {
      const uint8_t s = a.ScanLine(y)[3 * x + 1];
      EXPECT_EQ(d.ScanLine(y)[3 * x + 1], static_cast<uint8_t>(std::nearbyint(s * 48 / 255.0)));
    }
  // White keeps the picture; the destination may be an input.
  Bitmap white = SolidBitmap(100, 50, clWhite), keep = a;
  // Multiplying by white keeps every byte, and here the destination is the first input itself.
  ASSERT_TRUE(p.MultiplyBitmap(&a, &white, &a));
  EXPECT_TRUE(SamePixels(a, keep));
}

TEST(ProcessorTest, PixelFormatRoundTrip) {
  TRasProcessor p;
  Bitmap src = RandomBitmap(9, 5, 5);
  // The source is converted to 16 bits. as24 is that 16-bit picture converted back to 24 bits, and
  // the operation's result on as24 is the expected result on the 16-bit source.
  src.SetPixelFormat(PixelFormat::Bit16);
  const Bitmap before = src;
  Bitmap as24 = src;
  as24.SetPixelFormat(PixelFormat::Bit24);
  Bitmap d, expected;
  ASSERT_TRUE(p.BrightnessBitmap(&src, &d, false, 9));
  ASSERT_TRUE(p.BrightnessBitmap(&as24, &expected, false, 9));
  // The two-bitmap form must leave the source's format and pixels as they were, while its
  // destination comes out 24-bit.
  EXPECT_EQ(src.GetPixelFormat(), PixelFormat::Bit16);
  EXPECT_TRUE(SamePixels(src, before, "source after the call"));
  EXPECT_EQ(d.GetPixelFormat(), PixelFormat::Bit24);
  EXPECT_TRUE(SamePixels(d, expected));
  // In place, the bitmap is the destination: it ends 24-bit.
  Bitmap inPlace = before;
  // Saturation in place on the 16-bit bitmap must equal the two-bitmap result on the 24-bit copy.
  ASSERT_TRUE(p.Saturation(&inPlace, 50, true));
  ASSERT_TRUE(p.SaturationBitmap(&as24, &expected, true, 50));
  EXPECT_TRUE(SamePixels(inPlace, expected));
  // The in-place forms equal their two-bitmap forms.
  for (int op = 0; op < 3; ++op) {
    Bitmap a = RandomBitmap(33, 7, 6 + op), out;
    Bitmap b = a;
    switch (op) {
      case 0:
        // The comma operator runs both calls. Their boolean results are not checked, only the
        // pixels.
        p.Brightness(&a, 77, false), p.BrightnessBitmap(&b, &out, false, 77);
        break;
      case 1:
        p.Contrast(&a, 33, true), p.ContrastBitmap(&b, &out, true, 33);
        break;
      case 2:
        p.Saturation(&a, 99, false), p.SaturationBitmap(&b, &out, false, 99);
        break;
    }
    EXPECT_TRUE(SamePixels(a, out)) << "op " << op;
  }
  // FillBitmap keeps the format.
  Bitmap fill(4, 4, PixelFormat::Bit32);
  p.FillBitmap(&fill, RGBColor(1, 2, 3));
  EXPECT_EQ(fill.GetPixelFormat(), PixelFormat::Bit32);
  EXPECT_EQ(fill.ScanLine(3)[4 * 3 + 2], 1);
  // A null bitmap must be accepted without effect.
  p.FillBitmap(nullptr, 0);
}

TEST(ProcessorTest, HistogramsAndMeans) {
  TRasProcessor p;
  // Red values are 1, 1, 255, green 2, 200, 2 and blue 3, 30, 0. The fourth histogram counts (R +
  // G + B) / 3 with integer division.
  Bitmap b = Pixels({Rgb(1, 2, 3), Rgb(1, 200, 30), Rgb(255, 2, 0)});
  THistogram r, g, bl, k;
  ASSERT_TRUE(p.GetHistogram(&b, r, g, bl, k));
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(r[255], 1);
  EXPECT_EQ(g[2], 2);
  // The blue values all differ, so each of their bins holds one.
  EXPECT_EQ(bl[3] + bl[30] + bl[0], 3);
  EXPECT_EQ(k[2], 1);   // (1 + 2 + 3) / 3
  EXPECT_EQ(k[77], 1);  // 231 / 3
  EXPECT_EQ(k[85], 1);  // 257 / 3
  Bitmap empty;
  // An empty bitmap is refused, yet the histograms are still reset: r[1] held 2 before this call.
  EXPECT_FALSE(p.GetHistogram(&empty, r, g, bl, k));
  EXPECT_EQ(r[1], 0) << "the histograms are zeroed first";

  // Means: halves go to even; the sum runs in single precision.
  struct Case {
    // Pairs of histogram value and count. pixels sets the width of the bitmap whose pixel count
    // the sum is divided by, and mean is the expected rounded result.
    std::vector<std::pair<int, int>> counts;  // value, count
    int pixels;
    uint8_t mean;
  };
  const std::vector<Case> cases = {
      {{{1, 1}, {2, 1}}, 2, 2},      // 1.5
      {{{2, 1}, {3, 1}}, 2, 2},      // 2.5
      {{{0, 1}, {255, 1}}, 2, 128},  // 127.5
      {{{10, 3}}, 3, 10},
      // 10 pixels of value 1 and 1 of value 0: double sums give 0.909..
      {{{1, 10}, {0, 1}}, 11, 1},
  };
  for (const Case& c : cases) {
    THistogram h{};
    for (auto [v, n] : c.counts) h[v] = n;
    // Only the size of this bitmap matters to the mean; its pixels are never set.
    Bitmap shape(c.pixels, 1);
    uint8_t mean = 0;
    ASSERT_TRUE(p.GetHistogramMean(&shape, h, mean));
    EXPECT_EQ(mean, c.mean);
  }
  // 182 pixels of 19 and 130 of 85: the single-precision sum is exactly
  // 46.5 (-> 46), a double sum would be 46.500000000000007 (-> 47).
  THistogram h{};
  h[19] = 182;
  h[85] = 130;
  uint8_t mean = 0;
  // 312 = 182 + 130 pixels. The sum is 182 × 19 + 130 × 85 = 3458 + 11050 = 14508, and 14508 / 312
  // = 46.5.
  Bitmap shape(312, 1);
  ASSERT_TRUE(p.GetHistogramMean(&shape, h, mean));
  EXPECT_EQ(mean, 46);
  // An empty bitmap is refused even with a filled histogram.
  EXPECT_FALSE(p.GetHistogramMean(&empty, h, mean));
}

TEST(ProcessorTest, ColourSpaces) {
  struct Hsv {
    uint8_t r, g, b;
    int16_t h;
    uint8_t s, v;
  };
  // V is the largest channel and S = (max - min) × 255 / max, rounded. The hue is MulDiv of the
  // channel difference by 60 over max - min plus the sector's offset, and a negative result gets
  // 360 added. So (255, 0, 5) gives -1, hence 359, while (255, 0, 1) gives 0 and stays.
  const Hsv hsv[] = {
      {255, 0, 0, 0, 255, 255},     {0, 0, 255, 240, 255, 255},
      {0, 255, 0, 120, 255, 255},   {255, 0, 1, 0, 255, 255},  // MulDiv(-1, 60, 255) = 0
      {255, 0, 5, 359, 255, 255},                              // MulDiv(-5, 60, 255) = -1
      {0, 0, 0, 0, 0, 0},           {128, 128, 128, 0, 0, 128},
      {200, 100, 50, 20, 191, 200},                          // 60*50/150 = 20; 150*255/200 = 191.25
      {3, 2, 1, 30, 170, 3},                                 // 60/2 = 30; 2*255/3 = 170
      {2, 1, 0, 30, 255, 2},        {1, 0, 1, 300, 255, 1},  // 60*(-1)/1 + 240 ... V = R: -60 + 360
  };
  for (const Hsv& c : hsv) {
    // Outputs start at 9 so that an output the call leaves unwritten fails the check.
    uint8_t v = 9, s = 9;
    int16_t h = 9;
    TRasProcessor::RGBToHSV(c.r, c.g, c.b, v, s, h);
    EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(s, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(v, c.v);
  }
  // MulDiv rounds halves away from zero.
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(-3, 60, 360), -1);  // -0.5
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(7, 3, 0), -1);
  EXPECT_EQ(MulDiv(INT32_MAX, 2, 2), INT32_MAX);

  struct Cmyk {
    uint8_t r, g, b, c, m, y, k;
  };
  // Traced on the last row: K = 255 - max = 55, then C = 255 - R - K = 100, M = 255 - 150 - 55 =
  // 50 and Y = 255 - 200 - 55 = 0. Black gives K = 255 with C, M and Y at 0.
  const Cmyk cmyk[] = {{255, 255, 255, 0, 0, 0, 0},
                       {0, 0, 0, 0, 0, 0, 255},
                       {255, 0, 0, 0, 255, 255, 0},
                       {100, 150, 200, 100, 50, 0, 55}};
  for (const Cmyk& c : cmyk) {
    uint8_t C, M, Y, K;
    TRasProcessor::RGBToCMYK(c.r, c.g, c.b, C, M, Y, K);
    EXPECT_EQ(std::vector<int>({C, M, Y, K}), std::vector<int>({c.c, c.m, c.y, c.k}));
  }

  EXPECT_EQ(TRasProcessor::Luminance(clWhite), 255);
  EXPECT_EQ(TRasProcessor::Luminance(clBlack), 0);
  // The expected values equal 255 × 0.299, 255 × 0.114 and 10 × 0.299, rounded to the nearest
  // integer.
  EXPECT_EQ(TRasProcessor::Luminance(RGBColor(255, 0, 0)), 76);  // 76.245
  EXPECT_EQ(TRasProcessor::Luminance(RGBColor(0, 0, 255)), 29);  // 29.07
  EXPECT_EQ(TRasProcessor::Luminance(RGBColor(10, 0, 0)), 3);    // 2.99
  // clNone is not a colour, and passing it makes Luminance throw ArithmeticError.
  EXPECT_THROW(TRasProcessor::Luminance(clNone), ArithmeticError);
}

// Pixels that reach every pair (v, L) a channel v of a pixel with lightness
// L = (max + min) div 2 can have: (v, v, m) with m = 2L - v or 2L - v + 1,
// whichever is a byte (a middle channel's pair is reached this way too).
std::vector<uint8_t> AllChannelLightnessPairs() {
  // For each lightness l and value v, the first of m = 2l - v and 2l - v + 1 inside 0..255 is
  // taken, so (v + m) / 2 = l with integer division. For example, l = 3 and v = 7 give m = -1, out
  // of range, then m = 0, and (7 + 0) / 2 = 3. Pairs where neither fits, such as l = 0 with v =
  // 255, are left out because no pixel has them.
  std::vector<uint8_t> row;
  for (int l = 0; l < 256; ++l)
    for (int v = 0; v < 256; ++v)
      for (int m : {2 * l - v, 2 * l - v + 1})
        if (m >= 0 && m <= 255) {
          row.insert(row.end(),
                     {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(m)});
          // Only one pixel per pair: once the first m fits, the break skips the second.
          break;
        }
  return row;
}

// The production kernels on their whole input space: saturation over every
// (value, lightness) pair and amount, contrast over every value, mean and
// amount, each fast level against the scalar reference, which evaluates the
// rules as stated.
TEST(ProcessorKernelTest, FastKernelsEqualReferenceExhaustively) {
  const ColourKernels& ref = ColourKernelsFor(SimdLevel::Scalar);
  const std::vector<uint8_t> pairs = AllChannelLightnessPairs();
  const int32_t n = static_cast<int32_t>(pairs.size() / 3);
  std::vector<uint8_t> want(pairs.size()), got(pairs.size());
  // The reference row really is the rule as stated.
  ref.pixelRow(kernels::PixelOp::SaturationUp, 77, pairs.data(), want.data(), n);
  // The lightness is rebuilt from channels 0 and 2, since channel 1 equals channel 0. The
  // reference output of channel 2 must then match SaturationReference at amount 77 / 255.
  for (size_t i = 0; i < pairs.size(); i += 3) {
    const uint8_t l = static_cast<uint8_t>(
        (std::max(pairs[i], pairs[i + 2]) + std::min(pairs[i], pairs[i + 2])) / 2);
    ASSERT_EQ(want[i + 2], kernels::SaturationReference(pairs[i + 2], l, 77 / 255.0, false));
  }
  // Counts whole rows that differ instead of asserting each one, so a single EXPECT at the end
  // reports the total.
  int64_t mismatches = 0;
  for (SimdLevel level : FastLevels()) {
    const ColourKernels& k = ColourKernelsFor(level);
    // Every amount from 1 to 255 in both directions; the operations refuse amount 0.
    for (int a = 1; a < 256; ++a)
      for (auto op : {kernels::PixelOp::SaturationDown, kernels::PixelOp::SaturationUp}) {
        ref.pixelRow(op, a, pairs.data(), want.data(), n);
        k.pixelRow(op, a, pairs.data(), got.data(), n);
        mismatches += want != got;
      }
    // Contrast: a row of all values per mean and amount.
    std::vector<uint8_t> values(3 * 256), cw(values.size()), cg(values.size());
    for (int v = 0; v < 256; ++v)
      values[3 * v] = values[3 * v + 1] = values[3 * v + 2] = static_cast<uint8_t>(v);
    for (auto op : {kernels::ChannelOp::ContrastDown, kernels::ChannelOp::ContrastUp})
      for (int a = 0; a < 256; ++a)
        for (int m = 0; m < 256; m += 3) {
          kernels::ChannelRule rule;
          rule.op = op;
          rule.param[0] = static_cast<int16_t>(m);
          rule.param[1] = static_cast<int16_t>(std::min(m + 1, 255));
          rule.param[2] = static_cast<int16_t>(std::min(m + 2, 255));
          // At kernel level, amount 0 is included too.
          rule.amount = static_cast<int16_t>(a);
          ref.channelRow(rule, values.data(), cw.data(), 256);
          k.channelRow(rule, values.data(), cg.data(), 256);
          mismatches += cw != cg;
        }
  }
  EXPECT_EQ(mismatches, 0);
  // Multiplication through the fast row kernels, all 65536 pairs.
  std::vector<uint8_t> av(3 * 65536 / 3 * 3), bv(av.size());
  want.assign(av.size(), 0);
  std::vector<uint8_t> fast(av.size());
  // Byte i holds a = i & 255 and b = i >> 8, so the first 65536 bytes pair every two byte values
  // once.
  for (int i = 0; i < 65536; ++i)
    av[i] = static_cast<uint8_t>(i & 255), bv[i] = static_cast<uint8_t>(i >> 8);
  const int32_t width = static_cast<int32_t>(av.size() / 3);
  ref.multiplyRow(av.data(), bv.data(), want.data(), width);
  // The reference row must match MultiplyMaskReference byte by byte before the fast rows are
  // compared with it.
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(want[i], MultiplyMaskReference(av[i], bv[i]));
  for (SimdLevel level : FastLevels()) {
    ColourKernelsFor(level).multiplyRow(av.data(), bv.data(), fast.data(), width);
    EXPECT_EQ(fast, want) << "level " << int(level);
  }
}

// Every fast row kernel equals the reference on random rows of awkward
// widths, at unaligned starts, for random parameters.
TEST(ProcessorKernelTest, FastRowsEqualReference) {
  // A fixed seed puts every run on the same rows.
  std::mt19937 rng(11);
  // Room for the widest row of 300 pixels plus start offsets of up to 3 bytes.
  std::vector<uint8_t> src(3 * 300 + 8), a(src.size()), b(src.size()), b2(src.size());
  // Small and odd widths, and widths on each side of 32 and 64 pixels.
  const std::vector<int32_t> widths = {1, 2, 3, 5, 31, 32, 33, 63, 64, 65, 100, 257, 300};
  for (int round = 0; round < 40; ++round) {
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    // Greys and extremes are the interesting pixels for these rules.
    for (size_t i = 0; i + 2 < src.size(); i += 15) src[i + 1] = src[i + 2] = src[i];
    // Start offsets of 0 to 3 bytes, so rows begin at unaligned addresses.
    const int off = round % 4;
    for (int32_t w : widths) {
      kernels::ChannelRule rule;
      // round % 4 picks among the first four ChannelOp values by number. Offset gets parameters in
      // -255..255 from rng() % 511 - 255; the others get 0..255.
      rule.op = static_cast<kernels::ChannelOp>(round % 4);
      for (int c = 0; c < 3; ++c)
        rule.param[c] = static_cast<int16_t>(rule.op == kernels::ChannelOp::Offset
                                                 ? static_cast<int>(rng() % 511) - 255
                                                 : static_cast<int>(rng() % 256));
      rule.amount = static_cast<int16_t>(rng() % 256);
      ColourKernelsFor(SimdLevel::Scalar).channelRow(rule, src.data() + off, a.data(), w);
      // The same four-way cycle over the PixelOp values, with amounts 1..255.
      const auto op = static_cast<kernels::PixelOp>(round % 4);
      const int amount = 1 + static_cast<int>(rng() % 255);
      ColourKernelsFor(SimdLevel::Scalar).pixelRow(op, amount, src.data() + off, b.data(), w);
      for (SimdLevel level : FastLevels()) {
        std::vector<uint8_t> fa(src.size()), fb(src.size());
        ColourKernelsFor(level).channelRow(rule, src.data() + off, fa.data(), w);
        ColourKernelsFor(level).pixelRow(op, amount, src.data() + off, fb.data(), w);
        // Only the 3 × w bytes of the row are compared; bytes past it are not part of the result.
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + 3 * w, fa.begin()))
            << "channel op " << int(rule.op) << " width " << w << " level " << int(level);
        ASSERT_TRUE(std::equal(b.begin(), b.begin() + 3 * w, fb.begin()))
            << "pixel op " << int(op) << " amount " << amount << " width " << w << " level "
            << int(level);
        // In place gives the same.
        std::vector<uint8_t> in(src.begin() + off, src.begin() + off + 3 * w);
        ColourKernelsFor(level).pixelRow(op, amount, in.data(), in.data(), w);
        ASSERT_TRUE(std::equal(in.begin(), in.end(), b.begin()));
      }
    }
  }
}

// The pixel rules over every colour (4096 rows of 4096 pixels), fast
// against reference.
TEST(ProcessorKernelTest, PixelRulesOverAllColours) {
  std::vector<uint8_t> row(3 * 4096), ref(row.size()), fast(row.size());
  struct Rule {
    kernels::PixelOp op;
    int amount;
  };
  // Saturation at amounts 1, 100 and 255 in each direction, and the two grey rules with amount 0.
  const Rule rules[] = {
      {kernels::PixelOp::SaturationDown, 1},   {kernels::PixelOp::SaturationUp, 1},
      {kernels::PixelOp::SaturationDown, 100}, {kernels::PixelOp::SaturationUp, 100},
      {kernels::PixelOp::SaturationDown, 255}, {kernels::PixelOp::SaturationUp, 255},
      {kernels::PixelOp::GreyMean, 0},         {kernels::PixelOp::GreyMax, 0}};
  int64_t mismatches = 0;
#if defined(__SANITIZE_ADDRESS__)
  const int32_t rowStep = 4;  // every fourth row (a quarter of the colours) under the sanitizer
#else
  const int32_t rowStep = 1;
#endif
  for (int32_t y = 0; y < 4096; y += rowStep) {
    for (int32_t x = 0; x < 4096; ++x) {
      // The colour c = y × 4096 + x runs from 0 to 2^24 - 1, and its three bytes go to channels 0,
      // 1 and 2. For example, y = 1 and x = 5 give c = 4101, which is bytes 5, 16 and 0.
      const uint32_t c = static_cast<uint32_t>(y) * 4096 + static_cast<uint32_t>(x);
      row[3 * x] = static_cast<uint8_t>(c), row[3 * x + 1] = static_cast<uint8_t>(c >> 8),
              row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
    for (const Rule& r : rules) {
      ColourKernelsFor(SimdLevel::Scalar).pixelRow(r.op, r.amount, row.data(), ref.data(), 4096);
      for (SimdLevel level : FastLevels()) {
        ColourKernelsFor(level).pixelRow(r.op, r.amount, row.data(), fast.data(), 4096);
        mismatches += fast != ref;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Whole operations, parallel rows and all, give the reference result.
TEST(ProcessorKernelTest, WholeBitmapsEqualReference) {
  TRasProcessor p;
  // Two random pictures with odd widths. The second differs in size, so the multiplication works
  // on the overlap.
  Bitmap src = RandomBitmap(1001, 301, 21), src2 = RandomBitmap(777, 400, 22);
  // Runs eight operations at one level and returns their outputs. The boolean results are not
  // checked; the pixels are.
  auto run = [&](SimdLevel level) {
    SimdScope scope(level);
    std::vector<Bitmap> out(8);
    p.BrightnessBitmap(&src, &out[0], true, 99);
    p.ContrastBitmap(&src, &out[1], false, 17);
    p.ContrastBitmap(&src, &out[2], true, 60);
    p.SaturationBitmap(&src, &out[3], false, 200);
    p.GrayScale(&src, &out[4], false);
    p.MultiplyBitmap(&src, &src2, &out[5]);
    p.AddRGB(&src, &out[6], 5, -7, 100);
    p.ExtractChannel(&src, &out[7], 2);
    return out;
  };
  // The scalar outputs are the reference for every vector level.
  const std::vector<Bitmap> ref = run(SimdLevel::Scalar);
  for (SimdLevel level : FastLevels()) {
    const std::vector<Bitmap> fast = run(level);
    for (size_t i = 0; i < ref.size(); ++i)
      EXPECT_TRUE(SamePixels(fast[i], ref[i], "op " + std::to_string(i)));
  }
}
