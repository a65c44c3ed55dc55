// Compositing: fast kernels against the rules evaluated in doubles, and the
// whole walk against an independent per-pixel model of it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "engine/composite_kernels.h"
#include "engine/cpu.h"
#include "engine/diagnostics.h"
#include "engine/painter.h"
#include "engine/pixel_rules.h"
#include "engine/view_control.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// The walk test paints each case at these three levels and compares each result with one model
// result.
const SimdLevel kLevels[] = {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2};

// Rounds the rule values exactly as written: doubles, ties to even.
uint8_t RuleUniform(uint8_t s, uint8_t d, double a) {
  // Source weight a and destination weight 1 - a; at alpha 255, a is 1 and the result is the
  // source exactly.
  return BlendUniformReference(s, d, a, 1 - a);
}

TEST(CompositeKernels, KernelsEqualTheDoubleRulesForEveryInput) {
  // The scalar kernels are the rules as written.
  std::vector<uint8_t> s(65536), d(s.size()), m(s.size());
  // The 65536 entries cover every (S, D) pair: i & 255 is S and i >> 8 is D, so i = 0x1234 gives S
  // = 0x34 and D = 0x12.
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<uint8_t>(i & 255), d[i] = static_cast<uint8_t>(i >> 8);
  const CompositeKernels& ref = KernelsFor(SimdLevel::Scalar);
  // Both ends and the middle of the alpha range; the scalar kernel must equal RuleUniform byte for
  // byte.
  for (uint32_t a : {0u, 1u, 77u, 128u, 254u, 255u}) {
    std::vector<uint8_t> out = d;
    ref.uniform(out.data(), s.data(), s.size(), a);
    for (size_t i = 0; i < s.size(); ++i)
      ASSERT_EQ(out[i], RuleUniform(s[i], d[i], a / 255.0)) << i << " alpha " << a;
  }
  // The production kernels of every vector level: all S, D pairs for every
  // alpha (uniform, in VectorLevelsEqualTheScalarReference below), all S, D,
  // M for a spread of alphas (mask), all S, M (multiply).
  int64_t mismatches = 0;
  for (SimdLevel level : tvtest::VectorLevels()) {
    const CompositeKernels& k = KernelsFor(level);
    for (uint32_t a : {0u, 1u, 2u, 77u, 127u, 128u, 200u, 254u, 255u})
      for (int mv = 0; mv < 256; ++mv) {
        // One mask value per pass, so across 256 passes every mask byte meets every (S, D) pair.
        std::fill(m.begin(), m.end(), static_cast<uint8_t>(mv));
        std::vector<uint8_t> want = d, got = d;
        ref.mask(want.data(), s.data(), m.data(), s.size(), a);
        k.mask(got.data(), s.data(), m.data(), s.size(), a);
        // Mismatches are counted rather than asserted, so every level and alpha runs before one
        // failure is reported.
        mismatches += want != got;
      }
    std::vector<uint8_t> want = d, got = d;
    // d is passed as the second operand, so multiply sees every pair of source and mask byte.
    ref.multiply(want.data(), s.data(), d.data(), s.size());
    k.multiply(got.data(), s.data(), d.data(), s.size());
    mismatches += want != got;
  }
  EXPECT_EQ(mismatches, 0);
}

