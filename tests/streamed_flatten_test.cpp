// The streamed batch run against the batch run that holds every layer: the
// same file, byte for byte, the same failures in the same order, the same
// exit status, for inputs that decode, fail, hide, carry masks and stand
// at odd places.
#include "model/batch/streamed_flatten.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "model/batch/command_line.h"
#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/shell/app_info.h"
#include "test_support.h"

using namespace tv;
using tvtest::RandomBitmap;
using tvtest::SolidBitmap;

namespace {

// SetUp fills a folder with pictures, broken files, folders and a project. Each test then runs the
// same command line once holding every layer and once streamed, and compares the two through Once
// and ExpectSameRun.
class StreamedFlatten : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so the tests never share files.
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Photos of several sizes and kinds; masks; a project with layers out
    // of the canvas, a hidden one, a transparent colour and a mask.
    Save("a.jpg", RandomBitmap(301, 517, 1));
    Save("b.jpg", RandomBitmap(640, 130, 2));
    Save("c.bmp", RandomBitmap(97, 601, 3));
    Save("d.gif", RandomBitmap(150, 90, 4));
    // A 2 x 1 picture makes the smallest input, for the one-row-band case.
    Save("e.jpg", RandomBitmap(2, 1, 5));
    Save("m.bmp", RandomBitmap(301, 517, 6));
    // The mask's size matches none of the layers, so it has to be cut and extended to the layer it
    // lands on.
    Save("small_mask.bmp", RandomBitmap(40, 700, 7));
    Save("key.bmp", SolidBitmap(120, 80, RGBColor(10, 20, 30)));
    std::filesystem::create_directories(dir_ + "/folder");
    Save("folder/f1.jpg", RandomBitmap(64, 64, 8));
    Save("folder/f2.bmp", RandomBitmap(300, 20, 9));
    Save("folder/f3.gif", RandomBitmap(30, 40, 16));
    // "unreadable" will hold only pictures that fail, and "empty" only a text file.
    std::filesystem::create_directories(dir_ + "/unreadable");
    std::filesystem::create_directories(dir_ + "/empty");
    std::ofstream(dir_ + "/empty/notes.txt") << "no pictures here";
    std::ofstream(dir_ + "/unreadable/x.jpg") << "\xFF\xD8\xFF\xE0 not a picture";
    // A BMP whose header promises more than the file holds: its size is
    // known before its decode fails.
    {
      std::vector<uint8_t> bytes =
          tvtest::ReadAll(Save("big_broken.bmp", RandomBitmap(900, 700, 10)));
      // Keeping a third of the bytes leaves the header whole, so the size is known, but the pixel
      // data runs short.
      bytes.resize(bytes.size() / 3);
      tvtest::WriteAll(dir_ + "/big_broken.bmp", bytes);
      bytes = tvtest::ReadAll(Save("small_broken.bmp", RandomBitmap(30, 20, 11)));
      bytes.resize(bytes.size() / 2);
      tvtest::WriteAll(dir_ + "/small_broken.bmp", bytes);
    }
    std::ofstream(dir_ + "/not_a_picture.jpg") << "\xFF\xD8\xFF\xE0 this is not a picture";
    // A JPEG that fails only after half of its rows are out: a second frame
    // header in the middle of its picture data.
    {
      const std::vector<uint8_t> d =
          tvtest::ReadAll(Save("late_failure.jpg", RandomBitmap(320, 400, 15)));
      // This gives the offset of the first 0xFF followed by the marker byte, or the file size when
      // there is none.
      const auto find = [&](uint8_t marker) {
        for (size_t i = 0; i + 1 < d.size(); ++i)
          if (d[i] == 0xFF && d[i + 1] == marker) return i;
        return d.size();
      };
      // 0xC0 is the baseline start-of-frame marker and 0xDA the start of scan. The two-byte
      // big-endian segment length counts itself, so the frame header ends 2 + length bytes after
      // its marker.
      const size_t sof = find(0xC0), sos = find(0xDA);
      ASSERT_LT(sos, d.size());
      const size_t sofEnd = sof + 2 + (d[sof + 2] << 8 | d[sof + 3]);
      // The cut lands halfway through the scan data. It moves forward while the byte before is
      // 0xFF, so a 0xFF is never split from the byte after it.
      size_t mid = sos + (d.size() - sos) / 2;
      while (d[mid - 1] == 0xFF) ++mid;
      // The file is the first half of the scan, then a copy of the frame header, then the rest.
      std::vector<uint8_t> broken(d.begin(), d.begin() + static_cast<long>(mid));
      broken.insert(broken.end(), d.begin() + static_cast<long>(sof),
                    d.begin() + static_cast<long>(sofEnd));
      broken.insert(broken.end(), d.begin() + static_cast<long>(mid), d.end());
      tvtest::WriteAll(dir_ + "/late_failure.jpg", broken);
      // Copies inside the two folders serve the folder cases.
      tvtest::WriteAll(dir_ + "/folder/late_failure.jpg", broken);
      tvtest::WriteAll(dir_ + "/unreadable/late_failure.jpg", broken);
    }
    // The project's four layers sit partly off the canvas with a mask and alpha 90, far out at
    // (500, 520), hidden, and keyed by a colour. In the keyed layer, rows 20 to 39 alone change
    // the first byte of each pixel to 200 and so differ from the key.
    TRasImageManager m;
    TRasImageList project;
    Bitmap p1 = RandomBitmap(200, 150, 12), p2 = RandomBitmap(80, 60, 13);
    project.push_back(m.CreateImageFromBitmap("p1.bmp", &p1));
    project[0]->Left = -30;
    project[0]->Top = 40;
    project[0]->Alpha = 90;
    project[0]->Mask->Assign(RandomBitmap(200, 150, 14));
    project.push_back(m.CreateImageFromBitmap("p2.bmp", &p2));
    project[1]->Left = 500;
    project[1]->Top = 520;
    project.push_back(m.CreateBlankImage("hidden", false, RGBColor(255, 0, 255), 900, 50));
    project[2]->Visible = false;
    Bitmap keyed = SolidBitmap(60, 60, RGBColor(10, 20, 30));
    for (int32_t y = 20; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) keyed.ScanLine(y)[3 * x] = 200;
    project.push_back(m.CreateImageFromBitmap("keyed.bmp", &keyed));
    project[3]->TransparentColor = RGBColor(10, 20, 30);
    project[3]->Left = 7;
    ASSERT_TRUE(m.SaveRisFile(dir_ + "/p.ris", project, 0)) << m.LastError;
  }

  // The path is returned so callers can read the file back and break it. EXPECT rather than ASSERT
  // lets SetUp go on after a failed save.
  std::string Save(const std::string& name, const Bitmap& b) {
    const std::string p = dir_ + "/" + name;
    EXPECT_TRUE(SaveRaster(p, b)) << p;
    return p;
  }

  // The arguments with every "@" replaced by the test's folder.
  std::vector<std::string> Args(std::vector<std::string> args) {
    // Only a leading '@' is replaced, so "@x/?.jpg" becomes a path inside the folder.
    for (std::string& a : args)
      if (!a.empty() && a[0] == '@') a = dir_ + "/" + a.substr(1);
    return args;
  }

  // One run's result: the outcome, every message shown in order, the output file's bytes and
  // whether a regular file was there.
  struct Run {
    CommandLineOutcome outcome;
    std::vector<std::string> shown;
    std::vector<uint8_t> file;
    bool exists = false;
  };

  Run Once(const std::vector<std::string>& args, bool streamed) {
    Run r;
    TRasImageManager manager;
    TRasImageList list;
    // Messages are collected in order; their second argument is ignored.
    const auto show = [&](const std::string& text, const std::string&) { r.shown.push_back(text); };
    r.outcome = streamed ? RunCommandLineStreamed(manager, args, list, RGBColor(1, 2, 3), show)
                         : RunCommandLine(manager, args, list, RGBColor(1, 2, 3), show);
    const std::string out = r.outcome.Parse.OutputPath;
    struct stat st;
    // The output is read and then deleted. The streamed run that follows the held one could
    // otherwise find the held run's file and seem to have written it.
    r.exists = !out.empty() && stat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (r.exists) {
      r.file = tvtest::ReadAll(out);
      std::remove(out.c_str());
    }
    return r;
  }

  void ExpectSameRun(const std::vector<std::string>& raw, const std::string& label) {
    SCOPED_TRACE(label);
    const std::vector<std::string> args = Args(raw);
    // The held run goes first, so the streamed run is measured against it.
    const Run held = Once(args, false);
    const Run streamed = Once(args, true);
    EXPECT_EQ(streamed.outcome.Parse.Failures, held.outcome.Parse.Failures);
    EXPECT_EQ(streamed.outcome.Parse.OutputPath, held.outcome.Parse.OutputPath);
    EXPECT_EQ(streamed.outcome.Parse.LastInputPath, held.outcome.Parse.LastInputPath);
    EXPECT_EQ(streamed.outcome.Parse.LastFolder, held.outcome.Parse.LastFolder);
    EXPECT_EQ(streamed.outcome.OutputWritten, held.outcome.OutputWritten);
    EXPECT_EQ(streamed.outcome.OutputError, held.outcome.OutputError);
    EXPECT_EQ(streamed.outcome.WorkWidth, held.outcome.WorkWidth);
    EXPECT_EQ(streamed.outcome.WorkHeight, held.outcome.WorkHeight);
    EXPECT_EQ(streamed.outcome.ExitStatus(), held.outcome.ExitStatus());
    EXPECT_EQ(streamed.shown, held.shown);
    EXPECT_EQ(streamed.exists, held.exists);
    // A BMP is compared by size and by decoded pixels, because its row padding need not match. Any
    // other output must match byte for byte.
    if (LowerExtension(held.outcome.Parse.OutputPath) == ".bmp" && held.exists && streamed.exists) {
      // Row padding is not part of the picture: compare what a reader sees.
      Bitmap a, b;
      ASSERT_TRUE(DecodeRaster(held.file.data(), held.file.size(), "held.bmp", a));
      ASSERT_TRUE(DecodeRaster(streamed.file.data(), streamed.file.size(), "streamed.bmp", b));
      EXPECT_EQ(streamed.file.size(), held.file.size());
      EXPECT_TRUE(tvtest::SamePixels(b, a, label));
    } else {
      EXPECT_TRUE(streamed.file == held.file) << "the files differ";
    }
  }

  std::string dir_;
};

