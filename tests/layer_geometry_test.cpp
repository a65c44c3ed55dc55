// The geometric layer operations without a window: result sizes and places,
// the trim after a turn, the mask kept in step with the image, and sizes the
// picture limits refuse leaving the layer as it was.
#include "model/document/layer_geometry.h"

#include <gtest/gtest.h>

#include "engine/painter.h"
#include "model/io/image_limits.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

// A w x h layer of random pixels at (left, top) whose mask is a copy of its
// image: an operation that treats both alike leaves them equal.
std::unique_ptr<TRasImage> Layer(int32_t w, int32_t h, int32_t left = 0, int32_t top = 0,
                                 uint32_t seed = 7) {
  auto l = std::make_unique<TRasImage>();
  l->Name = "sun";
  *l->Image = RandomBitmap(w, h, seed);
  *l->Mask = *l->Image;
  l->Left = left;
  l->Top = top;
  l->Width = w;
  l->Height = h;
  return l;
}

// Everything a refused operation must leave as it was.
struct Snapshot {
  explicit Snapshot(const TRasImage& l)
      : Image(*l.Image),
        Mask(*l.Mask),
        Left(l.Left),
        Top(l.Top),
        Width(l.Width),
        Height(l.Height),
        Angle(l.Angle),
        Transparent(l.TransparentColor) {}
  void ExpectSame(const TRasImage& l) const {
    EXPECT_TRUE(SamePixels(*l.Image, Image, "image"));
    EXPECT_TRUE(SamePixels(*l.Mask, Mask, "mask"));
    EXPECT_EQ(l.Left, Left);
    EXPECT_EQ(l.Top, Top);
    EXPECT_EQ(l.Width, Width);
    EXPECT_EQ(l.Height, Height);
    EXPECT_EQ(l.Angle, Angle);
    EXPECT_EQ(l.TransparentColor, Transparent);
  }
  Bitmap Image, Mask;
  int32_t Left, Top, Width, Height;
  int16_t Angle;
  TColor Transparent;
};

// A pixel budget for one test.
class PixelBudget {
 public:
  explicit PixelBudget(uint64_t pixels) : saved_(MaxImagePixels()) { SetMaxImagePixels(pixels); }
  ~PixelBudget() { SetMaxImagePixels(saved_); }
  PixelBudget(const PixelBudget&) = delete;
  PixelBudget& operator=(const PixelBudget&) = delete;

 private:
  uint64_t saved_;
};

constexpr PixelBGR kMagentaPixel{0xFF, 0x00, 0xFF};

}  // namespace

// ---- turning

TEST(RotateLayer, TrimsToTheStoredRectangleTurnedByTheAccumulatedAngle) {
  struct Case {
    int32_t w, h;
    std::vector<int32_t> turns;
    int16_t angle;
    int32_t imageW, imageH;
  };
  const Case cases[] = {
      {200, 100, {90}, 90, 100, 200},
      {100, 60, {45, 45}, 90, 60, 100},  // the trim follows Angle, not the last turn
      {100, 60, {180}, 180, 100, 60},
      {100, 60, {-90}, -90, 60, 100},
      {100, 60, {300, 100}, 40, 115, 109},  // the sum is taken mod 360
      {100, 60, {0}, 0, 100, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.turns.size() << " turns");
    auto l = Layer(c.w, c.h, 30, 40);
    for (int32_t a : c.turns) ASSERT_TRUE(RotateLayer(*l, a).Changed);
    EXPECT_EQ(l->Angle, c.angle);
    EXPECT_EQ(l->Image->Width(), c.imageW);
    EXPECT_EQ(l->Image->Height(), c.imageH);
    // Place and stored size stay: turning back finds the stored size again.
    EXPECT_EQ(l->Left, 30);
    EXPECT_EQ(l->Top, 40);
    EXPECT_EQ(l->Width, c.w);
    EXPECT_EQ(l->Height, c.h);
    // The mask went through the same turn and trim; the uncovered corners
    // (magenta in the picture) are black in it.
    ASSERT_EQ(l->Mask->Width(), l->Image->Width());
    ASSERT_EQ(l->Mask->Height(), l->Image->Height());
    long differing = 0;
    for (int y = 0; y < l->Image->Height(); ++y)
      for (int x = 0; x < l->Image->Width(); ++x) {
        const PixelBGR p = PixelAt(*l->Image, x, y);
        const PixelBGR expected = p == kMagentaPixel ? PixelBGR{0, 0, 0} : p;
        differing += PixelAt(*l->Mask, x, y) != expected;
      }
    EXPECT_EQ(differing, 0);
  }
}