// Runs one kernel of every level on the same input and compares with the
// scalar reference; the flat runs cover every S, D pair and odd lengths.
TEST(CompositeKernels, VectorLevelsEqualTheScalarReference) {
  // The 13 extra bytes make the length odd, so it is no whole number of vector blocks; the random
  // mask uses a fixed seed and repeats on each run.
  std::vector<uint8_t> s(65536 + 13), d(s.size()), m(s.size());
  std::mt19937 rng(7);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<uint8_t>(i & 255);
    d[i] = static_cast<uint8_t>((i >> 8) & 255);
    m[i] = static_cast<uint8_t>(rng());
  }
  const CompositeKernels& ref = KernelsFor(SimdLevel::Scalar);
  for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2}) {
    // The kernels are fetched through ActiveSimdLevel after setting it, so the active-level path
    // is checked together with the level.
    SetSimdLevelForTesting(level);
    const CompositeKernels& k = KernelsFor(ActiveSimdLevel());
    for (uint32_t a = 0; a < 256; ++a) {
      // Each alpha is checked at the full length and at the short lengths 1 and 31.
      for (size_t n : {s.size(), size_t{1}, size_t{31}}) {
        std::vector<uint8_t> want(d.begin(), d.begin() + n), got = want;
        ref.uniform(want.data(), s.data(), n, a);
        k.uniform(got.data(), s.data(), n, a);
        ASSERT_EQ(got, want) << "uniform alpha " << a;
        want.assign(d.begin(), d.begin() + n);
        got = want;
        ref.mask(want.data(), s.data(), m.data(), n, a);
        k.mask(got.data(), s.data(), m.data(), n, a);
        ASSERT_EQ(got, want) << "mask alpha " << a;
      }
    }
    std::vector<uint8_t> want = d, got = d;
    ref.maskHalf(want.data(), s.data(), m.data(), s.size());
    k.maskHalf(got.data(), s.data(), m.data(), s.size());
    ASSERT_EQ(got, want) << "mask without opacity";
    want = d, got = d;
    ref.multiply(want.data(), s.data(), m.data(), s.size());
    k.multiply(got.data(), s.data(), m.data(), s.size());
    ASSERT_EQ(got, want) << "multiply";
  }
  // Leaves the active level at AVX2 for the tests that follow.
  SetSimdLevelForTesting(SimdLevel::AVX2);
}

// An independent model of the walk: every destination pixel maps through
// the view controller's ViewToCanvas and the rule is evaluated in doubles.
void ModelPaint(const TViewRec& v, const Bitmap& img, const Bitmap* mask, const TRect* clip,
                int32_t top, int32_t left, std::optional<uint8_t> opacity, TColor key,
                Bitmap& dst) {
  const TRasViewControler& vc = ViewController();
  const int32_t w = img.Width(), h = img.Height();
  // The canvas pixels where the image and the visible rectangle overlap, with inclusive corners.
  const int32_t cx0 = std::max(left, v.VisibleRect.Left), cy0 = std::max(top, v.VisibleRect.Top);
  const int32_t cx1 = std::min(left + w - 1, v.VisibleRect.Right);
  const int32_t cy1 = std::min(top + h - 1, v.VisibleRect.Bottom);
  // The corner pixels are mapped to the view; the loops below run over the view pixels between
  // them.
  TPoint p0 = vc.CanvasToView(v, cx0, cy0), p1 = vc.CanvasToView(v, cx1, cy1);
  int32_t x0 = p0.X, y0 = p0.Y, x1 = p1.X, y1 = p1.Y;
  if (clip) {
    // The clip is a canvas rectangle whose Right and Bottom are exclusive, so 1 is taken off after
    // converting it.
    const TRect c = vc.CanvasRectToView(v, *clip);
    x0 = std::max(x0, c.Left), y0 = std::max(y0, c.Top);
    x1 = std::min(x1, c.Right - 1), y1 = std::min(y1, c.Bottom - 1);
  }
  // The span is then cut to the destination bitmap.
  x0 = std::max(0, x0), y0 = std::max(0, y0);
  x1 = std::min(dst.Width() - 1, x1), y1 = std::min(dst.Height() - 1, y1);
  // An empty mask bitmap is treated as no mask.
  const bool hasMask = mask && mask->HasPixels();
  // Without an opacity both weights are 0.5, which feeds the mask rule; 3 over 0 through a white
  // mask gives 1.5, and ties to even round it to 2.
  const double a = opacity ? *opacity / 255.0 : 0.5, b = opacity ? 1 - a : 0.5;
  const PixelBGR kp = ColorToPixel(key);
  for (int32_t y = y0; y <= y1; ++y) {
    // The source row comes from the view column at mid-width, so a single row mapping serves the
    // whole line.
    int32_t sy = vc.ViewToCanvas(v, dst.Width() / 2, y).Y - top;
    for (int32_t x = x0; x <= x1; ++x) {
      int32_t sx = vc.ViewToCanvas(v, x, y).X - left;
      sx = std::clamp(sx, 0, w - 1);
      int32_t syc = std::clamp(sy, 0, h - 1);
      if (hasMask) {
        // A narrower mask pulls sx back to its last column, and the source is read from that
        // column too.
        sx = std::min(sx, mask->Width() - 1);
        syc = std::min(syc, mask->Height() - 1);
      }
      const uint8_t* sp = img.ScanLine(syc) + 3 * sx;
      uint8_t* dp = dst.ScanLine(y) + 3 * x;
      // The key is compared byte by byte in B, G, R order, so only an exact match is skipped.
      if (key != clNone && sp[0] == kp.B && sp[1] == kp.G && sp[2] == kp.R) continue;
      for (int c = 0; c < 3; ++c) {
        if (hasMask)
          dp[c] = BlendMaskReference(sp[c], dp[c], mask->ScanLine(syc)[3 * sx + c], a);
        else if (opacity)
          dp[c] = BlendUniformReference(sp[c], dp[c], a, b);
        else
          dp[c] = sp[c];
      }
    }
  }
}

