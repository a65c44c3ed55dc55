// Flattening shows the canvas 1:1, in stack order, with every layer rule.
#include "model/document/flatten.h"

#include <gtest/gtest.h>

#include "engine/painter.h"
#include "engine/pixel_rules.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// One manager shared by every test here; layers are made through it, and list entries are added
// with AddImage.
TRasImageManager mgr;

// Takes the bitmap by value and hands the manager the address of that copy, then places the
// layer's top-left corner at (left, top) on the canvas.
std::unique_ptr<TRasImage> Layer(Bitmap pixels, int32_t left, int32_t top) {
  auto r = mgr.CreateImageFromBitmap("/p/layer.bmp", &pixels);
  r->Left = left;
  r->Top = top;
  return r;
}

TEST(Flatten, AnUnchangedPictureComesBackUnchangedAtAnySize) {
  // Sizes from 1 x 1 up to 1500 x 1200; the seed is derived from the size, e.g. 49 x 7 gives
  // 49007, so every size gets different pixels.
  for (auto [w, h] :
       {std::pair{1, 1}, {2, 3}, {49, 7}, {50, 50}, {51, 120}, {640, 480}, {1500, 1200}}) {
    TRasImageList list;
    const Bitmap photo = RandomBitmap(w, h, static_cast<uint32_t>(w * 1000 + h));
    mgr.AddImage(list, Layer(photo, 0, 0));
    Bitmap out;
    // The canvas matches the picture and the layer sits at 0,0, so every output pixel comes from
    // the layer and the white fill never shows; false leaves hidden layers out.
    ASSERT_TRUE(FlattenLayers(&out, &list, w, h, clWhite, false));
    EXPECT_TRUE(SamePixels(out, photo, std::to_string(w) + "x" + std::to_string(h)));
  }
}

TEST(Flatten, StackOrderCutsAndFill) {
  TRasImageList list;
  // List index 0 is the top of the stack, so the first layer added covers the others.
  mgr.AddImage(list, Layer(SolidBitmap(100, 50, RGBColor(255, 0, 0)), 0, 0));    // top
  mgr.AddImage(list, Layer(SolidBitmap(80, 120, RGBColor(0, 0, 255)), 0, 0));    // below
  // Placed at x -20, the 30 x 30 layer reaches only canvas columns 0 to 9, rows 10 to 39.
  mgr.AddImage(list, Layer(SolidBitmap(30, 30, RGBColor(0, 255, 0)), -20, 10));  // bottom, cut
  Bitmap out;
  ASSERT_TRUE(FlattenLayers(&out, &list, 100, 120, RGBColor(9, 9, 9), false));
  EXPECT_EQ(out.Width(), 100);
  EXPECT_EQ(out.Height(), 120);
  EXPECT_EQ(PixelAt(out, 5, 5), ColorToPixel(RGBColor(255, 0, 0)));     // layer 0 covers layer 1
  EXPECT_EQ(PixelAt(out, 79, 119), ColorToPixel(RGBColor(0, 0, 255)));  // layer 1 below it
  // x 80 lies past the 80-wide blue layer and y 60 lies below the 50-tall red one, so only the
  // fill colour shows.
  EXPECT_EQ(PixelAt(out, 80, 60), ColorToPixel(RGBColor(9, 9, 9)));     // right of 1, below 0
  EXPECT_EQ(PixelAt(out, 99, 119), ColorToPixel(RGBColor(9, 9, 9)));

  // Layer 2 shows only behind nothing: make the top ones hidden.
  list[0]->Visible = false;
  list[1]->Visible = false;
  ASSERT_TRUE(FlattenLayers(&out, &list, 100, 120, RGBColor(9, 9, 9), false));
  // (0,10) and (9,39) are the corners of the part of layer 2 left on the canvas; (10,10) and
  // (0,40) lie just outside it.
  EXPECT_EQ(PixelAt(out, 0, 10), ColorToPixel(RGBColor(0, 255, 0)));
  EXPECT_EQ(PixelAt(out, 9, 39), ColorToPixel(RGBColor(0, 255, 0)));
  EXPECT_EQ(PixelAt(out, 10, 10), ColorToPixel(RGBColor(9, 9, 9)));
  EXPECT_EQ(PixelAt(out, 0, 40), ColorToPixel(RGBColor(9, 9, 9)));
  // Hidden layers are painted when every layer is asked for.
  ASSERT_TRUE(FlattenLayers(&out, &list, 100, 120, RGBColor(9, 9, 9), true));
  // With true, the hidden red top layer is painted again over everything.
  EXPECT_EQ(PixelAt(out, 5, 5), ColorToPixel(RGBColor(255, 0, 0)));
}

TEST(Flatten, OpacityMaskAndTransparentColourApply) {
  TRasImageList list;
  Bitmap top = SolidBitmap(4, 1, RGBColor(200, 200, 200));
  // The first byte of pixel 0 is its blue, so that pixel becomes RGB(200, 200, 1), equal to the
  // layer's transparent colour.
  top.ScanLine(0)[0] = 1;  // pixel 0 becomes the transparent colour
  auto layer = Layer(top, 0, 0);
  // Alpha 100 of 255 gives the opacity a = 100 / 255, about 0.39, used below.
  layer->Alpha = 100;
  layer->TransparentColor = RGBColor(200, 200, 1);
  *layer->Mask = SolidBitmap(4, 1, RGBColor(255, 128, 0));
  mgr.AddImage(list, std::move(layer));
  mgr.AddImage(list, Layer(SolidBitmap(4, 1, RGBColor(10, 20, 30)), 0, 0));
  Bitmap out;
  ASSERT_TRUE(FlattenLayers(&out, &list, 4, 1, clWhite, false));
  // The transparent pixel lets the lower layer show through unchanged.
  EXPECT_EQ(PixelAt(out, 0, 0), ColorToPixel(RGBColor(10, 20, 30)));
  const double a = 100 / 255.0;
  EXPECT_EQ(PixelAt(out, 1, 0).R, BlendMaskReference(200, 10, 255, a));
  EXPECT_EQ(PixelAt(out, 1, 0).G, BlendMaskReference(200, 20, 128, a));
  // A blue mask of 0 keeps the lower layer's blue of 30 whatever the opacity.
  EXPECT_EQ(PixelAt(out, 1, 0).B, 30);
}

TEST(Flatten, RefusesWithoutBitmapOrLayers) {
  TRasImageList list;
  Bitmap out = SolidBitmap(3, 3, clBlack);
  // An empty list is refused and leaves the output bitmap as it was, still 3 wide.
  EXPECT_FALSE(FlattenLayers(&out, &list, 10, 10, clWhite, false));
  EXPECT_EQ(out.Width(), 3);
  mgr.AddImage(list, Layer(SolidBitmap(2, 2, clBlack), 0, 0));
  EXPECT_FALSE(FlattenLayers(nullptr, &list, 10, 10, clWhite, false));
  EXPECT_FALSE(FlattenLayers(&out, nullptr, 10, 10, clWhite, false));
  EXPECT_FALSE(FlattenLayers(&out, &list, 0, 10, clWhite, false));
  // After a null output, a null list and a zero width are each refused, the output is still
  // untouched.
  EXPECT_EQ(out.Width(), 3);
}

}  // namespace