// The uncovered corners take the transparent colour in the picture (magenta
// when there is none) and black in the mask, so they stay hidden whatever
// the transparent colour becomes or is painted over them. A layer without a
// mask gets a white one; a turn by a right angle uncovers nothing.
TEST(RotateLayer, CornersAreBlackInTheMaskAndTakeTheTransparentColour) {
  auto l = Layer(80, 80);
  l->Mask->Release();
  ASSERT_TRUE(RotateLayer(*l, 45).Changed);
  EXPECT_EQ(l->TransparentColor, TColor(0xFF00FF));
  EXPECT_EQ(PixelAt(*l->Image, 0, 0), kMagentaPixel);
  ASSERT_FALSE(IsEmptyBitmap(l->Mask.get()));
  ASSERT_EQ(l->Mask->Width(), l->Image->Width());
  ASSERT_EQ(l->Mask->Height(), l->Image->Height());
  for (int y = 0; y < l->Image->Height(); ++y)
    for (int x = 0; x < l->Image->Width(); ++x) {
      const PixelBGR expected =
          PixelAt(*l->Image, x, y) == kMagentaPixel ? PixelBGR{0, 0, 0} : PixelBGR{255, 255, 255};
      ASSERT_EQ(PixelAt(*l->Mask, x, y), expected) << x << ", " << y;
    }

  // A mask of its own: its corners turn black, not the transparent colour.
  auto keyed = Layer(80, 80);
  *keyed->Mask = SolidBitmap(80, 80, RGBColor(90, 90, 90));
  keyed->TransparentColor = RGBColor(1, 2, 3);
  ASSERT_TRUE(RotateLayer(*keyed, 45).Changed);
  EXPECT_EQ(keyed->TransparentColor, RGBColor(1, 2, 3));
  EXPECT_EQ(PixelAt(*keyed->Image, 0, 0), ColorToPixel(RGBColor(1, 2, 3)));
  EXPECT_EQ(PixelAt(*keyed->Mask, 0, 0), (PixelBGR{0, 0, 0}));
  EXPECT_EQ(PixelAt(*keyed->Mask, 57, 57), (PixelBGR{90, 90, 90}));

  auto square = Layer(80, 60);
  square->Mask->Release();
  ASSERT_TRUE(RotateLayer(*square, 90).Changed);
  EXPECT_TRUE(IsEmptyBitmap(square->Mask.get()));
}

TEST(RotateLayer, RefusesATurnedPictureOverTheLimitsAndChangesNothing) {
  // 40 x 20 = 800 pixels; turned by 45 its box is about 43 x 43.
  const PixelBudget budget(1000);
  auto l = Layer(40, 20);
  const Snapshot before(*l);
  const LayerGeometryResult r = RotateLayer(*l, 45);
  EXPECT_FALSE(r.Changed);
  EXPECT_NE(r.Error.find("limit"), std::string::npos) << r.Error;
  before.ExpectSame(*l);
  // Within the budget it turns.
  EXPECT_TRUE(RotateLayer(*l, 90).Changed);
}