struct WalkCase {
  int32_t viewW, viewH;
  TRect window;  // canvas rectangle shown
  int32_t left, top, w, h;
  // These switches choose whether a mask, an opacity, a transparent key and a clip rectangle take
  // part in the case.
  bool mask, opacity, key, clip;
};

TEST(CompositeWalk, EqualsThePerPixelModelAtManyScalesAndPlacements) {
  std::mt19937 rng(42);
  const TRasViewControler& vc = ViewController();
  std::vector<WalkCase> cases;
  // 160 random cases from seed 42, the same on each run: window origins from -200 to 199, widths 1
  // to 1200, placements from -300 to 299, images up to 257 by 190.
  for (int i = 0; i < 160; ++i) {
    WalkCase c;
    c.viewW = 1 + static_cast<int32_t>(rng() % 300);
    c.viewH = 1 + static_cast<int32_t>(rng() % 200);
    const int32_t l = static_cast<int32_t>(rng() % 400) - 200,
                  t = static_cast<int32_t>(rng() % 400) - 200;
    const int32_t span = 1 + static_cast<int32_t>(rng() % 1200);
    c.window = {l, t, l + span, t + static_cast<int32_t>(rng() % 900)};
    c.left = static_cast<int32_t>(rng() % 600) - 300;
    c.top = static_cast<int32_t>(rng() % 600) - 300;
    c.w = 1 + static_cast<int32_t>(rng() % 257);
    c.h = 1 + static_cast<int32_t>(rng() % 190);
    // Mask and opacity each come in about half the cases, key and clip in about a third.
    c.mask = rng() % 2, c.opacity = rng() % 2, c.key = rng() % 3 == 0, c.clip = rng() % 3 == 0;
    cases.push_back(c);
  }
  // Scale 1, large enough to run on both cores.
  cases.push_back({1500, 700, {0, 0, 1500, 700}, -7, 3, 1400, 690, true, true, true, false});
  cases.push_back({1500, 700, {0, 0, 1500, 700}, 11, -5, 1400, 690, false, true, false, false});
  int n = 0;
  for (const WalkCase& c : cases) {
    TViewRec v;
    vc.InitView(v);
    vc.SetViewWindow(v, c.window, c.viewW, c.viewH);
    Bitmap img = RandomBitmap(c.w, c.h, 1000 + n);
    // Every third case gets a mask narrower by min(w - 1, 3) columns, so it keeps at least one
    // column; for w = 2 it is 1 column wide.
    Bitmap mask = RandomBitmap(c.w - (n % 3 == 0 ? std::min(c.w - 1, 3) : 0), c.h, 2000 + n);
    if (c.key) {  // make some pixels the transparent colour
      for (int32_t y = 0; y < c.h; y += 2)
        for (int32_t x = y % 5; x < c.w; x += 3) {
          uint8_t* p = img.ScanLine(y) + 3 * x;
          // Bytes in B, G, R order, so these pixels equal RGBColor(0x10, 0x20, 0x30), the key set
          // below.
          p[0] = 0x30, p[1] = 0x20, p[2] = 0x10;
        }
    }
    const TColor key = c.key ? RGBColor(0x10, 0x20, 0x30) : clNone;
    const std::optional<uint8_t> opacity =
        c.opacity ? std::optional<uint8_t>(static_cast<uint8_t>(rng())) : std::nullopt;
    // The clip starts 5 columns and 3 rows inside the image's corner and ends 9 columns past its
    // middle.
    const TRect clipRect{c.left + 5, c.top + 3, c.left + c.w / 2 + 9, c.top + c.h};
    // The same seed as actual below, so model and painter start from identical destination pixels.
    Bitmap expected = RandomBitmap(c.viewW, c.viewH, 3000 + n);
    ModelPaint(v, img, c.mask ? &mask : nullptr, c.clip ? &clipRect : nullptr, c.top, c.left,
               opacity, key, expected);
    for (SimdLevel level : kLevels) {
      SetSimdLevelForTesting(level);
      Bitmap actual = RandomBitmap(c.viewW, c.viewH, 3000 + n);
      TRasPainter painter;
      painter.PaintBitmap_AlphaBlend(v, &img, c.clip ? &clipRect : nullptr, c.top, c.left, opacity,
                                     key, c.mask ? &mask : nullptr, actual);
      ASSERT_TRUE(SamePixels(actual, expected, "case " + std::to_string(n)))
          << "level " << static_cast<int>(level) << " scale " << v.Scale;
    }
    ++n;
  }
  SetSimdLevelForTesting(SimdLevel::AVX2);
}

