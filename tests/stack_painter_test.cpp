// The one stack painter: a part of the view painted on its own equals the
// same part of the whole view, its options pick the layers and the rules,
// and it only reads its layers (several threads paint bands of one layer).
#include "engine/stack_painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/painter.h"
#include "engine/parallel.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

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

// Four layers that use every rule: a mask, opacity, a transparent colour, a
// place partly off the canvas and one hidden layer.
TRasImageList Stack() {
  TRasImageList list;
  list.push_back(Layer(RandomBitmap(90, 70, 1), 40, 30, 255));
  *list.back()->Mask = RandomBitmap(90, 70, 2);
  list.push_back(Layer(RandomBitmap(120, 40, 3), -25, 60, 140));
  list.back()->TransparentColor = RGBColor(0, 0, 0);
  for (int32_t y = 0; y < 40; y += 3)  // some pixels of exactly that colour
    std::memset(list.back()->Image->ScanLine(y), 0, 3 * 50);
  list.push_back(Layer(SolidBitmap(60, 60, RGBColor(200, 10, 90)), 10, 10, 255));
  list.back()->Visible = false;
  list.push_back(Layer(RandomBitmap(180, 150, 4), 0, 0, 255));
  return list;
}

TViewRec View(double scale, int32_t cx, int32_t cy) {
  TViewRec v;
  ViewController().SetViewWindow(v, 0, 0, 179, 149, 211, 163);
  ViewController().SetScale(v, scale);
  ViewController().SetCenter(v, cx, cy);
  return v;
}

Bitmap Blank(int32_t w, int32_t h) { return SolidBitmap(w, h, RGBColor(7, 7, 7)); }

// The view moved so that viewport pixel (r.Left, r.Top) becomes (0, 0) of a
// bitmap of r's size: the re-render of a part of the canvas.
TViewRec PartOf(TViewRec v, const TRect& r) {
  v.ViewCenterX -= r.Left;
  v.ViewCenterY -= r.Top;
  v.ViewWidth = r.Right - r.Left;
  v.ViewHeight = r.Bottom - r.Top;
  return v;
}

Bitmap Cut(const Bitmap& b, const TRect& r) {
  Bitmap out(r.Right - r.Left, r.Bottom - r.Top);
  for (int32_t y = 0; y < out.Height(); ++y)
    std::memcpy(out.ScanLine(y), b.ScanLine(r.Top + y) + 3 * static_cast<size_t>(r.Left),
                3 * static_cast<size_t>(out.Width()));
  return out;
}

TEST(StackPainter, APartEqualsTheSameRectangleOfTheWholeView) {
  const TRasImageList stack = Stack();
  struct Case {
    double scale;
    int32_t cx, cy;
    bool alpha, clip;
  } cases[] = {{1.0, 90, 75, true, false},   {0.37, 60, 50, true, true},
               {2.6, 100, 80, false, false}, {1.0, 33, 121, false, true},
               {0.9, 120, 40, true, true},   {5.0, 10, 10, true, false}};
  const TRect parts[] = {{0, 0, 211, 163}, {1, 1, 2, 2},       {17, 23, 96, 71},
                         {150, 3, 211, 9}, {0, 120, 211, 163}, {93, 0, 94, 163}};
  for (const Case& c : cases) {
    StackPaintOptions options;
    options.useAlpha = c.alpha;
    if (c.clip) options.clip = TRect{5, 12, 150, 131};
    const TViewRec v = View(c.scale, c.cx, c.cy);
    Bitmap whole = Blank(211, 163);
    ASSERT_TRUE(PaintLayerStack(v, stack, options, whole));
    for (const TRect& r : parts) {
      Bitmap part = Blank(r.Right - r.Left, r.Bottom - r.Top);
      ASSERT_TRUE(PaintLayerStack(PartOf(v, r), stack, options, part));
      EXPECT_TRUE(SamePixels(part, Cut(whole, r),
                             "scale " + std::to_string(c.scale) + " part at " +
                                 std::to_string(r.Left) + "," + std::to_string(r.Top)));
    }
  }
}