TEST(RotateLayer, ALayerWithoutPictureIsLeftAlone) {
  TRasImage empty;
  const LayerGeometryResult r = RotateLayer(empty, 30);
  EXPECT_FALSE(r.Changed);
  EXPECT_TRUE(r.Error.empty());
  EXPECT_EQ(empty.Angle, 0);
  EXPECT_EQ(empty.TransparentColor, clNone);
}

// ---- cropping

TEST(CropLayer, KeepsThePixelsUnderTheRectangleWhereTheyAre) {
  struct Case {
    const char* name;
    TRect rect;  // canvas; the layer is 100 x 80 at (50, 20)
    bool changed;
    TRect kept;  // canvas
  };
  const Case cases[] = {
      {"inside", {70, 30, 110, 90}, true, {70, 30, 110, 90}},
      {"from above left", {0, 0, 90, 60}, true, {50, 20, 90, 60}},
      {"beyond right and bottom", {120, 70, 400, 300}, true, {120, 70, 150, 100}},
      {"the whole layer and more", {-10, -10, 500, 500}, true, {50, 20, 150, 100}},
      {"beside the layer", {0, 0, 50, 100}, false, {50, 20, 150, 100}},
      {"an empty rectangle", {80, 40, 80, 60}, false, {50, 20, 150, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = Layer(100, 80, 50, 20);
    const Bitmap before = *l->Image;
    const LayerGeometryResult r = CropLayer(*l, c.rect);
    EXPECT_EQ(r.Changed, c.changed);
    EXPECT_TRUE(r.Error.empty());
    EXPECT_EQ(l->Left, c.kept.Left);
    EXPECT_EQ(l->Top, c.kept.Top);
    EXPECT_EQ(l->Image->Width(), c.kept.Right - c.kept.Left);
    EXPECT_EQ(l->Image->Height(), c.kept.Bottom - c.kept.Top);
    EXPECT_EQ(l->Width, l->Image->Width());
    EXPECT_EQ(l->Height, l->Image->Height());
    // A canvas pixel still shows the colour it showed.
    const int32_t x = c.kept.Right - 1, y = c.kept.Bottom - 1;
    EXPECT_EQ(PixelAt(*l->Image, x - l->Left, y - l->Top), PixelAt(before, x - 50, y - 20));
    EXPECT_TRUE(SamePixels(*l->Mask, *l->Image, "mask against image"));
  }
}

TEST(CropLayer, CropAreaHandlesLayersAtTheEdgeOfTheCoordinateRange) {
  auto l = Layer(10, 10, INT32_MAX - 5, 0);
  const TRect k = CropArea(*l, {INT32_MAX - 8, 2, INT32_MAX, 4});
  EXPECT_EQ(k, (TRect{INT32_MAX - 5, 2, INT32_MAX, 4}));
}

// ---- resizing

TEST(ResizeLayer, StretchesOrFitsImageAndMaskToTheSize) {
  TRasPainter painter;
  painter.FBackgroundColor = RGBColor(9, 8, 7);
  auto l = Layer(100, 100, 5, 6);
  ASSERT_TRUE(ResizeLayer(*l, 150, 40, ResizeFit::Stretch, painter).Changed);
  EXPECT_EQ(l->Image->Width(), 150);
  EXPECT_EQ(l->Image->Height(), 40);
  EXPECT_EQ(l->Width, 150);
  EXPECT_EQ(l->Height, 40);
  EXPECT_EQ(l->Left, 5);
  EXPECT_TRUE(SamePixels(*l->Mask, *l->Image, "stretched mask"));

  // Keeping the ratio: 100 x 100 fitted into 200 x 100 leaves background bands.
  auto k = Layer(100, 100);
  ASSERT_TRUE(ResizeLayer(*k, 200, 100, ResizeFit::KeepRatio, painter).Changed);
  EXPECT_EQ(k->Image->Width(), 200);
  EXPECT_EQ(k->Width, 200);
  EXPECT_EQ(PixelAt(*k->Image, 0, 50), ColorToPixel(RGBColor(9, 8, 7)));
  EXPECT_EQ(PixelAt(*k->Image, 199, 50), ColorToPixel(RGBColor(9, 8, 7)));
  EXPECT_TRUE(SamePixels(*k->Mask, *k->Image, "fitted mask"));
}

TEST(ResizeLayer, RefusesSizesThePictureLimitsRefuseAndChangesNothing) {
  const PixelBudget budget(1'000'000);
  struct Case {
    int32_t w, h;
    const char* why;
  };
  const Case cases[] = {
      {kMaxPixelWidth + 1, 10, "wide"},
      {1001, 1000, "limit"},
      {0, 50, "no pixels"},
      {50, -3, "no pixels"},
  };
  TRasPainter painter;
  for (const ResizeFit fit : {ResizeFit::Stretch, ResizeFit::KeepRatio}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
      auto l = Layer(30, 20);
      const Snapshot before(*l);
      const LayerGeometryResult r = ResizeLayer(*l, c.w, c.h, fit, painter);
      EXPECT_FALSE(r.Changed);
      EXPECT_NE(r.Error.find(c.why), std::string::npos) << r.Error;
      before.ExpectSame(*l);
    }
  }
}

// ---- canvas area and moving

TEST(SetCanvasArea, MovesEveryLayerSoThatTheCornerBecomesTheOrigin) {
  TRasImageList list;
  list.push_back(Layer(10, 10, 200, 150));
  list.push_back(Layer(10, 10, 0, 0));
  CanvasSize canvas{640, 480};
  ASSERT_TRUE(SetCanvasArea(list, {100, 50}, 200, 200, canvas).Changed);
  EXPECT_EQ(canvas.Width, 200);
  EXPECT_EQ(canvas.Height, 200);
  EXPECT_EQ(list[0]->Left, 100);
  EXPECT_EQ(list[0]->Top, 100);
  EXPECT_EQ(list[1]->Left, -100);
  EXPECT_EQ(list[1]->Top, -50);
}

TEST(SetCanvasArea, RefusesACanvasOverTheLimitsOrLayersPushedOutOfRange) {
  const PixelBudget budget(1'000'000);
  struct Case {
    TPoint origin;
    int32_t w, h;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0}, kMaxPixelWidth + 1, 10, "wide"},
      {{0, 0}, 2000, 1000, "limit"},
      {{0, 0}, 0, 10, "no pixels"},
      {{INT32_MIN, 0}, 100, 100, "range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TRasImageList list;
    list.push_back(Layer(10, 10, 200, 150));
    list.push_back(Layer(10, 10, 1, 0));
    CanvasSize canvas{640, 480};
    const LayerGeometryResult r = SetCanvasArea(list, c.origin, c.w, c.h, canvas);
    EXPECT_FALSE(r.Changed);
    EXPECT_NE(r.Error.find(c.why), std::string::npos) << r.Error;
    EXPECT_EQ(canvas.Width, 640);
    EXPECT_EQ(canvas.Height, 480);
    EXPECT_EQ(list[0]->Left, 200);
    EXPECT_EQ(list[1]->Left, 1);
  }
}

TEST(TranslateLayer, MovesPicturesOnlyAndNeverWrapsAround) {
  auto l = Layer(10, 10, 5, 5);
  EXPECT_TRUE(TranslateLayer(*l, -20, 7).Changed);
  EXPECT_EQ(l->Left, -15);
  EXPECT_EQ(l->Top, 12);
  const LayerGeometryResult far = TranslateLayer(*l, INT32_MIN, 0);
  EXPECT_FALSE(far.Changed);
  EXPECT_FALSE(far.Error.empty());
  EXPECT_EQ(l->Left, -15);
  TRasImage empty;
  EXPECT_FALSE(TranslateLayer(empty, 3, 3).Changed);
  EXPECT_EQ(empty.Left, 0);
}
