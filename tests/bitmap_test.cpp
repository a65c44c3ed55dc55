// The bitmap's row rules, resizing, format conversion and raster helpers.
#include "engine/bitmap.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/raster.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct {
    int32_t w;
    PixelFormat f;
    size_t stride;
  } cases[] = {{1, PixelFormat::Bit24, 4},  {2, PixelFormat::Bit24, 8}, {4, PixelFormat::Bit24, 12},
               {5, PixelFormat::Bit24, 16}, {3, PixelFormat::Bit8, 4},  {9, PixelFormat::Bit1, 4},
               {33, PixelFormat::Bit1, 8},  {3, PixelFormat::Bit16, 8}, {1, PixelFormat::Bit32, 4}};
  for (const auto& c : cases) {
    Bitmap b(c.w, 2, c.f);
    EXPECT_EQ(b.Stride(), c.stride) << c.w << " " << PixelFormatName(c.f);
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), static_cast<ptrdiff_t>(c.stride));
  }
}

TEST(Bitmap, EmptinessAndResizeKeepsTheCommonTopLeft) {
  EXPECT_TRUE(IsEmptyBitmap(nullptr));
  Bitmap none;
  EXPECT_TRUE(IsEmptyBitmap(&none));
  Bitmap thin(5, 0);
  EXPECT_TRUE(IsEmptyBitmap(&thin));
  Bitmap b = RandomBitmap(7, 5, 3);
  const Bitmap before = b;
  b.SetSize(10, 9);
  b.SetSize(3, 2);
  b.SetSize(4, 4);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(b, x, y), PixelAt(before, x, y));
  // Large bitmaps (huge-page memory) behave the same.
  Bitmap big = RandomBitmap(1200, 900, 4);
  const Bitmap bigBefore = big;
  big.SetSize(1300, 950);
  EXPECT_EQ(PixelAt(big, 1199, 899), PixelAt(bigBefore, 1199, 899));
}

TEST(Bitmap, AnEmptiedBitmapReusesItsBufferForAnySizeThatFits) {
  Bitmap b(1000, 700);
  const uint8_t* buffer = b.Data();
  b.SetSize(0, 0);
  EXPECT_TRUE(IsEmptyBitmap(b));
  b.SetSize(333, 999);  // another row length, fewer bytes
  EXPECT_EQ(b.Data(), buffer);
  EXPECT_EQ(b.Stride(), RowStride(333, PixelFormat::Bit24));
  // Rows are where the new stride puts them, and a bitmap with pixels
  // still keeps its top-left part when its rows change length.
  Bitmap small = RandomBitmap(333, 999, 8);
  b.Assign(small);
  EXPECT_TRUE(SamePixels(b, small));
  b.SetSize(334, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 333; ++x) ASSERT_EQ(PixelAt(b, x, y), PixelAt(small, x, y));
  b.SetSize(0, 0);
  b.SetSize(2000, 2000);  // too big: a new buffer
  EXPECT_EQ(b.Width(), 2000);
}

// A large bitmap written in full is resident for its own bytes: the pages
// between its end and the next 2 MB boundary stay untouched. Rounding the
// buffer up to whole huge pages made up to 2 MB more resident per picture
// (17 MB for ten 4000 x 3000 layers).
TEST(Bitmap, LargeBufferIsResidentForItsOwnBytesOnly) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr uintptr_t kTwoMb = uintptr_t{2} << 20;
  // Over 32 MB, so the C library maps them on their own whatever came
  // before in this process.
  const std::pair<int32_t, int32_t> sizes[] = {{4000, 3000}, {4001, 2999}};
  for (const auto& [w, h] : sizes) {
    Bitmap b(w, h);
    std::memset(b.Data(), 0x5A, b.ByteSize());
    const uintptr_t start = reinterpret_cast<uintptr_t>(b.Data());
    const uintptr_t end = start + b.ByteSize();
    const uintptr_t firstUnused = (end + 64 + page - 1) / page * page;  // past the row slack
    // Only the buffer's own allocation is looked at: the memory after it
    // may belong to anything else in the process.
    const uintptr_t allocated = start + malloc_usable_size(b.Data());
    const uintptr_t boundary = std::min((end + kTwoMb - 1) / kTwoMb * kTwoMb, allocated);
    int resident = 0;
    for (uintptr_t p = firstUnused; p + page <= boundary; p += page) {
      unsigned char in = 0;
      if (mincore(reinterpret_cast<void*>(p), page, &in) == 0 && (in & 1)) ++resident;
    }
    EXPECT_EQ(resident, 0) << w << " x " << h << ": pages resident past the pixels";
  }
}

TEST(Bitmap, RowPaddingHoldsZeroesWhateverTheBufferHeldBefore) {
  // Files take whole rows, padding included: stale bytes there would leak
  // earlier contents of the memory into a saved picture.
  for (const bool reused : {false, true}) {
    Bitmap b(40, 30);
    std::memset(b.Data(), 0xAB, b.ByteSize());
    if (reused) b.SetSize(0, 0);
    b.SetSize(5, 7);  // 15 bytes of pixels in rows of 16
    b.SetSize(5, 12);
    ASSERT_EQ(b.Stride(), 16u);
    for (int32_t y = 0; y < b.Height(); ++y)
      EXPECT_EQ(b.ScanLine(y)[15], 0) << "row " << y << (reused ? " (reused)" : "");
  }
}