TEST(CompositeWalk, RulesOnSmallPictures) {
  TViewRec v;
  MakeIdentityView(v, 4, 1);
  TRasPainter painter;
  struct Case {
    const char* what;
    std::optional<uint8_t> opacity;
    TColor maskColour;  // clNone: no mask
    uint8_t src, dst, want;
  } cases[] = {
      {"alpha 255 equals copy", 255, clNone, 200, 10, 200},
      {"alpha 0 keeps the destination", 0, clNone, 200, 10, 10},
      {"no opacity, white mask: 1 over 0 rounds to even 0", std::nullopt, clWhite, 1, 0, 0},
      {"no opacity, white mask: 3 over 0 rounds to even 2", std::nullopt, clWhite, 3, 0, 2},
      {"black mask keeps the destination", 255, clBlack, 200, 10, 10},
  };
  for (const Case& c : cases) {
    Bitmap img = SolidBitmap(4, 1, RGBColor(c.src, c.src, c.src));
    Bitmap dst = SolidBitmap(4, 1, RGBColor(c.dst, c.dst, c.dst));
    Bitmap mask = c.maskColour == clNone ? Bitmap() : SolidBitmap(4, 1, c.maskColour);
    painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 0, 0, c.opacity, clNone,
                                   c.maskColour == clNone ? nullptr : &mask, dst);
    // Pixel 3, the last one, must be reached by the walk too.
    EXPECT_EQ(PixelAt(dst, 3, 0), (PixelBGR{c.want, c.want, c.want})) << c.what;
  }
  // A pure red mask lets only red through.
  Bitmap img = SolidBitmap(4, 1, RGBColor(250, 251, 252));
  Bitmap dst = SolidBitmap(4, 1, RGBColor(1, 2, 3));
  // Only the mask's red channel is 255, so red takes 250 from the source while green and blue keep
  // 2 and 3.
  Bitmap red = SolidBitmap(4, 1, RGBColor(255, 0, 0));
  painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 0, 0, 255, clNone, &red, dst);
  EXPECT_EQ(PixelAt(dst, 0, 0), ColorToPixel(RGBColor(250, 2, 3)));
}

