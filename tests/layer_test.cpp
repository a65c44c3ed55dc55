// The layer record, its stored byte layout, and the layer list operations.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ras_image.h"
#include "model/document/ras_image_manager.h"
#include "model/project/ras_image_record.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::SolidBitmap;

namespace {

// Every test in this file makes its layers through this one manager, LayerAt included.
TRasImageManager mgr;

// CreateBlankImage takes the height before the width, so the w and h arguments are passed in
// swapped order. A 100 x 50 request gives a bitmap 100 wide and 50 high, as the bounds test below
// shows.
std::unique_ptr<TRasImage> LayerAt(int32_t left, int32_t top, int32_t w, int32_t h) {
  auto r = mgr.CreateBlankImage("/x/layer.bmp", false, clWhite, h, w);
  r->Left = left;
  r->Top = top;
  return r;
}

// A fresh record already holds image and mask bitmaps. Both are empty but set to 24 bits, so code
// that fills them needs no null check.
TEST(LayerRecord, NewRecordHasTheInitialValues) {
  auto r = mgr.NewRasImage();
  EXPECT_EQ(r->Alpha, 255);
  EXPECT_EQ(r->TransparentColor, -1);
  EXPECT_EQ(r->AverageColor, (PixelBGR{0, 0, 0}));
  EXPECT_TRUE(r->Visible);
  EXPECT_TRUE(r->Name.empty());
  EXPECT_TRUE(r->FileName.empty());
  ASSERT_TRUE(r->Image && r->Mask);
  EXPECT_TRUE(IsEmptyBitmap(r->Image.get()));
  EXPECT_EQ(r->Image->GetPixelFormat(), PixelFormat::Bit24);
  EXPECT_EQ(r->Mask->GetPixelFormat(), PixelFormat::Bit24);
}

// The record is little-endian at fixed offsets: name at 0 and file name at 256, each with a length
// byte first. Then Left 512, Top 516, Width 520, Height 524, 16-bit Angle 528, Alpha 530, colour
// 532, average 536, image and mask references 540 and 544, and file size 548.
TEST(LayerRecord, StoredLayoutIsByteExact) {
  TRasImage r;
  r.Name = "Sky";
  r.FileName = "/pics/Sky.jpg";
  r.Left = -2;
  r.Top = 0x01020304;
  r.Width = 640;
  r.Height = 480;
  r.Angle = -90;
  r.Alpha = 128;
  r.TransparentColor = RGBColor(1, 2, 3);
  r.AverageColor = {10, 20, 30};
  r.Visible = false;
  r.FileSize = 123456;
  uint8_t b[kRasImageRecordSize];
  // 832 and 0 are the image and mask references written at 540 and 544. DeserializeRasImage hands
  // them back in refs.
  SerializeRasImage(r, 832, 0, b);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(std::memcmp(b + 1, "Sky", 3), 0);
  EXPECT_EQ(b[256], 13);
  EXPECT_EQ(std::memcmp(b + 257, "/pics/Sky.jpg", 13), 0);
  // Left -2 is stored as two's complement, FE FF FF FF. Top 0x01020304 is stored lowest byte
  // first, 04 03 02 01.
  const uint8_t left[] = {0xFE, 0xFF, 0xFF, 0xFF}, top[] = {4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(b + 512, left, 4), 0);
  EXPECT_EQ(std::memcmp(b + 516, top, 4), 0);
  EXPECT_EQ(b[520] | b[521] << 8, 640);
  EXPECT_EQ(b[524] | b[525] << 8, 480);
  EXPECT_EQ(b[528], 0xA6);  // -90 little-endian
  EXPECT_EQ(b[529], 0xFF);
  EXPECT_EQ(b[530], 128);
  EXPECT_EQ(b[531], 0);
  EXPECT_EQ(b[532], 1);  // $00030201: red in the low byte
  EXPECT_EQ(b[533], 2);
  EXPECT_EQ(b[534], 3);
  EXPECT_EQ(b[535], 0);
  EXPECT_EQ(b[536], 10);  // blue, green, red
  EXPECT_EQ(b[538], 30);
  EXPECT_EQ(b[539], 0);
  EXPECT_EQ(b[540] | b[541] << 8, 832);
  EXPECT_EQ(b[544], 0);
  EXPECT_EQ(b[548] | b[549] << 8 | b[550] << 16, 123456);

  TRasImage back;
  const RasImageRefs refs = DeserializeRasImage(b, sizeof b, back);
  EXPECT_EQ(refs.Image, 832);
  EXPECT_EQ(refs.Mask, 0);
  // Writing the read record again and comparing the whole buffer shows every byte survives the
  // round trip, not only the fields checked above.
  uint8_t again[kRasImageRecordSize];
  SerializeRasImage(back, 832, 0, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);

  // A short string keeps at most 255 bytes and never cuts a character.
  TRasImage longName;
  // 254 single bytes plus a two-byte character would need 256 bytes. Taking 255 would split the
  // character, so the length stops at 254.
  longName.FileName = std::string(254, 'a') + "\xC3\xA9" + "tail";
  SerializeRasImage(longName, 0, 0, b);
  EXPECT_EQ(b[256], 254);
}

// Given 100 of 600 bytes, the name length byte 0xAB is still honoured: name bytes past the given
// length read as zero. Fields wholly past it, such as Left at 512 and the file size, come back 0.
TEST(LayerRecord, ShortRecordsReadWithZeroesForTheMissingBytes) {
  uint8_t b[600];
  std::memset(b, 0xAB, sizeof b);
  TRasImage r;
  DeserializeRasImage(b, 100, r);  // only part of the name
  EXPECT_EQ(r.Name.size(), 0xABu);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.FileSize, 0);
}

