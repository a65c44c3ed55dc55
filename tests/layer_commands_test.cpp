// The layer and mask commands: where layers go, which one is active after,
// what the merged and duplicated layers are called.
#include "model/document/layer_commands.h"

#include <gtest/gtest.h>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

TRasImageManager mgr;

// Layers named A, B, C, ... of w x h in distinct colours at (0, 0).
TRasImageList Stack(int n, int32_t w = 20, int32_t h = 10) {
  TRasImageList list;
  for (int i = 0; i < n; ++i) {
    Bitmap b = SolidBitmap(w, h, RGBColor(static_cast<uint8_t>(40 * i), 10, 200));
    auto layer = mgr.CreateImageFromBitmap(std::string(1, static_cast<char>('A' + i)), &b);
    list.push_back(std::move(layer));
  }
  return list;
}

std::string Names(const TRasImageList& list) {
  std::string s;
  for (const auto& l : list) s += (s.empty() ? "" : ",") + l->Name;
  return s;
}

void Check(TRasImageList& list, const std::string& visibleMask) {
  for (size_t i = 0; i < list.size(); ++i) list[i]->Visible = visibleMask[i] == '1';
}

TEST(NewImage, EmptyProjectProposes800x600AndTheCanvasTakesTheChosenSize) {
  TRasImageList list;
  CanvasSize canvas{300, 200};
  const CanvasSize proposed = DefaultNewImageSize(list, canvas);
  EXPECT_EQ(proposed.Width, 800);
  EXPECT_EQ(proposed.Height, 600);
  const auto r = NewImage(mgr, list, -1, 640, 480, RGBColor(1, 2, 3), canvas);
  ASSERT_TRUE(r.Changed);
  EXPECT_EQ(r.ActiveIndex, 0);
  EXPECT_EQ(canvas.Width, 640);
  EXPECT_EQ(canvas.Height, 480);
  EXPECT_EQ(list[0]->Name, "new_0");
  // Filled with the canvas colour, which is also its transparent colour.
  EXPECT_EQ(PixelAt(*list[0]->Image, 639, 479), ColorToPixel(RGBColor(1, 2, 3)));
  EXPECT_EQ(list[0]->TransparentColor, RGBColor(1, 2, 3));
  // With layers, the proposal is the work canvas.
  EXPECT_EQ(DefaultNewImageSize(list, canvas).Width, 640);
}

TEST(NewImage, GoesAboveTheActiveLayerAndBecomesActive) {
  TRasImageList list = Stack(2);  // A active at 0, B
  CanvasSize canvas{50, 50};
  auto r = NewImage(mgr, list, 0, 30, 40, clWhite, canvas);
  EXPECT_EQ(Names(list), "new_2,A,B");
  EXPECT_EQ(r.ActiveIndex, 0);
  EXPECT_EQ(canvas.Width, 50);  // unchanged with layers present
  r = NewImage(mgr, list, 2, 30, 40, clWhite, canvas);
  EXPECT_EQ(Names(list), "new_2,A,new_3,B");
  EXPECT_EQ(r.ActiveIndex, 2);
  // The drop variant copies the active layer's size.
  r = NewImageLikeActive(mgr, list, 3, clWhite, canvas);
  EXPECT_EQ(list[3]->Image->Width(), 20);
  EXPECT_EQ(list[3]->Image->Height(), 10);
  EXPECT_EQ(r.ActiveIndex, 3);
  EXPECT_EQ(Names(list), "new_2,A,new_3,new_4,B");
  // A size of nothing is refused with a message.
  r = NewImage(mgr, list, 0, 0, 10, clWhite, canvas);
  EXPECT_FALSE(r.Changed);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_EQ(list.size(), 5u);
}