TEST(CompositeWalk, TransparentColourIsSkippedInEveryFormAndOnlyWhenExact) {
  TViewRec v;
  MakeIdentityView(v, 2, 1);
  TRasPainter painter;
  const TColor key = RGBColor(9, 8, 7);
  Bitmap white = SolidBitmap(2, 1, clWhite);
  // Form 0 copies, form 1 blends at opacity 255, form 2 goes through a white mask.
  for (int form = 0; form < 3; ++form) {
    Bitmap img(2, 1);
    uint8_t* p = img.ScanLine(0);
    p[0] = 7, p[1] = 8, p[2] = 9;   // exactly the key
    p[3] = 7, p[4] = 8, p[5] = 10;  // one byte off
    Bitmap dst = SolidBitmap(2, 1, RGBColor(50, 60, 70));
    const std::optional<uint8_t> opacity = form == 0 ? std::nullopt : std::optional<uint8_t>(255);
    painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 0, 0, opacity, key,
                                   form == 2 ? &white : nullptr, dst);
    EXPECT_EQ(PixelAt(dst, 0, 0), ColorToPixel(RGBColor(50, 60, 70))) << "form " << form;
    EXPECT_EQ(PixelAt(dst, 1, 0), (PixelBGR{7, 8, 10})) << "form " << form;
  }
}

TEST(CompositeWalk, PlacementCutsAndDestinationSize) {
  TRasPainter painter;
  TViewRec v;
  MakeIdentityView(v, 10, 10);
  Bitmap img = SolidBitmap(4, 4, clWhite);
  // Entirely outside the visible canvas: nothing.
  Bitmap dst = SolidBitmap(10, 10, clBlack);
  const Bitmap before = dst;
  // Top and left are both 20, wholly beyond the 10 by 10 view.
  painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 20, 20, std::nullopt, clNone, nullptr, dst);
  EXPECT_TRUE(SamePixels(dst, before));
  // Partly outside: cut at the edge.
  painter.PaintBitmap_AlphaBlend(v, &img, nullptr, -2, 8, std::nullopt, clNone, nullptr, dst);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(PixelAt(dst, x, y).R, (x >= 8 && y < 2) ? 255 : 0) << x << "," << y;
  // A destination of another size is first given the viewport's size.
  Bitmap small(3, 3);
  // Resized to the viewport's 10 by 10.
  painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 0, 0, std::nullopt, clNone, nullptr, small);
  EXPECT_EQ(small.Width(), 10);
  EXPECT_EQ(small.Height(), 10);
}

TEST(CompositeWalk, MultiplyAndRefusals) {
  TRasPainter painter;
  TViewRec v;
  MakeIdentityView(v, 2, 1);
  Bitmap img = SolidBitmap(2, 1, RGBColor(200, 100, 51));
  Bitmap mask = SolidBitmap(2, 1, RGBColor(128, 255, 0));
  Bitmap dst = SolidBitmap(2, 1, RGBColor(1, 2, 3));
  // Multiply: each channel becomes source times mask over 255; green 100 * 255 / 255 = 100 and
  // blue 51 * 0 = 0.
  painter.PaintBitmap_AlphaBitmap(v, img, nullptr, 0, 0, mask, dst);
  EXPECT_EQ(PixelAt(dst, 1, 0), ColorToPixel(RGBColor(100, 100, 0)));  // 200*128/255 = 100.39

  // A destination that is not 24-bit is refused, with the message only
  // while debugging.
  std::vector<std::string> messages;
  // The handler collects messages, and TOLLVANE_DEBUG is set so that refusals are reported.
  SetDiagnosticHandler([&](const std::string& m) { messages.push_back(m); });
  setenv("TOLLVANE_DEBUG", "1", 1);
  Bitmap dst32(2, 1, PixelFormat::Bit32);
  painter.PaintBitmap_AlphaBlend(v, &img, nullptr, 0, 0, 9, clNone, nullptr, dst32);
  painter.PaintBitmap_AlphaBitmap(v, img, nullptr, 0, 0, mask, dst32);
  unsetenv("TOLLVANE_DEBUG");
  SetDiagnosticHandler(nullptr);
  // One message per refused call, each naming the method.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "TRasPainter.PaintBitmap_AlphaBlend( ) - none pf24Bit");
  EXPECT_EQ(messages[1], "TRasPainter.PaintBitmap_AlphaBitmap( ) - none pf24Bit");

  // An image in another format is converted for the call and put back.
  Bitmap img32 = SolidBitmap(2, 1, RGBColor(10, 20, 30));
  img32.SetPixelFormat(PixelFormat::Bit32);
  Bitmap d = SolidBitmap(2, 1, clBlack);
  painter.PaintBitmap_AlphaBlend(v, &img32, nullptr, 0, 0, std::nullopt, clNone, nullptr, d);
  EXPECT_EQ(PixelAt(d, 0, 0), ColorToPixel(RGBColor(10, 20, 30)));
  // The caller's image is back in its 32-bit format after the call.
  EXPECT_EQ(img32.GetPixelFormat(), PixelFormat::Bit32);
}

