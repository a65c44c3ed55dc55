// Geometry of bitmaps: stretching, rotation, cropping, canvas resize and the
// point rotation they rest on.
#include "engine/transformer.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/cpu.h"
#include "engine/quick_math.h"
#include "engine/raster.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// Compares one pixel of b, through PixelAt, with the colour c converted by ColorToPixel; the
// rotation tests use it to spot the fill colour and to read the white polygon mask.
bool IsColour(const Bitmap& b, int32_t x, int32_t y, TColor c) {
  return PixelAt(b, x, y) == ColorToPixel(c);
}

}  // namespace

TEST(TransformerTest, StretchTakesRoundedSourceColumns) {
  TRasTransformer t;
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  // The cases shrink (3 -> 2, 4000 -> 2000), enlarge (2 -> 5, 1 -> 4, where one pixel fills the
  // whole destination), mix a shrink in one axis with an enlargement in the other, and keep the
  // size (5 -> 5).
  const Case cases[] = {{3, 1, 2, 1}, {4000, 3, 2000, 2}, {2, 2, 5, 7},
                        {7, 5, 3, 3}, {1, 1, 4, 4},       {5, 5, 5, 5}};
  for (const Case& c : cases) {
    Bitmap src = RandomBitmap(c.sw, c.sh, 1), dst(c.dw, c.dh);
    ASSERT_TRUE(t.StretchBitmap(&src, &dst));
    // Each destination pixel samples the source at nearbyint(x * rx), which rounds half to even in
    // the default rounding mode; for 2 -> 5, rx = 0.4, so x = 4 gives 1.6, which rounds to 2.
    const double rx = double(c.sw) / c.dw, ry = double(c.sh) / c.dh;
    for (int32_t y = 0; y < c.dh; ++y)
      for (int32_t x = 0; x < c.dw; ++x) {
        // The clamp matters when rounding reaches past the last column: in the 2 -> 5 case, 2
        // becomes column 1.
        const int32_t sx = std::min<int32_t>(std::nearbyint(x * rx), c.sw - 1);
        const int32_t sy = std::min<int32_t>(std::nearbyint(y * ry), c.sh - 1);
        ASSERT_EQ(PixelAt(dst, x, y), PixelAt(src, sx, sy))
            << c.sw << "->" << c.dw << " at " << x << "," << y;
      }
  }
  // 3 -> 2 takes columns 0 and Round(1.5) = 2.
  Bitmap row(3, 1), two(2, 1);
  // Writes bytes 0..8 into three pixels of three bytes each, so source pixel 2 starts at byte 6
  // and byte 3 of the 2-pixel row is the first byte of destination pixel 1.
  for (int i = 0; i < 9; ++i) row.ScanLine(0)[i] = static_cast<uint8_t>(i);
  // The return value is not needed here; only the sampled bytes are checked.
  t.StretchBitmap(&row, &two);
  EXPECT_EQ(two.ScanLine(0)[3], 6);
  // Both keep their pixel formats.
  Bitmap src = RandomBitmap(8, 8, 2), dst(4, 4, PixelFormat::Bit8);
  // A 16-bit source and an 8-bit destination show that stretching converts neither bitmap.
  src.SetPixelFormat(PixelFormat::Bit16);
  EXPECT_TRUE(t.StretchBitmap(&src, &dst));
  EXPECT_EQ(src.GetPixelFormat(), PixelFormat::Bit16);
  EXPECT_EQ(dst.GetPixelFormat(), PixelFormat::Bit8);
  Bitmap empty;
  // An empty source and a null destination both report false.
  EXPECT_FALSE(t.StretchBitmap(&empty, &dst));
  EXPECT_FALSE(t.StretchBitmap(&src, nullptr));
}