TEST(NewMask, ActiveChoiceReplacesAnyMaskCheckedChoiceFillsOnlyMissingOnes) {
  TRasImageList list = Stack(3);
  *list[0]->Mask = SolidBitmap(5, 5, clWhite);
  auto r = NewMask(list, 0, LayerScope::Active);
  ASSERT_TRUE(r.Changed);
  EXPECT_EQ(list[0]->Mask->Width(), 20);
  EXPECT_EQ(list[0]->Mask->Height(), 10);
  // Fully opaque: a new mask leaves the layer as it showed.
  EXPECT_TRUE(SamePixels(*list[0]->Mask, SolidBitmap(20, 10, clWhite)));
  EXPECT_FALSE(LayerHasMask(*list[1]));

  *list[0]->Mask = SolidBitmap(20, 10, RGBColor(7, 7, 7));
  Check(list, "101");
  EXPECT_EQ(CheckedLayersWithoutMask(list), 1);
  NewMask(list, 1, LayerScope::Checked);
  EXPECT_TRUE(SamePixels(*list[0]->Mask, SolidBitmap(20, 10, RGBColor(7, 7, 7)), "kept mask"));
  EXPECT_FALSE(LayerHasMask(*list[1]));  // unchecked
  EXPECT_TRUE(SamePixels(*list[2]->Mask, SolidBitmap(20, 10, clWhite), "new mask"));
}

// A copy lands just above its original and the active layer's copy is the
// one worked on next; names take the count before each copy.
TEST(Duplicate, CopiesGoJustAboveTheirOriginalsAndTheActiveCopyBecomesActive) {
  TRasImageList list = Stack(4);
  list[1]->Name = "Sky";
  auto r = DuplicateLayers(mgr, list, 1, LayerScope::Active);
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(r.ActiveIndex, 1);
  EXPECT_EQ(Names(list), "A,Sky_4,Sky,C,D");
  EXPECT_TRUE(SamePixels(*list[1]->Image, *list[2]->Image));

  struct Case {
    std::string checked;
    int active;
    std::string names;
    int activeAfter;
  };
  for (const Case& c : {Case{"101", 0, "A_3,A,B,C_4,C", 0},  // the active layer copied
                        Case{"101", 1, "A_3,A,B,C_4,C", 2},  // not copied: it stays active
                        Case{"011", 2, "A,B_3,B,C_4,C", 3}, Case{"000", 1, "A,B,C", 1}}) {
    list = Stack(3);
    Check(list, c.checked);
    r = DuplicateLayers(mgr, list, c.active, LayerScope::Checked);
    EXPECT_EQ(Names(list), c.names) << c.checked << " active " << c.active;
    EXPECT_EQ(r.ActiveIndex, c.activeAfter) << c.checked << " active " << c.active;
    EXPECT_EQ(r.Changed, c.checked != "000");
  }

  // The drop variant does the same for the active layer.
  list = Stack(3);
  r = DuplicateActiveInPlace(mgr, list, 2);
  EXPECT_EQ(Names(list), "A,B,C_3,C");
  EXPECT_EQ(r.ActiveIndex, 2);
}

TEST(TrashImage, ActiveRulesAfterDeleting) {
  struct Case {
    int layers;
    std::string checked;
    int active;
    LayerScope scope;
    std::string names;
    int activeAfter;
  } cases[] = {
      {3, "111", 1, LayerScope::Active, "A,C", 1},       // the next layer moves up into place
      {3, "111", 2, LayerScope::Active, "A,B", 1},       // the last: the new last is active
      {1, "1", 0, LayerScope::Active, "", -1},           // nothing left
      {3, "000", 0, LayerScope::Checked, "A,B,C", 0},    // nothing checked: nothing removed
      {5, "01010", 4, LayerScope::Checked, "A,C,E", 2},  // past the end: the last
      {5, "11000", 1, LayerScope::Checked, "C,D,E", 1},  // the index stays
  };
  for (const Case& c : cases) {
    TRasImageList list = Stack(c.layers);
    Check(list, c.checked);
    const auto r = TrashImages(mgr, list, c.active, c.scope);
    EXPECT_EQ(Names(list), c.names) << c.checked << " active " << c.active;
    EXPECT_EQ(r.ActiveIndex, c.activeAfter) << c.checked << " active " << c.active;
  }
  // Dropped on the bin: the dragged layer goes, min(count - 1, index) is active.
  TRasImageList list = Stack(3);
  auto r = TrashImageAt(mgr, list, 2);
  EXPECT_EQ(Names(list), "A,B");
  EXPECT_EQ(r.ActiveIndex, 1);
  r = TrashImageAt(mgr, list, 0);
  EXPECT_EQ(Names(list), "B");
  EXPECT_EQ(r.ActiveIndex, 0);
  r = TrashImageAt(mgr, list, 5);
  EXPECT_FALSE(r.Changed);
}

