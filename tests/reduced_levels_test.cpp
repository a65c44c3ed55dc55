// The screen's reduced copies of layers: each level against a scalar
// reference, a stroke's update against a fresh reduction, the zoomed-out
// stack sampled from them against a per-pixel reference, and the screen
// options changing no pixel where they do not reduce (the covered layers
// left out). A whole view is painted in row bands on every core; the
// reference is made pixel by pixel on one.
#include "engine/reduced_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/painter.h"
#include "engine/pixel_rules.h"
#include "engine/stack_painter.h"
#include "engine/view_control.h"
#include "test_support.h"

using namespace tv;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// Level k made by the reference from level k - 1, pixel by pixel.
Bitmap ReferenceLevel(const Bitmap& source, int level, ReduceRule rule) {
  Bitmap above = source;
  for (int k = 0; k < level; ++k) {
    Bitmap next((above.Width() + 1) / 2, (above.Height() + 1) / 2);
    for (int32_t y = 0; y < next.Height(); ++y)
      for (int32_t x = 0; x < next.Width(); ++x)
        ReducePixelReference(above, rule, x, y, next.ScanLine(y) + 3 * x);
    above = std::move(next);
  }
  return above;
}

TEST(ReducedLevels, EveryLevelEqualsTheScalarReference) {
  struct Case {
    int32_t w, h;
  } sizes[] = {{2, 2}, {3, 2}, {5, 3}, {7, 8}, {64, 1}, {301, 203}, {1024, 777}};
  for (const ReduceRule rule : {ReduceRule::Mean, ReduceRule::TopLeft}) {
    for (const Case& c : sizes) {
      const Bitmap source = RandomBitmap(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h));
      ReducedLevels levels;
      for (int level = 1; level <= 4; ++level) {
        const Bitmap* got = levels.Level(source, level, rule);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " level " +
                                 std::to_string(level) +
                                 (rule == ReduceRule::Mean ? " mean" : " top-left");
        if (c.h < 2) {
          EXPECT_EQ(got, nullptr) << what;  // nothing to halve
          continue;
        }
        if (!got) {
          // A level stops once the one above it is a single row or column.
          EXPECT_TRUE(ReferenceLevel(source, level - 1, rule).Height() < 2 ||
                      ReferenceLevel(source, level - 1, rule).Width() < 2)
              << what;
          continue;
        }
        const Bitmap expected = ReferenceLevel(source, level, rule);
        if (got->Width() != expected.Width()) {
          // Asked deeper than the smallest level: the smallest one comes back.
          EXPECT_LT(expected.Width() * 2, got->Width() + 2) << what;
          continue;
        }
        EXPECT_TRUE(SamePixels(*got, expected, what));
      }
    }
  }
}

// A stroke changes a rectangle of the source; the update makes the kept
// level equal to one made afresh, also at odd edges and whatever the
// level's block alignment; levels of a bitmap that got other pixels are
// never handed out again.
TEST(ReducedLevels, UpdateAndReplacement) {
  const TRect strokes[] = {{10, 10, 40, 33},   {320, 240, 333, 251}, {0, 0, 1, 1},
                           {101, 77, 102, 78}, {-5, 200, 400, 203},  {331, 0, 333, 251}};
  for (const ReduceRule rule : {ReduceRule::Mean, ReduceRule::TopLeft}) {
    for (int level = 1; level <= 4; ++level) {
      Bitmap source = RandomBitmap(333, 251, static_cast<uint32_t>(9 + level));
      ReducedLevels levels;
      levels.Level(source, level, rule);
      const uint64_t made = levels.Made();
      for (const TRect& r : strokes) {
        for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, 251); ++y)
          for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, 333); ++x)
            for (int c = 0; c < 3; ++c)
              source.ScanLine(y)[3 * x + c] =
                  static_cast<uint8_t>(source.ScanLine(y)[3 * x + c] * 7 + 3);
        levels.Update(source, r);
        EXPECT_TRUE(SamePixels(*levels.Level(source, level, rule),
                               ReferenceLevel(source, level, rule),
                               "after a stroke at " + std::to_string(r.Left) + "," +
                                   std::to_string(r.Top) + ", level " + std::to_string(level)));
      }
      EXPECT_EQ(levels.Made(), made) << level;  // updated in place, not made again

      Bitmap other = RandomBitmap(333, 251, 10);
      source.Swap(other);  // same bitmap, other pixels (an undo does this)
      EXPECT_TRUE(SamePixels(*levels.Level(source, level, rule),
                             ReferenceLevel(source, level, rule), "after a swap"));
      levels.Drop(&source);
      EXPECT_EQ(levels.Bytes(), 0u);
    }
  }
}