TEST(TransformerTest, ResizeAndScale) {
  TRasTransformer t;
  Bitmap src = RandomBitmap(5, 5, 3), dst;
  // The new size comes from the source's 5 x 5, so both sides become 2.5 before rounding.
  ASSERT_TRUE(t.ScaleTo(&src, &dst, 0.5));
  EXPECT_EQ(dst.Width(), 2);  // Round(2.5) = 2
  EXPECT_EQ(dst.Height(), 2);
  ASSERT_TRUE(t.ResizeTo(&src, &dst, 11, 3));
  EXPECT_EQ(dst.Width(), 11);
  EXPECT_EQ(dst.Height(), 3);
  // In place equals the two-bitmap form.
  Bitmap inPlace = src, expected;
  // ResizeInPlace must give exactly what ResizeTo writes into a separate bitmap of the same
  // source.
  ASSERT_TRUE(t.ResizeInPlace(&inPlace, 7, 9));
  t.ResizeTo(&src, &expected, 7, 9);
  EXPECT_TRUE(SamePixels(inPlace, expected));
  inPlace = src;
  ASSERT_TRUE(t.ScaleInPlace(&inPlace, 1.5));  // 7.5 -> 8
  EXPECT_EQ(inPlace.Width(), 8);
  // Refusals leave the destination alone, including sizes that round to
  // nothing (which would empty the bitmap).
  Bitmap keep = RandomBitmap(3, 3, 4);
  const Bitmap before = keep;
  Bitmap empty;
  EXPECT_FALSE(t.ResizeTo(&empty, &keep, 4, 4));
  EXPECT_FALSE(t.ResizeTo(&src, nullptr, 4, 4));
  EXPECT_FALSE(t.ResizeTo(&src, &keep, 0, 4));
  EXPECT_FALSE(t.ResizeTo(&src, &keep, 4, -1));
  EXPECT_FALSE(t.ScaleTo(&src, &keep, 0));
  EXPECT_FALSE(t.ScaleTo(&src, &keep, -2));
  EXPECT_FALSE(t.ScaleTo(&src, &keep, std::nan("")));
  // 5 x 0.05 = 0.25 and, below, 3 x 0.1 = 0.3; both round to 0 and are refused.
  EXPECT_FALSE(t.ScaleTo(&src, &keep, 0.05));
  EXPECT_FALSE(t.ScaleInPlace(&keep, 0.1));
  EXPECT_FALSE(t.ResizeInPlace(&keep, 0, 0));
  EXPECT_TRUE(SamePixels(keep, before));
}

// A quarter turn of 200 x 100: the union of the unturned and the turned
// rectangle is 201 x 201, and the picture arrives whole.
TEST(TransformerTest, QuarterTurnSizesAndPlacement) {
  TRasTransformer t;
  t.RotateBackColor = RGBColor(1, 2, 3);
  // The source rows are 200 pixels of three bytes, hence the 600 bytes per row whose low bits the
  // loop below clears.
  Bitmap src = RandomBitmap(200, 100, 5), dst;
  // Keep white out of the source so that no pixel is mistaken for the fill.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 600; ++x) src.ScanLine(y)[x] &= 0xFE;
  ASSERT_TRUE(t.RotateBitmap(&src, &dst, 90));
  // The inclusive bounds of the union run from x 0 to 200 and from y -50 to 150, as RotateRect
  // reports in PointRotation, so each side is 200 + 1 = 201.
  ASSERT_EQ(dst.Width(), 201);
  ASSERT_EQ(dst.Height(), 201);
  // Turned counter-clockwise on screen: source (sx, sy) lands at
  // (50 + sy, 200 - sx); the right edge goes to the top.
  for (int32_t sy = 0; sy < 100; ++sy)
    for (int32_t sx = 0; sx < 200; ++sx)
      ASSERT_EQ(PixelAt(dst, 50 + sy, 200 - sx), PixelAt(src, sx, sy)) << sx << "," << sy;
  // The turned picture covers columns 50..149 (50 + sy for sy 0..99); every column on either side
  // must be the fill.
  for (int32_t y = 0; y < 201; ++y) {
    for (int32_t x = 0; x < 50; ++x) ASSERT_TRUE(IsColour(dst, x, y, t.RotateBackColor));
    for (int32_t x = 150; x < 201; ++x) ASSERT_TRUE(IsColour(dst, x, y, t.RotateBackColor));
  }
  // Row 0 would take source column 200, which does not exist in a 200-wide source, so it holds the
  // fill.
  EXPECT_TRUE(IsColour(dst, 100, 0, t.RotateBackColor));

  // -90 is 270; 180 keeps the size plus the union's extra row and column.
  Bitmap a, b;
  ASSERT_TRUE(t.RotateBitmap(&src, &a, -90));
  ASSERT_TRUE(t.RotateBitmap(&src, &b, 270));
  EXPECT_TRUE(SamePixels(a, b));
  ASSERT_TRUE(t.RotateBitmap(&src, &a, 180));
  // Half a turn of 200 x 100 keeps 200 x 100, and the union's inclusive bounds add one column and
  // one row.
  EXPECT_EQ(a.Width(), 201);
  EXPECT_EQ(a.Height(), 101);
  // Half a turn sends source (0, 0) to the far corner of the 201 x 101 result.
  EXPECT_EQ(PixelAt(a, 200, 100), PixelAt(src, 0, 0));
}