TEST(Bitmap, FormatConversionsRoundTrip) {
  Bitmap b = RandomBitmap(13, 4, 9);
  const Bitmap original = b;
  b.SetPixelFormat(PixelFormat::Bit24);  // no change
  EXPECT_TRUE(SamePixels(b, original));
  for (PixelFormat f : {PixelFormat::Bit32, PixelFormat::Device}) {
    Bitmap c = original;
    c.SetPixelFormat(f);
    c.SetPixelFormat(PixelFormat::Bit24);
    EXPECT_TRUE(SamePixels(c, original, PixelFormatName(f)));
  }
  // The small formats are lossy but keep black, white and primaries.
  Bitmap prim(6, 1);
  const TColor colours[] = {clBlack,
                            clWhite,
                            RGBColor(255, 0, 0),
                            RGBColor(0, 255, 0),
                            RGBColor(0, 0, 255),
                            RGBColor(255, 255, 0)};
  for (int i = 0; i < 6; ++i) {
    const PixelBGR p = ColorToPixel(colours[i]);
    std::memcpy(prim.ScanLine(0) + 3 * i, &p, 3);
  }
  for (PixelFormat f :
       {PixelFormat::Bit4, PixelFormat::Bit8, PixelFormat::Bit15, PixelFormat::Bit16}) {
    Bitmap c = prim;
    c.SetPixelFormat(f);
    c.SetPixelFormat(PixelFormat::Bit24);
    EXPECT_TRUE(SamePixels(c, prim, PixelFormatName(f)));
  }
  Bitmap bw = SolidBitmap(9, 1, clWhite);
  bw.SetPixelFormat(PixelFormat::Bit1);
  bw.SetPixelFormat(PixelFormat::Bit24);
  EXPECT_TRUE(SamePixels(bw, SolidBitmap(9, 1, clWhite)));
  EXPECT_STREQ(PixelFormatName(PixelFormat::Bit24), "24bit");
}

TEST(Raster, RectanglesFollowThePlatformConvention) {
  Bitmap b = SolidBitmap(6, 6, clBlack);
  FillRect(b, {1, 1, 4, 3}, clWhite);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(PixelAt(b, x, y).R, (x >= 1 && x < 4 && y >= 1 && y < 3) ? 255 : 0);
  Bitmap f = SolidBitmap(6, 6, clBlack);
  FrameRect(f, {0, 0, 5, 5}, clWhite);
  EXPECT_EQ(PixelAt(f, 4, 2).R, 255);
  EXPECT_EQ(PixelAt(f, 5, 2).R, 0);
  EXPECT_EQ(PixelAt(f, 2, 2).R, 0);
  // Clipping: far outside does nothing and does not crash.
  FillRect(f, {-100, -100, -50, 1000000}, clWhite);
  DrawLine(f, {-1000000000, 3}, {1000000000, 3}, clWhite);
}

TEST(Raster, LineLeavesOutItsEndPoint) {
  Bitmap b = SolidBitmap(5, 5, clBlack);
  DrawLine(b, {0, 0}, {4, 4}, clWhite);
  EXPECT_EQ(PixelAt(b, 3, 3).R, 255);
  EXPECT_EQ(PixelAt(b, 4, 4).R, 0);
}

TEST(Raster, PolygonFillIncludesLeftAndTopEdgesOnly) {
  Bitmap b = SolidBitmap(8, 8, clBlack);
  const std::array<TPoint, 4> square = {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}};
  FillPolygon(b, square, clWhite);
  int filled = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(PixelAt(b, x, y).R, in ? 255 : 0) << x << "," << y;
      filled += PixelAt(b, x, y).R == 255;
    }
  EXPECT_EQ(filled, 16);
  // With the outline, the right and bottom edges are drawn as well.
  Bitmap c = SolidBitmap(8, 8, clBlack);
  FillPolygon(c, square, clWhite, clWhite);
  EXPECT_EQ(PixelAt(c, 5, 5).R, 255);
  EXPECT_EQ(PixelAt(c, 6, 5).R, 0);
}

}  // namespace

#include "engine/average_color.h"

namespace {

TEST(AverageColour, MeansRoundHalfToEvenAndSkipPixelsOutside) {
  struct {
    std::vector<uint8_t> values;  // one grey pixel each, in a row
    int32_t cx, hw;
    uint8_t want;
  } cases[] = {
      {{1, 2}, 0, 1, 2},       // 1.5 rounds to 2
      {{3, 4}, 0, 1, 4},       // 3.5 rounds to 4
      {{2, 3}, 0, 1, 2},       // 2.5 rounds to 2
      {{0, 1, 0}, 1, 1, 0},    // 1/3
      {{9, 9, 200}, 0, 1, 9},  // window columns -1..1: the pixel outside is skipped
      {{9, 9, 200}, 2, 0, 200}, {{9, 9, 200}, 7, 1, 0},  // nothing counted: black
  };
  for (const auto& c : cases) {
    Bitmap b(static_cast<int32_t>(c.values.size()), 1);
    for (size_t i = 0; i < c.values.size(); ++i) std::memset(b.ScanLine(0) + 3 * i, c.values[i], 3);
    PixelBGR out{1, 1, 1};
    WindowAverageColor(b, c.cx, 0, c.hw, 0, out);
    EXPECT_EQ(out, (PixelBGR{c.want, c.want, c.want})) << c.cx << " " << c.hw;
  }
  // The whole bitmap, in another pixel format, which is put back afterwards.
  Bitmap b = SolidBitmap(5, 4, RGBColor(10, 20, 30));
  b.SetPixelFormat(PixelFormat::Bit32);
  PixelBGR out;
  GetAverageColor(b, out);
  EXPECT_EQ(out, ColorToPixel(RGBColor(10, 20, 30)));
  EXPECT_EQ(b.GetPixelFormat(), PixelFormat::Bit32);
}

}  // namespace