TEST_F(StreamedFlatten, WritesWhatTheHeldLayersWrite) {
  // A std::map, so the cases run in the order of their labels.
  const std::map<std::string, std::vector<std::string>> cases = {
      {"photos of several sizes at two opacities",
       {"-Inn", "@a.jpg", "@b.jpg", "-Alpha", "128", "@c.bmp", "@e.jpg", "-Out", "@out.jpg",
        "-Close"}},
      {"masks, one cut and extended to its layer",
       {"-Inn", "@a.jpg", "-Msk", "@m.bmp", "-Inn", "@c.bmp", "-Msk", "@small_mask.bmp", "-Out",
        "@out.bmp"}},
      {"a mask falls past inputs that fail onto the last one read",
       {"-Inn", "@a.jpg", "@small_broken.bmp", "@not_a_picture.jpg", "-Msk", "@m.bmp", "-Inn",
        "@b.jpg", "-Out", "@out.jpg"}},
      {"a failed mask keeps the earlier one and is shown",
       {"-Inn", "@a.jpg", "-Msk", "@m.bmp", "@missing_mask.bmp", "@small_mask.bmp", "-Out",
        "@out.jpg"}},
      {"masks before any layer are ignored",
       {"-Msk", "@m.bmp", "@missing.bmp", "-Inn", "@c.bmp", "-Out", "@out.jpg"}},
      {"a broken input that would have widened the canvas",
       {"-Inn", "@a.jpg", "@big_broken.bmp", "-Msk", "@small_mask.bmp", "-Inn", "@c.bmp", "-Out",
        "@out.jpg"}},
      {"the broken input on top",
       {"-Inn", "@big_broken.bmp", "@b.jpg", "@c.bmp", "-Out", "@out.bmp"}},
      {"a project with layers outside the canvas, hidden and keyed",
       {"-Inn", "@b.jpg", "@p.ris", "-Msk", "@small_mask.bmp", "-Alpha", "77", "-Inn", "@c.bmp",
        "-Out", "@out.jpg"}},
      {"the project on top", {"-Inn", "@p.ris", "@a.jpg", "-Out", "@out.jpg"}},
      {"pictures without a size in their header, and a folder",
       {"-Alpha", "200", "-Inn", "@d.gif", "-Msk", "@m.bmp", "@folder", "@a.jpg", "-Out",
        "@out.gif"}},
      {"every input fails",
       {"-Inn", "@missing.jpg", "@not_a_picture.jpg", "@big_broken.bmp", "-Out", "@out.jpg"}},
      {"an extension that is not written", {"-Inn", "@a.jpg", "@b.jpg", "-Out", "@out.pcx"}},
      {"a lossless output streamed in bands",
       {"-Inn", "@a.jpg", "@c.bmp", "@b.jpg", "-Out", "@out.png"}},
      {"a TIFF output with a late failure on top",
       {"-Inn", "@late_failure.jpg", "@c.bmp", "@b.jpg", "-Out", "@out.tif"}},
      {"a JPEG quality, and bad values of the output switches",
       {"-Quality", "20", "-Inn", "@a.jpg", "@b.jpg", "-Quality", "0", "-Dither", "maybe",
        "-Format", "webp", "-Out", "@out.jpg", "-Quality"}},
      {"an undithered GIF", {"-Dither", "off", "@a.jpg", "@b.jpg", "-Out", "@out.gif"}},
      {"file names after --", {"-Out", "@out.tiff", "--", "@a.jpg", "-Close", "@c.bmp"}},
      {"an output folder that cannot be made",
       {"-Inn", "@a.jpg", "@b.jpg", "-Out", "@a.jpg/out.jpg"}},
      {"help, a bad opacity and a missing one",
       {"/?", "-Alpha", "300", "-Inn", "@e.jpg", "@a.jpg", "-Out", "@out.jpg", "-Alpha"}},
      {"one input, one row band", {"@e.jpg", "-Out", "@out.bmp"}},
      {"the top layer fails after its first rows were painted",
       {"-Inn", "@late_failure.jpg", "@c.bmp", "@b.jpg", "-Out", "@out.jpg"}},
      {"the top layer fails after its first rows, into a bitmap file",
       {"-Inn", "@late_failure.jpg", "@e.jpg", "-Out", "@out.bmp"}},
      {"only a layer that fails late", {"-Inn", "@late_failure.jpg", "-Out", "@out.jpg"}},
      {"a top layer read while the others are painted, into a GIF",
       {"-Inn", "@a.jpg", "@c.bmp", "@b.jpg", "-Out", "@out.gif"}},
      {"a late failure below the top",
       {"-Inn", "@b.jpg", "@late_failure.jpg", "@a.jpg", "-Out", "@out.jpg"}},
      {"folders: one with a broken picture, one with none readable, one with none",
       {"-Alpha", "99", "-Inn", "@folder", "-Msk", "@m.bmp", "-Inn", "@unreadable", "@empty",
        "@b.jpg", "-Out", "@out.jpg"}},
      {"a folder on top", {"-Inn", "@folder", "@c.bmp", "-Out", "@out.bmp"}},
      {"unknown switches, names without a dot, and -Out without its value",
       {"-Inn", "@a.jpg", "-Zap", "nofolder", "-Out", "-Msk", "nomask", "@m.bmp", "-Inn", "@c.bmp",
        "-Out", "@out.jpg", "-Out"}},
      {"a help request inside a path",
       {"-Inn", "@a.jpg", "@x/?.jpg", "@b.jpg", "-Out", "@out.bmp"}},
      {"a mask after inputs that all failed",
       {"-Inn", "@missing.jpg", "@small_broken.bmp", "-Msk", "@m.bmp", "-Inn", "@c.bmp", "-Out",
        "@out.jpg"}},
      {"more layers than the pool holds",
       {"-Alpha", "150", "-Inn", "@a.jpg", "@b.jpg", "@c.bmp", "-Msk", "@m.bmp", "-Inn", "@a.jpg",
        "@e.jpg", "@small_broken.bmp", "@b.jpg", "@c.bmp", "@a.jpg", "-Out", "@out.jpg"}},
  };
  for (const auto& [label, args] : cases) ExpectSameRun(args, label);
}