// Any other angle: every pixel inside the turned quadrilateral takes the
// source pixel that RotatePoint maps it to; everything else is the fill.
TEST(TransformerTest, GeneralAnglesFollowThePointRotation) {
  TRasTransformer t;
  struct Case {
    int32_t w, h, angle;
    TColor back;
  };
  // The cases cover a plain acute angle, a square at 45, an angle just past three quarters, a
  // negative angle with a white fill, and a single degree on a larger picture.
  const Case cases[] = {{37, 21, 30, clBlack},
                        {64, 64, 45, RGBColor(9, 8, 7)},
                        {15, 40, 271, clBlack},
                        {33, 17, -135, clWhite},
                        {301, 203, 1, clBlack}};
  for (const Case& c : cases) {
    t.RotateBackColor = c.back;
    Bitmap src = RandomBitmap(c.w, c.h, 6);
    Bitmap dst;
    ASSERT_TRUE(t.RotateBitmap(&src, &dst, c.angle));
    // The expected picture, built the way the rule reads.
    std::array<TPoint, 4> corners;
    TRect bounds;
    // The placement is RotateRect by the negated angle, while RotatePoint by the angle itself maps
    // a destination pixel back to its source below; both turn about the integer half sizes.
    TRasTransformer::RotateRect({c.w / 2, c.h / 2}, -c.angle, {0, 0, c.w, c.h}, corners, bounds);
    ASSERT_EQ(dst.Width(), bounds.Right - bounds.Left + 1);
    ASSERT_EQ(dst.Height(), bounds.Bottom - bounds.Top + 1);
    // Moves the corners from canvas coordinates into destination coordinates, whose origin is
    // bounds' top-left.
    for (TPoint& p : corners) p.X -= bounds.Left, p.Y -= bounds.Top;
    Bitmap expected = SolidBitmap(dst.Width(), dst.Height(), c.back);
    // Paints the turned quadrilateral white as a mask over the fill. With a white fill the mask
    // cannot tell inside from outside, so every pixel goes through the mapping, and pixels that
    // map outside the source still expect the fill.
    FillPolygon(expected, corners, clWhite, clWhite);
    for (int32_t y = 0; y < dst.Height(); ++y)
      for (int32_t x = 0; x < dst.Width(); ++x) {
        if (!IsColour(expected, x, y, clWhite)) continue;
        // The centre is shifted into destination coordinates for the call, and the result is
        // shifted back by bounds' top-left to get a source position.
        const TPoint s = TRasTransformer::RotatePoint(c.w / 2 - bounds.Left, c.h / 2 - bounds.Top,
                                                      x, y, c.angle);
        const int32_t sx = s.X + bounds.Left, sy = s.Y + bounds.Top;
        uint8_t* p = expected.ScanLine(y) + 3 * x;
        // A pixel inside the quadrilateral whose mapped source lies outside the picture expects
        // the fill.
        const PixelBGR v = sx >= 0 && sx < c.w && sy >= 0 && sy < c.h ? PixelAt(src, sx, sy)
                                                                      : ColorToPixel(c.back);
        // Pixels are stored blue, green, red, three bytes each.
        p[0] = v.B, p[1] = v.G, p[2] = v.R;
      }
    EXPECT_TRUE(SamePixels(dst, expected, "rotation")) << c.angle;
  }
}

