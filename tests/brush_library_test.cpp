// The brush library: its file, the folder's pictures beside it and how the
// two meet when either changes, the fall-backs when the file is missing or
// damaged, the size limit and the built-in brush.
#include "model/document/brush_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/shell/app_info.h"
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
      // The folder's pictures are brushes whether or not a library file exists.
      {"no file", nullptr, true, {"a_dot", "b_ring"}, false},
      {"no file, no pictures", nullptr, false, {kBuiltInBrushName}, true},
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

// A library file holding one 5 x 5 brush per name.
void WriteLibrary(const std::string& dir, const std::vector<std::string>& names) {
  TRasImageList list;
  for (size_t i = 0; i < names.size(); ++i) {
    const Bitmap b = RandomBitmap(5, 5, 100 + static_cast<uint32_t>(i));
    ASSERT_TRUE(AddBrushWithMask(mgr, list, &b, nullptr, names[i]));
  }
  ASSERT_TRUE(SaveBrushLibrary(mgr, dir, list));
  mgr.FreeImageList(list);
}

void AddOwn(TRasImageList& brushes, const std::string& name) {
  const Bitmap b = RandomBitmap(3, 3, 77);
  ASSERT_TRUE(AddBrushWithMask(mgr, brushes, &b, nullptr, name));
}

void Erase(TRasImageList& brushes, const std::string& name) {
  const int i = FindBrushByName(brushes, name);
  ASSERT_GE(i, 0) << name;
  brushes.erase(brushes.begin() + i);
}

TEST(BrushLibrarySync, TheFileComesFirstAndWinsANameClashWithAPicture) {
  const std::string dir = tvtest::TempDir("brush_sync_load");
  WriteLibrary(dir, {"Star", "Circle01"});
  WritePicture(dir + "/star.bmp", RandomBitmap(9, 9, 1));  // the file's "Star" wins
  const Bitmap leaf = RandomBitmap(4, 6, 2);
  WritePicture(dir + "/leaf.bmp", leaf);
  std::ofstream(dir + "/other.ris") << "a project is no picture";
  BrushLibrarySync sync;
  TRasImageList brushes;
  const BrushLibraryLoad r = sync.Load(mgr, dir, brushes);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Star", "Circle01", "leaf"}));
  EXPECT_TRUE(r.FromFile);
  EXPECT_TRUE(r.FromFolder);
  EXPECT_EQ(r.Selected, 1);
  EXPECT_EQ(brushes[0]->Width, 5) << "the stored Star, not the picture";
  EXPECT_TRUE(SamePixels(*brushes[2]->Image, leaf, "leaf"));
  EXPECT_EQ(brushes[2]->FileName, dir + "/leaf.bmp");
  EXPECT_FALSE(sync.IsFolderPicture(*brushes[0]));
  EXPECT_TRUE(sync.IsFolderPicture(*brushes[2]));
  mgr.FreeImageList(brushes);
}

TEST(BrushLibrarySync, PicturesThatComeGoOrChangeAreAppliedAlone) {
  const std::string dir = tvtest::TempDir("brush_sync_refresh");
  WriteLibrary(dir, {"Star"});
  WritePicture(dir + "/a.bmp", RandomBitmap(4, 4, 1));
  WritePicture(dir + "/b.bmp", RandomBitmap(4, 4, 2));
  BrushLibrarySync sync;
  TRasImageList brushes;
  sync.Load(mgr, dir, brushes);
  AddOwn(brushes, "Mine");  // made during the run
  EXPECT_FALSE(sync.Refresh(mgr, dir, brushes).Changed);

  // b edited (another size), c added, a removed.
  const Bitmap b2 = RandomBitmap(7, 3, 3);
  WritePicture(dir + "/b.bmp", b2);
  WritePicture(dir + "/c.bmp", RandomBitmap(2, 2, 4));
  ASSERT_EQ(std::remove((dir + "/a.bmp").c_str()), 0);
  const auto r = sync.Refresh(mgr, dir, brushes);
  EXPECT_TRUE(r.Changed);
  EXPECT_FALSE(r.FileReread);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Star", "b", "Mine", "c"}));
  EXPECT_TRUE(SamePixels(*brushes[1]->Image, b2, "b replaced in its place"));

  // A picture's brush the user deleted stays away until the picture changes.
  Erase(brushes, "c");
  EXPECT_FALSE(sync.Refresh(mgr, dir, brushes).Changed);
  WritePicture(dir + "/c.bmp", RandomBitmap(3, 3, 5));
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).Changed);
  EXPECT_EQ(Names(brushes), (std::vector<std::string>{"Star", "b", "Mine", "c"}));

  // A picture whose name is taken joins once the name is free.
  WritePicture(dir + "/mine.bmp", RandomBitmap(2, 5, 6));
  EXPECT_FALSE(sync.Refresh(mgr, dir, brushes).Changed);
  Erase(brushes, "Mine");
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).Changed);
  EXPECT_EQ(Names(brushes), (std::vector<std::string>{"Star", "b", "c", "mine"}));
  EXPECT_TRUE(sync.IsFolderPicture(*brushes[3]));

  // An unreadable picture is no brush.
  std::ofstream(dir + "/broken.bmp") << "BM not really";
  EXPECT_FALSE(sync.Refresh(mgr, dir, brushes).Changed);
  EXPECT_EQ(brushes.size(), 4u);
  mgr.FreeImageList(brushes);
}