TEST_F(StreamedFlatten, RefusesWhatTheDecodeBudgetRefusesTheHeldRun) {
  // c.bmp takes 175,492 bytes decoded, key.bmp 28,800, their canvas 216,360
  // more. Pictures whose readers need no working memory beyond the picture,
  // so that the order of the decodes does not change which one is refused.
  struct Case {
    const char* label;
    uint64_t budget;
    int exitStatus;
  };
  // c.bmp is 601 rows of 292 bytes, and the canvas is 120 x 601 at 3 bytes. With 300,000 the
  // inputs fit (204,292), but adding the canvas needs 420,652. With 100,000 only key.bmp fits. 8
  // << 20 is 8,388,608, room for everything.
  for (const Case& c :
       {Case{"room for the inputs, none for the canvas", 300 * 1000, 1},
        Case{"room for the small input only", 100 * 1000, 1}, Case{"room for all", 8 << 20, 0}}) {
    SetDecodeBudget(c.budget);
    const std::vector<std::string> args = {"-Inn", "@c.bmp", "@key.bmp", "-Out", "@out.bmp"};
    // The streamed run is checked against the expected status on its own, so a matching refusal is
    // not just two equal mistakes.
    EXPECT_EQ(Once(Args(args), true).outcome.ExitStatus(), c.exitStatus) << c.label;
    ExpectSameRun(args, c.label);
  }
  // The budget outlives the test, so it is set back to 0 before leaving.
  SetDecodeBudget(0);
}