// The vector stretch and rotation give the scalar result: scale factors
// around the vector plan's limits (a group of four pixels from 32 source
// bytes), odd sizes, every kind of turn, white and other fill colours.
TEST(TransformerTest, FastLevelsEqualScalar) {
  // SSE2 is always compared; AVX2 is added only when the running CPU reports it.
  std::vector<SimdLevel> levels{SimdLevel::SSE2};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::AVX2);
  // The active level is saved here and restored at the end, so later tests run at the level they
  // started with.
  const SimdLevel saved = ActiveSimdLevel();
  TRasTransformer t;
  std::mt19937 rng(17);
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  // The sizes mix exact halves, ratios just above two and three, enlargements, near-identity (1000
  // -> 999), and widths down to a few pixels.
  const Size sizes[] = {{400, 30, 200, 15}, {401, 7, 133, 5}, {97, 5, 33, 9}, {100, 3, 30, 3},
                        {61, 4, 17, 4},     {31, 9, 77, 4},   {8, 2, 7, 2},   {5, 5, 9, 1},
                        {3, 1, 2, 1},       {1000, 2, 999, 2}};
  for (const Size& z : sizes) {
    const Bitmap src = RandomBitmap(z.sw, z.sh, static_cast<uint32_t>(z.sw));
    Bitmap ref(z.dw, z.dh), fast(z.dw, z.dh);
    // The scalar result is made first and serves as the reference that each faster level must
    // match byte for byte.
    SetSimdLevelForTesting(SimdLevel::Scalar);
    Bitmap s1 = src;
    ASSERT_TRUE(t.StretchBitmap(&s1, &ref));
    for (SimdLevel level : levels) {
      SetSimdLevelForTesting(level);
      ASSERT_TRUE(t.StretchBitmap(&s1, &fast));
      EXPECT_TRUE(SamePixels(fast, ref, "stretch"))
          << z.sw << "->" << z.dw << " level " << int(level);
    }
  }
  for (int round = 0; round < 30; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 90),
                  h = 1 + static_cast<int32_t>(rng() % 70);
    const int32_t angle =
        round < 6 ? 90 * (round - 2) + 1 : static_cast<int32_t>(rng() % 720) - 360;
    // Every third round uses a white fill; the others use a random colour.
    t.RotateBackColor = round % 3 == 0 ? clWhite : RGBColor(rng() % 256, rng() % 256, rng() % 256);
    Bitmap src = RandomBitmap(w, h, 300 + round), ref, fast;
    SetSimdLevelForTesting(SimdLevel::Scalar);
    // The result is not checked because a random angle can be 0, which copies the source and
    // reports false; both levels still produce the same copy.
    t.RotateBitmap(&src, &ref, angle);
    for (SimdLevel level : levels) {
      SetSimdLevelForTesting(level);
      t.RotateBitmap(&src, &fast, angle);
      EXPECT_TRUE(SamePixels(fast, ref, "rotation"))
          << w << "x" << h << " by " << angle << " level " << int(level);
    }
  }
  SetSimdLevelForTesting(saved);
}

TEST(TransformerTest, RotationRefusalsAndInPlace) {
  TRasTransformer t;
  // The destination starts as different random pixels, so a copy into it can be seen.
  Bitmap src = RandomBitmap(20, 10, 7), dst = RandomBitmap(3, 3, 8);
  // 0 and 360 copy and report false.
  EXPECT_FALSE(t.RotateBitmap(&src, &dst, 0));
  EXPECT_TRUE(SamePixels(dst, src));
  dst = RandomBitmap(3, 3, 8);
  EXPECT_FALSE(t.RotateBitmap(&src, &dst, 360));
  EXPECT_TRUE(SamePixels(dst, src));
  // Refusals change nothing.
  const Bitmap before = dst = RandomBitmap(3, 3, 8);
  // A bitmap one pixel wider than kMaxPixelWidth is refused.
  Bitmap empty, wide(kMaxPixelWidth + 1, 1);
  EXPECT_FALSE(t.RotateBitmap(&empty, &dst, 10));
  EXPECT_FALSE(t.RotateBitmap(&wide, &dst, 10));
  // Rotating a bitmap onto itself is refused, unlike CanvasResize, which accepts the same bitmap
  // on both sides.
  EXPECT_FALSE(t.RotateBitmap(&dst, &dst, 10));
  EXPECT_FALSE(t.RotateBitmap(&src, nullptr, 10));
  EXPECT_TRUE(SamePixels(dst, before));
  // The source keeps its format, the destination is 24-bit.
  Bitmap s16 = src;
  s16.SetPixelFormat(PixelFormat::Bit16);
  const Bitmap s16before = s16;
  ASSERT_TRUE(t.RotateBitmap(&s16, &dst, 33));
  EXPECT_EQ(s16.GetPixelFormat(), PixelFormat::Bit16);
  // Beyond keeping its format, the 16-bit source must keep every pixel.
  EXPECT_TRUE(SamePixels(s16, s16before));
  EXPECT_EQ(dst.GetPixelFormat(), PixelFormat::Bit24);
  // In place equals the two-bitmap form.
  Bitmap inPlace = src, expected;
  ASSERT_TRUE(t.RotateInPlace(&inPlace, 77));
  t.RotateBitmap(&src, &expected, 77);
  EXPECT_TRUE(SamePixels(inPlace, expected));
}