// Only the level last asked for stays, whichever way the zoom went; going
// deeper starts from it, going up from the picture, and both are exact.
TEST(ReducedLevels, KeepsOnlyTheLevelAskedForLast) {
  const Bitmap source = RandomBitmap(401, 299, 21);
  ReducedLevels levels;
  for (const int level : {1, 3, 2, 4, 1}) {
    const Bitmap* got = levels.Level(source, level, ReduceRule::Mean);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(SamePixels(*got, ReferenceLevel(source, level, ReduceRule::Mean),
                           "level " + std::to_string(level)));
    EXPECT_EQ(levels.Bytes(), got->ByteSize()) << level;
  }
}

TEST(ReducedLevels, LevelForScale) {
  // The nearest level: 2^level within a factor sqrt(2) of the scale.
  const std::pair<double, int> table[] = {{0.25, 0}, {1.0, 0},  {1.41, 0}, {1.42, 1},
                                          {2.0, 1},  {2.82, 1}, {2.83, 2}, {3.3, 2},
                                          {5.65, 2}, {5.66, 3}, {9.0, 3},  {1e9, 16}};
  for (const auto& [scale, level] : table) EXPECT_EQ(LevelForScale(scale), level) << scale;
}

std::unique_ptr<TRasImage> Layer(Bitmap image, int32_t left, int32_t top, uint8_t alpha) {
  auto layer = std::make_unique<TRasImage>();
  layer->Width = image.Width();
  layer->Height = image.Height();
  *layer->Image = std::move(image);
  layer->Left = left;
  layer->Top = top;
  layer->Alpha = alpha;
  return layer;
}

uint8_t Uniform(uint8_t s, uint8_t d, uint32_t a) {
  return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255);
}
uint8_t Masked(uint8_t s, uint8_t d, uint32_t m, uint32_t a) {
  return static_cast<uint8_t>((s * m * a + d * (65025 - m * a) + 32512) / 65025);
}

// A zoomed-out view of one layer, against the reference: the pixels the
// exact walk paints (found by painting a solid layer of the same place)
// show the reference level's pixel under the viewport pixel's canvas point,
// blended by the layer's rule; the others keep the background.
TEST(ReducedLevels, ZoomedOutViewSamplesTheLevelUnderEachPixel) {
  struct Case {
    const char* name;
    double scale;
    uint8_t alpha;
    bool mask, key, useAlpha;
  } cases[] = {{"copy at 2", 2.0, 255, false, false, true},
               {"copy at 3.3", 3.3, 255, false, false, true},
               {"opacity at 5", 5.0, 140, false, false, true},
               {"mask at 2.5", 2.5, 200, true, false, true},
               {"mask without opacity at 4.5", 4.5, 200, true, false, false},
               {"transparent colour at 2.2", 2.2, 255, false, true, true},
               {"transparent colour and opacity at 8", 8.0, 90, false, true, true}};
  const TColor key = RGBColor(0, 0, 0);
  for (const Case& c : cases) {
    TRasImageList stack;
    stack.push_back(Layer(RandomBitmap(1203, 907, 3), -37, 21, c.alpha));
    TRasImage& layer = *stack[0];
    if (c.mask) *layer.Mask = RandomBitmap(1203, 907, 4);
    if (c.key) {
      layer.TransparentColor = key;
      for (int32_t y = 0; y < 907; y += 5) std::memset(layer.Image->ScanLine(y), 0, 3 * 600);
    }
    TViewRec v;
    ViewController().SetViewWindow(v, 0, 0, 1200, 900, 640, 480);
    ViewController().SetScale(v, c.scale);
    ViewController().SetCenter(v, 500, 430);
    const Bitmap background = SolidBitmap(640, 480, RGBColor(30, 60, 90));

    ReducedLevels levels;
    StackPaintOptions screen;
    screen.levels = &levels;
    screen.useAlpha = c.useAlpha;
    Bitmap got = background;
    ASSERT_TRUE(PaintLayerStack(v, stack, screen, got));

    TRasImageList marker;
    marker.push_back(Layer(SolidBitmap(1203, 907, RGBColor(1, 2, 3)), -37, 21, 255));
    Bitmap where = background;
    PaintLayerStack(v, marker, {}, where);

    const int level = LevelForScale(c.scale);
    const ReduceRule rule = c.key ? ReduceRule::TopLeft : ReduceRule::Mean;
    const Bitmap small = ReferenceLevel(*layer.Image, level, rule);
    const Bitmap smallMask =
        c.mask ? ReferenceLevel(*layer.Mask, level, ReduceRule::Mean) : Bitmap();
    Bitmap expected = background;
    long painted = 0;
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x) {
        if (std::memcmp(where.ScanLine(y) + 3 * x, background.ScanLine(y) + 3 * x, 3) == 0)
          continue;
        ++painted;
        const TPoint p = ViewController().ViewToCanvas(v, x, y);
        const int32_t sx = std::clamp(p.X - layer.Left, 0, 1202) >> level;
        const int32_t sy = std::clamp(p.Y - layer.Top, 0, 906) >> level;
        const uint8_t* s = small.ScanLine(sy) + 3 * sx;
        if (c.key && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
        uint8_t* d = expected.ScanLine(y) + 3 * x;
        for (int ch = 0; ch < 3; ++ch) {
          if (c.mask)
            d[ch] = c.useAlpha ? Masked(s[ch], d[ch], smallMask.ScanLine(sy)[3 * sx + ch], c.alpha)
                               : BlendMaskReference(s[ch], d[ch],
                                                    smallMask.ScanLine(sy)[3 * sx + ch], 0.5);
          else
            d[ch] = c.useAlpha ? Uniform(s[ch], d[ch], c.alpha) : s[ch];
        }
      }
    }
    EXPECT_GT(painted, 1000) << c.name;
    EXPECT_TRUE(SamePixels(got, expected, c.name));
    EXPECT_GT(levels.Bytes(), 0u) << c.name;
  }
}