TEST(TrashMask, ActiveOrCheckedMasksAreDiscarded) {
  TRasImageList list = Stack(3);
  for (auto& l : list) *l->Mask = SolidBitmap(20, 10, clWhite);
  TrashMasks(list, 1, LayerScope::Active);
  EXPECT_TRUE(LayerHasMask(*list[0]));
  EXPECT_FALSE(LayerHasMask(*list[1]));
  Check(list, "110");
  EXPECT_EQ(CheckedLayersWithMask(list), 1);
  TrashMasks(list, 2, LayerScope::Checked);
  EXPECT_FALSE(LayerHasMask(*list[0]));
  EXPECT_TRUE(LayerHasMask(*list[2]));
}

TEST(Collapse, NamesSizesAndPlaces) {
  // 2 of 5 checked: 4 layers left, the merged one on top.
  TRasImageList list = Stack(5);
  list[1]->Left = 30;
  Check(list, "01010");
  auto r = CollapseLayers(mgr, list, true, {60, 10}, RGBColor(7, 7, 7));
  ASSERT_TRUE(r.Changed);
  EXPECT_EQ(Names(list), "Collapsed2-1,A,C,E");
  EXPECT_EQ(r.ActiveIndex, 0);
  EXPECT_EQ(list[0]->Image->Width(), 60);
  EXPECT_EQ(list[0]->Left, 0);
  // B (index 1) covers 30..49 above D (index 3) at 0..19; the rest is fill.
  EXPECT_EQ(PixelAt(*list[0]->Image, 35, 5), ColorToPixel(RGBColor(40, 10, 200)));
  EXPECT_EQ(PixelAt(*list[0]->Image, 5, 5), ColorToPixel(RGBColor(120, 10, 200)));
  EXPECT_EQ(PixelAt(*list[0]->Image, 55, 5), ColorToPixel(RGBColor(7, 7, 7)));

  // All, hidden layers included.
  list = Stack(5);
  Check(list, "00000");
  r = CollapseLayers(mgr, list, false, {20, 10}, clWhite);
  EXPECT_EQ(Names(list), "Collapsed5--5");
  EXPECT_EQ(PixelAt(*list[0]->Image, 0, 0), ColorToPixel(RGBColor(0, 10, 200)));

  // One layer taking part: nothing.
  list = Stack(3);
  Check(list, "010");
  EXPECT_FALSE(CollapseLayers(mgr, list, true, {20, 10}, clWhite).Changed);
  EXPECT_EQ(list.size(), 3u);
  // A canvas of no size keeps every layer.
  r = CollapseLayers(mgr, list, false, {0, 0}, clWhite);
  EXPECT_FALSE(r.Changed);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_EQ(Names(list), "A,B,C");
}

TEST(Reorder, MovesKeepTheLayerActiveAndStopAtTheEnds) {
  struct Case {
    int active;
    LayerMove move;
    std::string names;
    int activeAfter;
    bool changed;
  } cases[] = {
      {2, LayerMove::ToFirst, "C,A,B,D", 0, true}, {0, LayerMove::ToFirst, "A,B,C,D", 0, false},
      {1, LayerMove::ToLast, "A,C,D,B", 3, true},  {3, LayerMove::ToLast, "A,B,C,D", 3, false},
      {2, LayerMove::Up, "A,C,B,D", 1, true},      {0, LayerMove::Up, "A,B,C,D", 0, false},
      {1, LayerMove::Down, "A,C,B,D", 2, true},    {3, LayerMove::Down, "A,B,C,D", 3, false},
      {-1, LayerMove::Down, "A,B,C,D", -1, false},
  };
  for (const Case& c : cases) {
    TRasImageList list = Stack(4);
    const auto r = MoveActiveLayer(list, c.active, c.move);
    EXPECT_EQ(Names(list), c.names) << c.active << " " << static_cast<int>(c.move);
    EXPECT_EQ(r.ActiveIndex, c.activeAfter);
    EXPECT_EQ(r.Changed, c.changed);
  }
  TRasImageList one = Stack(1);
  EXPECT_FALSE(MoveActiveLayer(one, 0, LayerMove::Down).Changed);
}