TEST(TransformerTest, Crop) {
  TRasTransformer t;
  Bitmap big = RandomBitmap(100, 100, 9);
  struct Case {
    int32_t x, y, w, h, ew, eh;
  };
  // The cases clip a crop that runs past the corner (90 + 50 leaves 10), keep the whole picture,
  // cut an inner block, and clip a height of 1000 to the 100 rows that exist.
  const Case cases[] = {{90, 90, 50, 50, 10, 10},
                        {0, 0, 100, 100, 100, 100},
                        {10, 20, 5, 7, 5, 7},
                        {99, 0, 1, 1000, 1, 100}};
  for (const Case& c : cases) {
    Bitmap b = big;
    ASSERT_TRUE(t.CropBitmap(&b, c.x, c.y, c.w, c.h));
    ASSERT_EQ(b.Width(), c.ew);
    ASSERT_EQ(b.Height(), c.eh);
    for (int32_t y = 0; y < c.eh; ++y)
      for (int32_t x = 0; x < c.ew; ++x)
        ASSERT_EQ(PixelAt(b, x, y), PixelAt(big, c.x + x, c.y + y));
  }
  // Nothing to keep, or an origin outside the picture: refused, unchanged.
  for (const Case& c : {Case{100, 0, 5, 5, 0, 0}, Case{0, 0, 0, 5, 0, 0}, Case{-1, 0, 5, 5, 0, 0},
                        Case{0, -3, 5, 5, 0, 0}}) {
    // The expected sizes are unused here; x = 100 is an origin at the width, one column past the
    // last.
    Bitmap b = big;
    EXPECT_FALSE(t.CropBitmap(&b, c.x, c.y, c.w, c.h));
    EXPECT_TRUE(SamePixels(b, big));
  }
  Bitmap empty;
  EXPECT_FALSE(t.CropBitmap(&empty, 0, 0, 1, 1));
  // Other formats are cropped in their own format.
  for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8, PixelFormat::Bit16,
                        PixelFormat::Bit32}) {
    Bitmap b = big;
    b.SetPixelFormat(f);
    Bitmap whole = b;
    ASSERT_TRUE(t.CropBitmap(&b, 13, 7, 20, 30));
    EXPECT_EQ(b.GetPixelFormat(), f);
    // Both sides go back to 24 bits so that PixelAt can compare them; every third row is sampled.
    b.SetPixelFormat(PixelFormat::Bit24);
    whole.SetPixelFormat(PixelFormat::Bit24);
    for (int32_t y = 0; y < 30; y += 3)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_EQ(PixelAt(b, x, y), PixelAt(whole, 13 + x, 7 + y)) << int(f);
  }
}