// Where the screen options do not reduce (closer than 1.41:1), they change no
// pixel: a layer is left out only when an opaque layer above it covers all
// it would paint.
TEST(ReducedLevels, ScreenOptionsAtFullSizeChangeNoPixel) {
  struct Case {
    const char* name;
    uint8_t topAlpha;
    bool topMask, topKey, useAlpha;
    int32_t lowerLeft;  // the lower layer's place; inside or sticking out
  } cases[] = {{"opaque cover", 255, false, false, true, 20},
               {"cover without opacity", 90, false, false, false, 20},
               {"lower layer sticks out", 255, false, false, true, -30},
               {"translucent cover", 254, false, false, true, 20},
               {"masked cover", 255, true, false, true, 20},
               {"keyed cover", 255, false, true, true, 20}};
  for (const double scale : {1.0, 0.5, 1.4}) {
    for (const Case& c : cases) {
      TRasImageList stack;
      stack.push_back(Layer(RandomBitmap(400, 300, 11), 0, 0, c.topAlpha));
      if (c.topMask) *stack[0]->Mask = RandomBitmap(400, 300, 12);
      if (c.topKey) {
        stack[0]->TransparentColor = RGBColor(0, 0, 0);
        std::memset(stack[0]->Image->ScanLine(100), 0, 3 * 400);
      }
      stack.push_back(Layer(RandomBitmap(300, 200, 13), c.lowerLeft, 40, 180));
      stack.push_back(Layer(RandomBitmap(500, 350, 14), -10, -10, 255));
      TViewRec v;
      ViewController().SetViewWindow(v, -20, -20, 420, 320, 300, 230);
      ViewController().SetScale(v, scale);
      const Bitmap background = SolidBitmap(300, 230, RGBColor(9, 9, 9));
      ReducedLevels levels;
      StackPaintOptions screen, exact;
      screen.levels = &levels;
      screen.useAlpha = exact.useAlpha = c.useAlpha;
      Bitmap got = background, expected = background;
      PaintLayerStack(v, stack, screen, got);
      PaintLayerStack(v, stack, exact, expected);
      EXPECT_TRUE(SamePixels(got, expected, std::string(c.name) + " at " + std::to_string(scale)));
      EXPECT_EQ(levels.Bytes(), 0u);
    }
  }
}

}  // namespace