// The stack equals its layers painted one by one, bottom first, by the
// layer painter with the options' rules.
TEST(StackPainter, OptionsChooseLayersAndRules) {
  const TRasImageList stack = Stack();
  const TViewRec v = View(0.8, 80, 70);
  const TRasPainter painter;
  struct Case {
    const char* name;
    bool alpha, visibleOnly;
  } cases[] = {
      {"alpha, visible only", true, true}, {"no alpha", false, true}, {"every layer", true, false}};
  for (const Case& c : cases) {
    Bitmap expected = Blank(211, 163);
    for (size_t i = stack.size(); i-- > 0;)
      if (stack[i]->Visible || !c.visibleOnly)
        painter.PaintRasImage(v, *stack[i], true, c.alpha, nullptr, expected);
    StackPaintOptions options;
    options.useAlpha = c.alpha;
    options.visibleOnly = c.visibleOnly;
    Bitmap got = Blank(211, 163);
    ASSERT_TRUE(PaintLayerStack(v, stack, options, got));
    EXPECT_TRUE(SamePixels(got, expected, c.name));
  }
  // The hidden layer shows where nothing covers it only with every layer.
  Bitmap all = Blank(211, 163), visible = Blank(211, 163);
  StackPaintOptions every;
  every.visibleOnly = false;
  PaintLayerStack(v, stack, every, all);
  PaintLayerStack(v, stack, {}, visible);
  bool differ = false;
  for (int32_t y = 0; y < all.Height() && !differ; ++y)
    differ = std::memcmp(all.ScanLine(y), visible.ScanLine(y), 3 * 211) != 0;
  EXPECT_TRUE(differ);
}

// The poll runs before each painted layer (not before hidden ones); a stop
// keeps the layers painted so far.
TEST(StackPainter, CancelStopsBetweenLayers) {
  const TRasImageList stack = Stack();
  const TViewRec v = View(1.0, 90, 75);
  for (int stopAt = 0; stopAt <= 3; ++stopAt) {
    int polls = 0;
    StackPaintOptions options;
    options.cancel = [&] { return polls++ == stopAt; };
    Bitmap got = Blank(211, 163);
    const bool finished = PaintLayerStack(v, stack, options, got);
    EXPECT_EQ(finished, stopAt == 3) << stopAt;
    EXPECT_EQ(polls, std::min(stopAt + 1, 3)) << stopAt;
    // The layers below the stop, bottom first (index 3, then 1, then 0).
    Bitmap expected = Blank(211, 163);
    const size_t painted[] = {3, 1, 0};
    for (int i = 0; i < std::min(stopAt, 3); ++i)
      PaintStackLayer(v, *stack[painted[i]], {}, expected);
    EXPECT_TRUE(SamePixels(got, expected, "stopped at poll " + std::to_string(stopAt)));
  }
}

// Sources in another format are read through a copy, never converted in
// place; so bands of one layer may be painted on several threads at once
// (the streamed flatten does), each seeing the same bytes.
TEST(StackPainter, PaintingLeavesItsSourcesAsTheyAre) {
  TRasImageList stack;
  stack.push_back(Layer(RandomBitmap(300, 257, 5), 3, -4, 200));
  *stack[0]->Mask = RandomBitmap(300, 257, 6);
  stack[0]->Mask->SetPixelFormat(PixelFormat::Bit32);
  stack[0]->Image->SetPixelFormat(PixelFormat::Bit32);
  const Bitmap image = *stack[0]->Image, mask = *stack[0]->Mask;

  TRasImageList as24;
  as24.push_back(Layer(image, 3, -4, 200));
  *as24[0]->Mask = mask;
  as24[0]->Image->SetPixelFormat(PixelFormat::Bit24);
  as24[0]->Mask->SetPixelFormat(PixelFormat::Bit24);
  TViewRec v;
  MakeIdentityView(v, 300, 250);
  Bitmap expected = Blank(300, 250);
  PaintLayerStack(v, as24, {}, expected);

  Bitmap banded = Blank(300, 250);
  constexpr int32_t kBands = 10;
  ParallelTasks(kBands, [&](int b) {
    StackPaintOptions options;
    options.clip = TRect{0, 25 * b, 300, 25 * (b + 1)};
    PaintStackLayer(v, *stack[0], options, banded);
  });
  EXPECT_TRUE(SamePixels(banded, expected, "bands"));
  EXPECT_EQ(stack[0]->Image->GetPixelFormat(), PixelFormat::Bit32);
  EXPECT_EQ(stack[0]->Mask->GetPixelFormat(), PixelFormat::Bit32);
  EXPECT_EQ(std::memcmp(stack[0]->Image->Data(), image.Data(), image.ByteSize()), 0);
  EXPECT_EQ(std::memcmp(stack[0]->Mask->Data(), mask.Data(), mask.ByteSize()), 0);
}

}  // namespace