TEST(TransformerTest, CanvasResizeAnchors) {
  TRasTransformer t;
  Bitmap src = RandomBitmap(10, 10, 10);
  // The table below is indexed by anchor: 0 centres, 1..4 take the left, top, right and bottom
  // middles, and 5..8 take the top-left, top-right, bottom-left and bottom-right corners.
  const TColor fill = RGBColor(5, 6, 7);
  // Where the 10 x 10 image's top-left lands on 30 x 20.
  const TPoint at[9] = {{10, 5}, {0, 5},  {10, 0}, {20, 5}, {10, 10},
                        {0, 0},  {20, 0}, {0, 10}, {20, 10}};
  // Anchor 9 has no entry in the table; the anchor < 9 test keeps the table from being read and
  // makes the whole canvas expect the fill.
  for (int anchor = 0; anchor < 10; ++anchor) {
    Bitmap dst;
    ASSERT_TRUE(t.CanvasResize(&src, &dst, fill, anchor, 30, 20));
    ASSERT_EQ(dst.Width(), 30);
    ASSERT_EQ(dst.Height(), 20);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        const bool inside = anchor < 9 && x >= at[anchor].X && x < at[anchor].X + 10 &&
                            y >= at[anchor].Y && y < at[anchor].Y + 10;
        const PixelBGR want =
            inside ? PixelAt(src, x - at[anchor].X, y - at[anchor].Y) : ColorToPixel(fill);
        ASSERT_EQ(PixelAt(dst, x, y), want) << "anchor " << anchor << " at " << x << "," << y;
      }
  }
  // A larger source is cut: centred 10 x 10 onto 4 x 4 shows (3..6, 3..6).
  Bitmap small;
  // Centring 10 onto 4 puts the source at (4 - 10) / 2 = -3, so destination (0, 0) shows source
  // (3, 3).
  ASSERT_TRUE(t.CanvasResize(&src, &small, fill, 0, 4, 4));
  EXPECT_EQ(PixelAt(small, 0, 0), PixelAt(src, 3, 3));
  EXPECT_EQ(PixelAt(small, 3, 3), PixelAt(src, 6, 6));
  // In place and refusals.
  Bitmap self = src;
  // Anchor 5 keeps the top-left, so the old pixels stay put and the added column 11 and row 10
  // take the fill.
  ASSERT_TRUE(t.CanvasResize(&self, &self, fill, 5, 12, 11));
  EXPECT_EQ(PixelAt(self, 9, 9), PixelAt(src, 9, 9));
  EXPECT_TRUE(IsColour(self, 11, 10, fill));
  Bitmap empty;
  EXPECT_FALSE(t.CanvasResize(&empty, &small, fill, 0, 4, 4));
  EXPECT_FALSE(t.CanvasResize(&src, nullptr, fill, 0, 4, 4));
}

TEST(TransformerTest, PointRotation) {
  struct Case {
    TPoint c, p;
    int32_t angle;
    TPoint expected;
  };
  // Positive angles turn (10, 0) towards (0, 10); 450 acts as 90, -720 as 0, and 180 about (5, 5)
  // sends (10, 7) to (0, 3).
  const Case cases[] = {
      {{0, 0}, {10, 0}, 90, {0, 10}},     {{0, 0}, {10, 0}, -90, {0, -10}},
      {{0, 0}, {10, 0}, 450, {0, 10}},    {{5, 5}, {10, 7}, 180, {0, 3}},
      {{0, 0}, {10, 0}, 270, {0, -10}},   {{0, 0}, {10, 0}, 0, {10, 0}},
      {{0, 0}, {10, 0}, 30, {9, 5}},                                        // 8.66, 5.0
      {{0, 0}, {0, 10}, 30, {-5, 9}},     {{0, 0}, {10, 10}, 45, {0, 14}},  // 1e-15 rounds to 0
      {{100, 100}, {3, 1}, -720, {3, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TRasTransformer::RotatePoint(c.c.X, c.c.Y, c.p.X, c.p.Y, c.angle), c.expected)
        << c.p.X << "," << c.p.Y << " by " << c.angle;

  std::array<TPoint, 4> corners;
  TRect bounds;
  // The bounds are the union of the unturned rectangle and the turned corners: x runs from min(0,
  // 50) = 0 to max(200, 150) = 200, and y runs from min(0, -50) = -50 to max(100, 150) = 150.
  TRasTransformer::RotateRect({100, 50}, -90, {0, 0, 200, 100}, corners, bounds);
  EXPECT_EQ(corners[0], (TPoint{50, 150}));
  EXPECT_EQ(corners[1], (TPoint{50, -50}));
  EXPECT_EQ(corners[2], (TPoint{150, -50}));
  EXPECT_EQ(corners[3], (TPoint{150, 150}));
  EXPECT_EQ(bounds, (TRect{0, -50, 200, 150}));

  // The tables hold whole degrees.
  EXPECT_EQ(CosTable()[0], 1.0);
  // The tables are indexed in whole degrees, so entry 30 is the sine of 30 times the
  // degree-to-radian factor.
  EXPECT_EQ(SinTable()[30], std::sin(30 * 0.017453292519943295769));
  EXPECT_NEAR(TanTable()[45], 1.0, 1e-15);
  // QuickSin wraps -90 to entry 270, and QuickCos below wraps 733 to entry 13.
  EXPECT_EQ(QuickSin(-90), SinTable()[270]);
  EXPECT_EQ(QuickCos(720 + 13), CosTable()[13]);
}