TEST(BrushLibrarySync, ARewrittenFileIsReadAgainAndTheRunsOwnBrushesStay) {
  const std::string dir = tvtest::TempDir("brush_sync_file");
  WriteLibrary(dir, {"Star"});
  WritePicture(dir + "/a.bmp", RandomBitmap(4, 4, 1));
  BrushLibrarySync sync;
  TRasImageList brushes;
  sync.Load(mgr, dir, brushes);
  AddOwn(brushes, "Mine");
  // Another program writes a library that holds an "a" of its own.
  WriteLibrary(dir, {"Moon", "a"});
  const auto r = sync.Refresh(mgr, dir, brushes);
  EXPECT_TRUE(r.FileReread);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Moon", "a", "Mine"}));
  EXPECT_FALSE(sync.IsFolderPicture(*brushes[1])) << "the stored a wins";
  // The file deleted: its brushes go, the picture's name is free again.
  ASSERT_EQ(std::remove((dir + "/Brushes.ris").c_str()), 0);
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).FileReread);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Mine", "a"}));
  EXPECT_TRUE(sync.IsFolderPicture(*brushes[1]));
  // Nothing left at all: the built-in brush.
  Erase(brushes, "Mine");
  ASSERT_EQ(std::remove((dir + "/a.bmp").c_str()), 0);
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).Changed);
  EXPECT_EQ(Names(brushes), std::vector<std::string>{kBuiltInBrushName});
  // It only stands in: the next picture takes its place.
  WritePicture(dir + "/z.bmp", RandomBitmap(4, 4, 9));
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).Changed);
  EXPECT_EQ(Names(brushes), std::vector<std::string>{"z"});
  mgr.FreeImageList(brushes);
}

// The folder is read unattended: a picture that decodes far larger than a
// brush keeps is decoded only within the decode budget (a PNG has no
// reduced decode), and when the library file is read again the unchanged
// pictures keep their brushes instead of being decoded anew.
TEST(BrushLibrarySync, PicturesAreDecodedOnceAndNeverHuge) {
  const std::string dir = tvtest::TempDir("brush_sync_cost");
  struct Budget {
    Budget() { SetDecodeBudget(uint64_t{40} << 20); }
    ~Budget() { SetDecodeBudget(0); }
  } budget;
  std::filesystem::copy_file(std::string(TOLLVANE_TEST_DATA) + "/hostile/large-brush.png",
                             dir + "/large.png");  // 4200 x 4200: 53 MB decoded
  WritePicture(dir + "/a.bmp", RandomBitmap(4, 4, 1));
  WritePicture(dir + "/b.bmp", RandomBitmap(5, 5, 2));
  WriteLibrary(dir, {"Star"});
  BrushLibrarySync sync;
  TRasImageList brushes;
  sync.Load(mgr, dir, brushes);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Star", "a", "b"}));
  const uint64_t a = brushes[1]->Uid, b = brushes[2]->Uid;
  WritePicture(dir + "/b.bmp", RandomBitmap(6, 6, 3));  // changed with the file
  WriteLibrary(dir, {"Moon", "Sun"});
  EXPECT_TRUE(sync.Refresh(mgr, dir, brushes).FileReread);
  ASSERT_EQ(Names(brushes), (std::vector<std::string>{"Moon", "Sun", "a", "b"}));
  EXPECT_EQ(brushes[2]->Uid, a) << "the same brush, not a second decode";
  EXPECT_NE(brushes[3]->Uid, b);
  EXPECT_EQ(brushes[3]->Width, 6);
  EXPECT_TRUE(sync.IsFolderPicture(*brushes[2]));
  mgr.FreeImageList(brushes);
}