TEST(LayerManager, BlankAndBitmapLayers) {
  // The name drops the directory and the last extension only. Passing true makes the fill colour
  // the transparent colour. The blank layer keeps no file name.
  auto blank = mgr.CreateBlankImage("/a/b/Blank.one.png", true, RGBColor(1, 2, 3), 5, 7);
  EXPECT_EQ(blank->Name, "Blank.one");
  EXPECT_TRUE(blank->FileName.empty());
  EXPECT_EQ(blank->TransparentColor, RGBColor(1, 2, 3));
  EXPECT_EQ(PixelAt(*blank->Image, 6, 4), ColorToPixel(RGBColor(1, 2, 3)));
  EXPECT_EQ(PixelAt(*blank->Image, 0, 0), ColorToPixel(RGBColor(1, 2, 3)));

  Bitmap b = SolidBitmap(4, 2, RGBColor(200, 100, 50));
  // A 32-bit source is stored as 24-bit. The average of a solid bitmap is its one colour. A null
  // or empty bitmap yields no layer.
  b.SetPixelFormat(PixelFormat::Bit32);
  auto layer = mgr.CreateImageFromBitmap("/pics/Sun.bmp", &b);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Name, "Sun");
  EXPECT_EQ(layer->FileName, "/pics/Sun.bmp");
  EXPECT_EQ(layer->Image->GetPixelFormat(), PixelFormat::Bit24);
  EXPECT_EQ(layer->AverageColor, ColorToPixel(RGBColor(200, 100, 50)));
  EXPECT_EQ(layer->Width, 4);
  EXPECT_EQ(layer->Height, 2);
  EXPECT_FALSE(mgr.CreateImageFromBitmap("x", nullptr));
  Bitmap empty;
  EXPECT_FALSE(mgr.CreateImageFromBitmap("x", &empty));
}

// CopyImageProperties copies fields but no pixels and keeps the target's own bitmap objects.
// CopyImage then fills those same objects with image and mask. The target ends visible though the
// source is hidden.
TEST(LayerManager, CopiesKeepTheirOwnBitmaps) {
  auto src = LayerAt(3, 4, 6, 5);
  *src->Mask = SolidBitmap(6, 5, clBlack);
  src->Alpha = 77;
  src->Visible = false;
  auto dst = mgr.NewRasImage();
  Bitmap* ownImage = dst->Image.get();
  mgr.CopyImageProperties(*src, *dst);
  EXPECT_EQ(dst->Image.get(), ownImage);
  EXPECT_EQ(dst->Alpha, 77);
  EXPECT_TRUE(IsEmptyBitmap(dst->Image.get()));  // pixels are not copied

  mgr.CopyImage(*src, *dst);
  EXPECT_EQ(dst->Image.get(), ownImage);
  EXPECT_TRUE(dst->Visible);
  EXPECT_EQ(dst->Image->Width(), 6);
  EXPECT_EQ(dst->Mask->Width(), 6);

  auto dup = mgr.DuplicateImage(*src);
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->Name, src->Name);
  EXPECT_NE(dup->Image.get(), src->Image.get());
  EXPECT_TRUE(tvtest::SamePixels(*dup->Image, *src->Image));
  // Duplicating a layer with no pixels gives no layer.
  EXPECT_FALSE(mgr.DuplicateImage(*mgr.NewRasImage()));

  // ClearImage keeps the bitmap object and empties it. FreeImageBitmaps releases it, leaving the
  // pointer null.
  mgr.ClearImage(*dup);
  EXPECT_TRUE(dup->Image && IsEmptyBitmap(dup->Image.get()));
  mgr.FreeImageBitmaps(*dup);
  EXPECT_FALSE(dup->Image);
}