TEST(Visibility, ShowThisOnlyShowAllHideAll) {
  TRasImageList list = Stack(3);
  ShowThisOnly(list, 1);
  EXPECT_EQ(CheckedLayerCount(list), 1);
  EXPECT_TRUE(list[1]->Visible);
  SetAllVisible(list, true, 1);
  EXPECT_EQ(CheckedLayerCount(list), 3);
  SetAllVisible(list, false, 1);
  EXPECT_EQ(CheckedLayerCount(list), 0);
}

TEST(WorkCanvas, FromTheActiveLayerOrTheBoundsOfAll) {
  TRasImageList list = Stack(2);
  list[1]->Left = -5;
  list[1]->Top = 30;
  CanvasSize c{};
  ASSERT_TRUE(CanvasFromLayer(list, 1, c));
  EXPECT_EQ(c.Width, 20);
  EXPECT_EQ(c.Height, 10);
  c = CanvasFromAllLayers(mgr, list);
  EXPECT_EQ(c.Width, 25);
  EXPECT_EQ(c.Height, 40);
  TRasImageList none;
  EXPECT_EQ(CanvasFromAllLayers(mgr, none).Width, 0);
}

TEST(LayerFiles, LoadImageStretchesIntoThePresentSizeAndKeepsTheLayerOnFailure) {
  const std::string dir = tvtest::TempDir("layer_files");
  TRasImageList list = Stack(1, 8, 4);
  const Bitmap picture = RandomBitmap(4, 2, 7);
  ASSERT_TRUE(SaveRaster(dir + "/p.bmp", picture));
  const Bitmap before = *list[0]->Image;
  auto r = LoadLayerImage(list, 0, dir + "/missing.bmp");
  EXPECT_FALSE(r.Changed);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_TRUE(SamePixels(*list[0]->Image, before, "unchanged"));

  r = LoadLayerImage(list, 0, dir + "/p.bmp");
  ASSERT_TRUE(r.Changed) << r.Error;
  ASSERT_EQ(list[0]->Image->Width(), 8);
  // Doubled: pixel x shows picture pixel Round(x / 2) (halves to even), clamped.
  const int sx[8] = {0, 0, 1, 2, 2, 2, 3, 3};
  const int sy[4] = {0, 0, 1, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(PixelAt(*list[0]->Image, x, y), PixelAt(picture, sx[x], sy[y])) << x << "," << y;

  // Save Image writes the layer's own pixels, whatever its opacity or mask.
  list[0]->Alpha = 10;
  *list[0]->Mask = SolidBitmap(8, 4, clBlack);
  ASSERT_TRUE(SaveLayerImage(list, 0, dir + "/out.bmp").Error.empty());
  Bitmap back;
  ASSERT_TRUE(LoadRaster(dir + "/out.bmp", back));
  EXPECT_TRUE(SamePixels(back, *list[0]->Image));
  ASSERT_TRUE(SaveLayerMask(list, 0, dir + "/mask.bmp").Error.empty());
  ASSERT_TRUE(LoadRaster(dir + "/mask.bmp", back));
  EXPECT_TRUE(SamePixels(back, SolidBitmap(8, 4, clBlack)));
  // Load Mask reads onto the active layer.
  ASSERT_TRUE(LoadLayerMask(mgr, list, 0, dir + "/out.bmp").Changed);
  EXPECT_TRUE(SamePixels(*list[0]->Mask, *list[0]->Image));
}

TEST(ClearImage, FillsTheActiveLayerWithTheCanvasColour) {
  TRasImageList list = Stack(2);
  ASSERT_TRUE(ClearLayerImage(list, 1, RGBColor(9, 8, 7)).Changed);
  EXPECT_TRUE(SamePixels(*list[1]->Image, SolidBitmap(20, 10, RGBColor(9, 8, 7))));
  EXPECT_FALSE(ClearLayerImage(list, 2, clWhite).Changed);
}

}  // namespace