// A JPEG far larger than a brush is decoded at a DCT scale, never whole: it
// becomes a brush under a decode budget below its full size. The reduced
// picture keeps the side the fit goes by, so the brush has the size the full
// picture would give (at 2400 x 7000, 1/8 would leave a width of exactly 300
// and the height would decide).
TEST(BrushLibrarySync, LargeJpegPicturesBecomeBrushesDecodedReduced) {
  struct Budget {
    Budget() { SetDecodeBudget(uint64_t{8} << 20); }
    ~Budget() { SetDecodeBudget(0); }
  } budget;
  const struct {
    int w, h, brushW, brushH;
  } cases[] = {{4800, 3600, 300, 225}, {2400, 7000, 300, 875}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::string dir = tvtest::TempDir("brush_large_jpeg");
    {
      // Blue grows to the right, green downwards: smooth enough for any scale.
      Bitmap photo(c.w, c.h);
      for (int y = 0; y < c.h; ++y) {
        uint8_t* row = photo.ScanLine(y);
        for (int x = 0; x < c.w; ++x) {
          row[x * 3] = static_cast<uint8_t>(x * 255 / (c.w - 1));
          row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / (c.h - 1));
          row[x * 3 + 2] = 90;
        }
      }
      WritePicture(dir + "/photo.jpg", photo);
    }
    ASSERT_NE(FitsDecodeBudget(uint64_t(c.w) * c.h * 3), "") << "the full picture is over budget";
    BrushLibrarySync sync;
    TRasImageList brushes;
    sync.Load(mgr, dir, brushes);
    ASSERT_EQ(Names(brushes), std::vector<std::string>{"photo"});
    const TRasImage& b = *brushes[0];
    EXPECT_EQ(b.Width, c.brushW);
    EXPECT_EQ(b.Height, c.brushH);
    ASSERT_EQ(b.Image->Width(), c.brushW);
    ASSERT_EQ(b.Image->Height(), c.brushH);
    for (int y : {2, c.brushH / 2, c.brushH - 3})
      for (int x : {2, c.brushW / 2, c.brushW - 3}) {
        const PixelBGR p = PixelAt(*b.Image, x, y);
        EXPECT_NEAR(p.B, (x + 0.5) * 255 / c.brushW, 8) << x << "," << y;
        EXPECT_NEAR(p.G, (y + 0.5) * 255 / c.brushH, 8) << x << "," << y;
        EXPECT_NEAR(p.R, 90, 4) << x << "," << y;
      }
    mgr.FreeImageList(brushes);
    std::filesystem::remove_all(dir);
  }
}

TEST(BrushLibrarySync, SaveKeepsThePicturesOutOfTheFile) {
  const std::string dir = tvtest::TempDir("brush_sync_save");
  const std::string file = dir + "/Brushes.ris";
  WritePicture(dir + "/a.bmp", RandomBitmap(4, 4, 1));
  BrushLibrarySync sync;
  TRasImageList brushes;
  sync.Load(mgr, dir, brushes);
  ASSERT_TRUE(sync.Save(mgr, dir, brushes));
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0) << "pictures alone need no file";

  AddOwn(brushes, "Mine");
  const TRasImage* before[] = {brushes[0].get(), brushes[1].get()};
  ASSERT_TRUE(sync.Save(mgr, dir, brushes));
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(brushes[0].get(), before[0]) << "the list is left as it was";
  EXPECT_EQ(brushes[1].get(), before[1]);
  TRasImageList back;
  EXPECT_EQ(LoadBrushLibrary(mgr, dir, back).Error, "");
  EXPECT_EQ(Names(back), (std::vector<std::string>{"Mine", "a"}));
  mgr.FreeImageList(back);

  // Every stored brush deleted: the file steps aside rather than bring
  // them back at the next start.
  Erase(brushes, "Mine");
  ASSERT_TRUE(sync.Save(mgr, dir, brushes));
  EXPECT_NE(stat(file.c_str(), &st), 0);
  EXPECT_EQ(stat((file + ".old").c_str(), &st), 0);
  LoadBrushLibrary(mgr, dir, back);
  EXPECT_EQ(Names(back), std::vector<std::string>{"a"});
  mgr.FreeImageList(back);
  mgr.FreeImageList(brushes);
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

// The start brush must give a stroke one sees: a solid disc, not a soft
// spot that fades into the picture.
TEST(BrushLibrary, BuiltInBrushIsASolidDisc) {
  const Bitmap b = MakeBuiltInBrush();
  ASSERT_EQ(b.Width(), 64);
  ASSERT_EQ(b.Height(), 64);
  const auto grey = [&](int x, int y) {
    const PixelBGR p = PixelAt(b, x, y);
    EXPECT_TRUE(p.R == p.G && p.G == p.B);
    return p.R;
  };
  int full = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) full += grey(x, y) == 255;
  // All of the disc but its rim: pi * 31^2 is about 3019 pixels.
  EXPECT_GT(full, 2900);
  EXPECT_EQ(grey(32, 32), 255);
  EXPECT_EQ(grey(32, 2), 255);
  EXPECT_EQ(grey(2, 32), 255);
  EXPECT_EQ(grey(0, 0), 0);  // black corners
  EXPECT_EQ(grey(63, 63), 0);
  EXPECT_EQ(grey(5, 5), 0);
  // The rim: a pixel reaching just under half a pixel into the circle.
  EXPECT_EQ(grey(0, 32), 126);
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
