// The brush library: its file, the fall-backs when the file is missing or
// damaged, the size limit and the built-in brush.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "model/app_info.h"
#include "model/brush_library.h"
#include "model/ras_image_manager.h"
#include "model/raster_manager.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;

namespace {

TRasImageManager mgr;

void WritePicture(const std::string& path, const Bitmap& b) {
  TRasManager raster;
  ASSERT_TRUE(raster.SaveRasterFile(path, &b)) << path;
}

std::vector<std::string> Names(const TRasImageList& list) {
  std::vector<std::string> n;
  for (const auto& r : list) n.push_back(r->Name);
  return n;
}

TEST(BrushLibrary, SavedAndLoadedBackWithNamesPixelsAndMasks) {
  const std::string dir = tvtest::TempDir("brush_roundtrip");
  TRasImageList brushes;
  const Bitmap a = RandomBitmap(20, 10, 1), b = RandomBitmap(7, 9, 2), mask = RandomBitmap(7, 9, 3);
  ASSERT_TRUE(AddBrush(mgr, brushes, &a, "/somewhere/Star.png"));
  ASSERT_TRUE(AddBrushWithMask(mgr, brushes, &b, &mask, "circle01"));
  ASSERT_TRUE(SaveBrushLibrary(mgr, dir, brushes));

  TRasImageList back;
  const BrushLibraryLoad r = LoadBrushLibrary(mgr, dir, back);
  EXPECT_TRUE(r.FromFile);
  EXPECT_FALSE(r.BuiltIn);
  EXPECT_EQ(r.Error, "");
  ASSERT_EQ(Names(back), (std::vector<std::string>{"Star", "circle01"}));
  EXPECT_EQ(r.Selected, 1) << "\"Circle01\" is chosen ignoring case";
  EXPECT_TRUE(SamePixels(*back[0]->Image, a, "image 0"));
  EXPECT_TRUE(SamePixels(*back[1]->Image, b, "image 1"));
  EXPECT_TRUE(SamePixels(*back[1]->Mask, mask, "mask 1"));
  EXPECT_FALSE(back[0]->Mask->HasPixels());
  EXPECT_EQ(back[0]->Width, 20);
  EXPECT_EQ(back[0]->Height, 10);
  EXPECT_EQ(back[0]->FileName, "/somewhere/Star.png");
}

TEST(BrushLibrary, FallBacksWhenTheFileIsMissingDamagedOrEmpty) {
  struct Case {
    const char* label;
    const char* file;  // contents of Brushes.ris; nullptr: no file
    bool pictures;     // two pictures lie in the folder
    std::vector<std::string> names;
    bool builtIn;
  };
  const Case cases[] = {
      // A missing library file does not list the folder.
      {"no file", nullptr, true, {kBuiltInBrushName}, true},
      {"damaged file", "not a project", true, {"a_dot", "b_ring"}, false},
      {"damaged file, no pictures", "not a project", false, {kBuiltInBrushName}, true},
      {"empty file", "", true, {"a_dot", "b_ring"}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = tvtest::TempDir("brush_fallback" + std::to_string(n++));
    if (c.file) std::ofstream(dir + "/Brushes.ris") << c.file;
    if (c.pictures) {
      WritePicture(dir + "/b_ring.bmp", RandomBitmap(5, 6, 4));
      WritePicture(dir + "/a_dot.bmp", RandomBitmap(3, 3, 5));
      std::ofstream(dir + "/notes.txt") << "not a picture";
    }
    TRasImageList brushes;
    const Bitmap stale = RandomBitmap(2, 2, 6);
    AddBrush(mgr, brushes, &stale, "stale");  // emptied by the load
    const BrushLibraryLoad r = LoadBrushLibrary(mgr, dir, brushes);
    EXPECT_EQ(Names(brushes), c.names);
    EXPECT_EQ(r.BuiltIn, c.builtIn);
    EXPECT_EQ(r.Selected, 0);
    EXPECT_EQ(r.Error.empty(), c.file == nullptr);
  }
}

TEST(BrushLibrary, AnUnreadableLibraryIsSetAsideNotOverwritten) {
  const std::string dir = tvtest::TempDir("brush_unread");
  std::ofstream(dir + "/Brushes.ris") << "damaged";
  TRasImageList brushes;
  const BrushLibraryLoad r = LoadBrushLibrary(mgr, dir, brushes);
  ASSERT_FALSE(r.Error.empty());
  ASSERT_TRUE(SaveBrushLibrary(mgr, dir, brushes, true));
  EXPECT_EQ(tvtest::ReadAll(dir + "/Brushes.ris.unread").size(), 7u);
  TRasImageList back;
  EXPECT_TRUE(LoadBrushLibrary(mgr, dir, back).FromFile);
  EXPECT_EQ(Names(back), std::vector<std::string>{kBuiltInBrushName});
}

TEST(BrushLibrary, EmptyLibraryLeavesTheFileAlone) {
  const std::string dir = tvtest::TempDir("brush_empty");
  std::ofstream(dir + "/Brushes.ris") << "old";
  TRasImageList none;
  EXPECT_TRUE(SaveBrushLibrary(mgr, dir, none));
  EXPECT_EQ(tvtest::ReadAll(dir + "/Brushes.ris").size(), 3u);
}

TEST(BrushLibrary, LimitBrushSizeAppliesOneFactorToImageAndMask) {
  struct Case {
    int w, h, outW, outH;
  };
  const Case cases[] = {
      {600, 200, 300, 100}, {200, 600, 100, 300}, {400, 1000, 300, 750},
      {300, 300, 300, 300}, {10, 301, 10, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TRasImage rec;
    rec.Image->Assign(RandomBitmap(c.w, c.h, 7));
    rec.Mask->Assign(RandomBitmap(c.w, c.h, 8));
    LimitBrushSize(rec);
    EXPECT_EQ(rec.Image->Width(), c.outW);
    EXPECT_EQ(rec.Image->Height(), c.outH);
    EXPECT_EQ(rec.Mask->Width(), c.outW);
    EXPECT_EQ(rec.Mask->Height(), c.outH);
    EXPECT_EQ(rec.Width, c.outW);
    EXPECT_EQ(rec.Height, c.outH);
  }
  // AddBrush limits what it stores.
  TRasImageList brushes;
  const Bitmap wide = RandomBitmap(600, 200, 9);
  ASSERT_TRUE(AddBrush(mgr, brushes, &wide, "wide.bmp"));
  EXPECT_EQ(brushes[0]->Width, 300);
  EXPECT_EQ(brushes[0]->Image->Height(), 100);
  const Bitmap empty;
  EXPECT_FALSE(AddBrush(mgr, brushes, &empty, "empty.bmp"));
  EXPECT_EQ(brushes.size(), 1u);
}

TEST(BrushLibrary, BuiltInBrushIsASoftSpotWithFourSmallOnesAbove) {
  const Bitmap b = MakeBuiltInBrush();
  ASSERT_EQ(b.Width(), 64);
  ASSERT_EQ(b.Height(), 64);
  const auto grey = [&](int x, int y) {
    const PixelBGR p = PixelAt(b, x, y);
    EXPECT_TRUE(p.R == p.G && p.G == p.B);
    return p.R;
  };
  EXPECT_GE(grey(32, 40), 230);                    // bright centre
  EXPECT_LT(grey(32, 50), grey(32, 44));           // darkening outward
  EXPECT_EQ(grey(0, 0), 0);                        // black ground
  EXPECT_EQ(grey(63, 63), 0);
  // Small spots: above the main spot, with black between them and it.
  int spotsAbove = 0;
  for (int x = 0; x < 64; ++x)
    if (grey(x, 12) > 100 && (x == 0 || grey(x - 1, 12) <= 100)) ++spotsAbove;
  EXPECT_EQ(spotsAbove, 2) << "the arc's two inner spots cross row 12";
  EXPECT_EQ(grey(32, 12), 0);
}

TEST(BrushLibrary, BrushFolderBesideTheProgramElseInTheWorkFolder) {
  const std::string exeDir = tvtest::TempDir("brush_exe");
  SetExecutablePathForTesting(exeDir + "/tollvane");
  EXPECT_EQ(BrushFolder(), exeDir + "/Brushes/");
  struct stat st;
  EXPECT_EQ(stat((exeDir + "/Brushes").c_str(), &st), 0);

  const std::string home = tvtest::TempDir("brush_xdg");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  SetExecutablePathForTesting("/proc/no-such-dir/tollvane");
  EXPECT_EQ(BrushFolder(), home + "/tollvane/Brushes/");
  EXPECT_EQ(stat((home + "/tollvane/Brushes").c_str(), &st), 0);
  SetExecutablePathForTesting("");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