// Rectangles exclude the right and bottom edge: left + width. The bounds unite (0,0,100,50) with
// (-20,10,10,110) into (-20,0,100,110). A failed GetImageRect leaves r at the 320 x 320 default.
TEST(LayerList, BoundsRectsAndSizes) {
  TRasImageList list;
  TRect r;
  EXPECT_TRUE(mgr.IsListEmpty(nullptr));
  EXPECT_TRUE(mgr.IsListEmpty(&list));
  EXPECT_FALSE(mgr.GetImagesBounds(&list, r));
  EXPECT_FALSE(mgr.GetImageRect(&list, 0, r));
  EXPECT_EQ(r, Rect(0, 0, 320, 320));
  mgr.AddImage(list, LayerAt(0, 0, 100, 50));
  EXPECT_EQ(mgr.AddImage(list, LayerAt(-20, 10, 30, 100)), 1);
  ASSERT_TRUE(mgr.GetImagesBounds(&list, r));
  EXPECT_EQ(r, Rect(-20, 0, 100, 110));
  ASSERT_TRUE(mgr.GetImageRect(&list, 1, r));
  EXPECT_EQ(r, Rect(-20, 10, 10, 110));
  EXPECT_FALSE(mgr.GetImageRect(&list, 2, r));
  int32_t size;
  EXPECT_EQ(mgr.FindWidestImage(&list, size), list[0].get());
  EXPECT_EQ(size, 100);
  EXPECT_EQ(mgr.FindTallestImage(&list, size), list[1].get());
  EXPECT_EQ(size, 100);
  // Sizes come from the bitmaps, not the stored fields.
  list[1]->Width = 5000;
  EXPECT_EQ(mgr.FindWidestImage(&list, size), list[0].get());
  mgr.FreeImageList(list);
  EXPECT_TRUE(list.empty());
}

// Among layers holding the point, the nearest centre wins and a tie goes to the lower index. At
// (60,60) both centres are √200 away, so layer 0 wins.
TEST(LayerList, FindImageAtPrefersTheNearestCentreThenTheUpperLayer) {
  TRasImageList list;
  mgr.AddImage(list, LayerAt(0, 0, 100, 100));    // centre (50, 50)
  mgr.AddImage(list, LayerAt(20, 20, 100, 100));  // centre (70, 70)
  mgr.AddImage(list, LayerAt(40, 40, 20, 20));    // centre (50, 50), hidden
  mgr.AddImage(list, LayerAt(60, 0, 20, 20));     // centre (70, 10)
  list[2]->Visible = false;
  struct {
    TPoint p;
    int index;
  } cases[] = {
      {{10, 10}, 0},    // only layer 0 holds it
      {{65, 65}, 1},    // nearer to (70, 70)
      {{60, 60}, 0},    // equal distance to (50,50) and (70,70): the upper layer
      {{50, 50}, 0},    // layer 2 is as near but lower; hidden layers count too
      {{100, 100}, 1},  // right/bottom edges excluded for layer 0
      {{500, 5}, -1},
  };
  for (const auto& c : cases) {
    bool found;
    EXPECT_EQ(mgr.FindImageAt(&list, c.p, found), c.index) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(found, c.index >= 0);
  }
  bool found;
  // At (70,10) layer 3's centre is at distance 0 against about 44.7 for layer 0, so nearness beats
  // layer order.
  EXPECT_EQ(mgr.FindImageAt(&list, {70, 10}, found), 3);  // a lower layer whose centre is nearest
  TRect r;
  EXPECT_FALSE(mgr.ImageContainsPoint(*list[0], {100, 5}, r));
  EXPECT_TRUE(mgr.ImageContainsPoint(*list[0], {99, 99}, r));
}

// A report before OnProgress is set reaches nobody. With ShowProgress false the handler is
// skipped, so only one call counts. WaitCursorScope signals true when built and false when it
// leaves scope.
TEST(LayerManager, ProgressIsReportedOnlyWhenWanted) {
  TRasImageManager m;
  int calls = 0;
  m.ReportProgress("a", "b", "c", 100, 5);
  m.OnProgress = [&](const std::string&, const std::string&, const std::string&, uint8_t, uint8_t) {
    ++calls;
  };
  m.ReportProgress("a", "b", "c", 100, 5);
  m.ShowProgress = false;
  m.ReportProgress("a", "b", "c", 100, 5);
  EXPECT_EQ(calls, 1);
  std::vector<bool> cursor;
  m.OnWaitCursor = [&](bool w) { cursor.push_back(w); };
  { WaitCursorScope scope(m); }
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

}  // namespace
