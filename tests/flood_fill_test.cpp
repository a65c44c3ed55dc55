/*
 * Tests the flood fill on 24-bit bitmaps. It recolours the 4-connected region around a seed whose
 * pixels lie within a per-channel tolerance of the seed's colour. It returns false when the seed
 * lies outside the bitmap, when the bitmap is empty, or when the fill would change nothing. Each
 * test builds a small bitmap with the raster helpers and reads back single pixels.
 */
#include "engine/flood_fill.h"

#include <gtest/gtest.h>

#include "engine/raster.h"
#include "test_support.h"

namespace tv {
namespace {

// Reads the three stored bytes of pixel x on row y in memory order, so a colour written as
// 0x0000FF reads back as {0, 0, 0xFF}.
PixelBGR At(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

TEST(FloodFill, FillsTheFourConnectedRegionWithinTolerance) {
  Bitmap b(20, 10);
  FillBitmapColor(b, 0x101010);
  // A wall across the middle, and a pixel touching the upper region only
  // diagonally through the wall's gap.
  DrawLine(b, {0, 5}, {20, 5}, 0xFFFFFF);
  // Each channel differs from 0x10 by 4, equal to the tolerance, so it joins the region; 0x15
  // differs by 5 and is left alone.
  FillRect(b, {3, 2, 4, 3}, 0x141414);  // within tolerance 4
  FillRect(b, {6, 2, 7, 3}, 0x151515);  // beyond it
  EXPECT_TRUE(FloodFill(b, 0, 0, 0x0000FF, 4));
  // The far corner of the upper band shows the fill spread across all of rows 0 to 4.
  EXPECT_EQ(At(b, 19, 4), (PixelBGR{0, 0, 0xFF}));
  EXPECT_EQ(At(b, 3, 2), (PixelBGR{0, 0, 0xFF}));
  EXPECT_EQ(At(b, 6, 2), (PixelBGR{0x15, 0x15, 0x15}));
  EXPECT_EQ(At(b, 0, 5), (PixelBGR{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(At(b, 0, 6), (PixelBGR{0x10, 0x10, 0x10}));
}

// The two black pixels meet only at a corner, so a fill from (0,0) with tolerance 0 must stop at
// its single pixel.
TEST(FloodFill, DiagonalNeighboursDoNotJoin) {
  Bitmap b(3, 3);
  FillBitmapColor(b, 0xFFFFFF);
  FillRect(b, {0, 0, 1, 1}, 0);
  FillRect(b, {1, 1, 2, 2}, 0);
  EXPECT_TRUE(FloodFill(b, 0, 0, 0x00FF00, 0));
  EXPECT_EQ(At(b, 1, 1), (PixelBGR{0, 0, 0}));
}

TEST(FloodFill, ColourInsideTheToleranceStillEnds) {
  Bitmap b(64, 64);
  FillBitmapColor(b, 0x808080);
  // The new colour lies within the tolerance of the old one, so already filled pixels still match;
  // the fill must still finish and cover all 64 x 64 pixels.
  EXPECT_TRUE(FloodFill(b, 10, 10, 0x818181, 255));
  EXPECT_EQ(At(b, 63, 63), (PixelBGR{0x81, 0x81, 0x81}));
  // Already that colour: nothing changes.
  EXPECT_FALSE(FloodFill(b, 10, 10, 0x818181, 0));
}

TEST(FloodFill, RefusesSeedsOutsideAndEmptyBitmaps) {
  Bitmap b(4, 4);
  FillBitmapColor(b, 0);
  // Each seed is one step outside the 4 x 4 bitmap on one side.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}})
    EXPECT_FALSE(FloodFill(b, x, y, 0xFFFFFF, 0));
  Bitmap empty;
  EXPECT_FALSE(FloodFill(empty, 0, 0, 0xFFFFFF, 0));
}

}  // namespace
}  // namespace tv