TEST(CompositeWalk, PlainCopiesInSmallFormats) {
  TRasPainter painter;
  TViewRec v;
  MakeIdentityView(v, 3, 2);
  for (PixelFormat f :
       {PixelFormat::Bit8, PixelFormat::Bit16, PixelFormat::Bit24, PixelFormat::Bit32}) {
    Bitmap src = SolidBitmap(2, 2, RGBColor(255, 0, 0));
    Bitmap dst = SolidBitmap(3, 2, clBlack);
    dst.SetPixelFormat(f);
    // A 2x2 red copy at top 0 and left 1 covers x 1 to 2, leaving column 0 black.
    painter.PaintBitmap(v, src, 0, 1, dst);
    EXPECT_EQ(src.GetPixelFormat(), PixelFormat::Bit24);
    EXPECT_EQ(dst.GetPixelFormat(), f);
    // Converted to 24-bit only so PixelAt can read it; the format kept by the painter was checked
    // above.
    dst.SetPixelFormat(PixelFormat::Bit24);
    EXPECT_EQ(PixelAt(dst, 0, 1), ColorToPixel(clBlack)) << PixelFormatName(f);
    EXPECT_EQ(PixelAt(dst, 2, 1), ColorToPixel(RGBColor(255, 0, 0))) << PixelFormatName(f);
  }
}

// Worked through the fit-in steps by hand: the first row (column) is 24, as
// -50 canvas pixels / (198/101) = -25.505 rounds to -26 from the centre 50.
TEST(FitIn, CoversTheCentredScaledArea) {
  TRasPainter painter;
  struct Case {
    int32_t w, h;
    TRect covered;
  } cases[] = {{200, 100, {0, 24, 100, 75}}, {100, 200, {24, 0, 75, 100}}};
  for (const Case& c : cases) {
    Bitmap img = SolidBitmap(c.w, c.h, clWhite);
    Bitmap dst = SolidBitmap(101, 101, clBlack);
    TViewRec v;
    TRect r;
    // GetFitInRect returns the view rectangle the fitted picture covers; its Right and Bottom are
    // inclusive in the pixel check below.
    ASSERT_TRUE(painter.GetFitInRect(v, img, r, {0, 0, 100, 100}, dst));
    EXPECT_EQ(r, c.covered);
    painter.PaintBitmap_FitIn(v, img, {0, 0, 100, 100}, dst);
    for (int32_t y = 0; y < 101; ++y)
      for (int32_t x = 0; x < 101; ++x) {
        const bool in = x >= c.covered.Left && x <= c.covered.Right && y >= c.covered.Top &&
                        y <= c.covered.Bottom;
        ASSERT_EQ(PixelAt(dst, x, y).R, in ? 255 : 0) << x << "," << y;
      }
  }
}