// A progressive JPEG checks room for its coefficients beside the picture
// before it reserves. The held run checks after the input above it (4
// bytes), the stream after the canvas it reserved first (252 bytes): with
// room for the first and not the second, the stream must leave the decision
// to the held run, not report a refusal the held run does not make.
TEST_F(StreamedFlatten, AReaderRefusedOnlyInTheStreamsOrderIsLeftToTheHeldRun) {
  // The test is skipped where the cjpeg tool is not found.
  TV_NEED_TOOL("/usr/bin/cjpeg");
  {
    std::ofstream ppm(dir_ + "/p.ppm", std::ios::binary);
    // A 9 x 9 binary PPM of one flat grey.
    ppm << "P6\n9 9\n255\n" << std::string(9 * 9 * 3, '\x50');
  }
  // "-sample 1x1" keeps full colour resolution, the 4:4:4 the numbers below assume.
  ASSERT_EQ(std::system(("/usr/bin/cjpeg -progressive -sample 1x1 -outfile " + dir_ + "/prog.jpg " +
                         dir_ + "/p.ppm")
                            .c_str()),
            0);
  Save("dot.bmp", SolidBitmap(1, 1, RGBColor(9, 9, 9)));
  // 9 x 9 at 4:4:4: 12 blocks of 128 bytes and 243 bytes of picture, 1,779
  // in all; the canvas and the picture take 252 bytes each.
  SetDecodeBudget(1900);
  const std::vector<std::string> args = {"-Inn", "@dot.bmp", "@prog.jpg", "-Out", "@out.bmp"};
  // The stream must still finish with status 0, like the held run.
  EXPECT_EQ(Once(Args(args), true).outcome.ExitStatus(), 0);
  ExpectSameRun(args, "progressive JPEG under the top layer");
  SetDecodeBudget(0);
}

// A .ris output keeps every layer in the list, and so does a run with no -Out. Both runs leave two
// layers, freed before the next call.
TEST_F(StreamedFlatten, ProjectOutputsAndRunsWithoutOutputHoldEveryLayer) {
  TRasImageManager manager;
  TRasImageList list;
  const CommandLineOutcome o = RunCommandLineStreamed(
      manager, Args({"-Inn", "@a.jpg", "@b.jpg", "-Out", "@out.ris"}), list, clWhite, {});
  EXPECT_TRUE(o.OutputWritten);
  EXPECT_EQ(list.size(), 2u);
  manager.FreeImageList(list);
  RunCommandLineStreamed(manager, Args({"-Inn", "@a.jpg", "@c.bmp"}), list, clWhite, {});
  EXPECT_EQ(list.size(), 2u);
  manager.FreeImageList(list);
}

TEST(PictureProbe, HeadersGiveTheDecodedSize) {
  const std::string dir = tvtest::TempDir("PictureProbe");
  for (const char* ext : {".jpg", ".bmp"}) {
    const std::string p = dir + "/x" + ext;
    ASSERT_TRUE(SaveRaster(p, RandomBitmap(123, 45, 3)));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ProbePictureSize(p, w, h)) << ext;
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
  }
  int32_t w, h;
  ASSERT_TRUE(SaveRaster(dir + "/x.gif", RandomBitmap(5, 5, 3)));
  // A GIF header gives no size to probe.
  EXPECT_FALSE(ProbePictureSize(dir + "/x.gif", w, h));  // decoded at once instead
  EXPECT_FALSE(ProbePictureSize(dir + "/missing.jpg", w, h));
  std::ofstream(dir + "/short.jpg") << "\xFF\xD8\xFF";
  // Three bytes hold the JPEG start but no frame header, so no size is found.
  EXPECT_FALSE(ProbePictureSize(dir + "/short.jpg", w, h));
}

}  // namespace