TEST(FitIn, ResizeKeepRatioFillsTheFreeArea) {
  TRasPainter painter;
  painter.FBackgroundColor = RGBColor(0, 0, 255);
  Bitmap bmp = SolidBitmap(200, 100, clWhite);
  // A 200x100 picture fit into 101x101 keeps its 2:1 ratio, so it fills a middle band and the rows
  // above and below show the background blue.
  painter.BmpResizeKeepRatio(bmp, 101, 101);
  ASSERT_EQ(bmp.Width(), 101);
  EXPECT_EQ(PixelAt(bmp, 50, 0), ColorToPixel(RGBColor(0, 0, 255)));
  EXPECT_EQ(PixelAt(bmp, 50, 50), ColorToPixel(clWhite));
}

TEST(BrushStamp, LandsOneToOneCentredOnThePoint) {
  TRasPainter painter;
  TRasImage brush;
  *brush.Image = SolidBitmap(3, 3, clWhite);
  *brush.Mask = SolidBitmap(3, 3, clWhite);
  brush.Alpha = 255;
  // Small destinations too: no scaling by a minimum window.
  for (int32_t size : {7, 40, 300}) {
    Bitmap dst = SolidBitmap(size, size, clBlack);
    // The 3x3 stamp centred on (2, 2) covers 1 to 3 on both axes, at each destination size.
    ASSERT_TRUE(painter.PaintBitmap_Brush(brush, {2, 2}, nullptr, dst));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(PixelAt(dst, x, y).R, (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 255 : 0)
            << size << ": " << x << "," << y;
  }
  // Without a mask the corner is the point itself.
  brush.Mask->Release();
  Bitmap dst = SolidBitmap(10, 10, clBlack);
  ASSERT_TRUE(painter.PaintBitmap_Brush(brush, {5, 5}, nullptr, dst));
  EXPECT_EQ(PixelAt(dst, 4, 5).R, 0);
  EXPECT_EQ(PixelAt(dst, 5, 5).R, 255);
  EXPECT_EQ(PixelAt(dst, 7, 7).R, 255);
  // Nothing to stamp.
  TRasImage empty;
  // An image with no pixels stamps nothing, so the call returns false.
  EXPECT_FALSE(painter.PaintBitmap_Brush(empty, {5, 5}, nullptr, dst));
}

TEST(CanvasHelpers, CornerMarksAndCheckBox) {
  TRasPainter painter;
  Bitmap b = SolidBitmap(60, 60, clBlack);
  painter.DrawCornerMarks(b, {10, 10, 50, 50}, 8, false, PenMode::Copy, RGBColor(255, 0, 0));
  // Top-left inward triangle: right angle on (10, 10), legs of 20 along the edges.
  EXPECT_NE(PixelAt(b, 10, 10), ColorToPixel(clBlack));
  EXPECT_NE(PixelAt(b, 14, 12), ColorToPixel(clBlack));
  EXPECT_EQ(PixelAt(b, 40, 40), ColorToPixel(clBlack));
  EXPECT_EQ(PixelAt(b, 48, 48), ColorToPixel(clBlack));
  // XOR twice leaves no trace.
  Bitmap c = tvtest::RandomBitmap(60, 60, 5);
  const Bitmap before = c;
  // Two XOR passes of the same rectangle must leave the random picture unchanged.
  painter.DrawRectangle(c, {5, 5, 40, 30}, PenMode::Xor, false, clWhite);
  painter.DrawRectangle(c, {5, 5, 40, 30}, PenMode::Xor, false, clWhite);
  EXPECT_TRUE(SamePixels(c, before));
  Bitmap box = SolidBitmap(20, 20, clBlack);
  painter.DrawCheckBox(box, {0, 0, 20, 20}, true, clWhite);
  EXPECT_EQ(PixelAt(box, 0, 0), ColorToPixel(clBlack));    // outline: colour xor white
  EXPECT_EQ(PixelAt(box, 15, 15), ColorToPixel(clWhite));  // inside, away from the tick
  EXPECT_EQ(PixelAt(box, 6, 6), ColorToPixel(clBlack));    // tick starts here
}

}  // namespace
