// Picture outputs: PNG and TIFF hold exactly the pixels of the BMP output
// (as ImageMagick decodes them), the JPEG quality, GIF dithering, file
// names after "--" and the output "-" in a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/colour_quantiser.h"
#include "model/batch/command_line.h"
#include "model/batch/streamed_flatten.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;

namespace {

constexpr const char* kConvert = "/usr/bin/convert";

// The visible pixels as red, green, blue bytes, rows top to bottom.
std::vector<uint8_t> Rgb(const Bitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  return out;
}

// A smooth ramp over three channels: thousands of colours, no noise.
Bitmap Gradient(int32_t w, int32_t h) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[2] = static_cast<uint8_t>(255 * x / (w - 1));
      p[1] = static_cast<uint8_t>(255 * y / (h - 1));
      p[0] = static_cast<uint8_t>(128 + 100 * x / (w - 1) - 60 * y / (h - 1));
    }
  return b;
}

// Mean absolute difference per channel of the two pictures after a 9 x 9
// box blur: what an eye sees from a distance, so bands count and grain does not.
double BlurredError(const Bitmap& a, const Bitmap& b) {
  const int r = 4;
  double sum = 0;
  long n = 0;
  for (int32_t y = r; y < a.Height() - r; ++y)
    for (int32_t x = r; x < a.Width() - r; ++x)
      for (int c = 0; c < 3; ++c) {
        long sa = 0, sb = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            sa += a.ScanLine(y + dy)[3 * (x + dx) + c];
            sb += b.ScanLine(y + dy)[3 * (x + dx) + c];
          }
        sum += std::abs(sa - sb) / 81.0;
        ++n;
      }
  return sum / static_cast<double>(n);
}

class PictureOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    saved_ = SavedWriteOptions();
    // Two layers of different sizes: the canvas shows its fill at one edge,
    // the top layer is a JPEG (streamed while painted) 3 bands high with an
    // odd width, so that rows have padding.
    top_ = Save("top.jpg", tvtest::RandomBitmap(301, 150, 7));
    bottom_ = Save("bottom.bmp", Gradient(310, 203));
  }
  void TearDown() override { SetSavedWriteOptions(saved_); }

  std::string Save(const std::string& name, const Bitmap& b) {
    const std::string p = dir_ + "/" + name;
    EXPECT_TRUE(SaveRaster(p, b, PictureWriteOptions{})) << p;
    return p;
  }

  CommandLineOutcome Run(std::vector<std::string> args, bool streamed) {
    TRasImageManager manager;
    TRasImageList list;
    CommandLineOutcome o =
        streamed ? RunCommandLineStreamed(manager, args, list, RGBColor(9, 8, 7), nullptr)
                 : RunCommandLine(manager, args, list, RGBColor(9, 8, 7), nullptr);
    manager.FreeImageList(list);
    return o;
  }

  // The pixels of a file as ImageMagick decodes it (w x h expected).
  std::vector<uint8_t> MagickRgb(const std::string& path, int32_t w, int32_t h) {
    const std::string raw = dir_ + "/magick.rgb";
    const std::string cmd =
        std::string(kConvert) + " '" + path + "' -depth 8 rgb:'" + raw + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> bytes = tvtest::ReadAll(raw);
    EXPECT_EQ(bytes.size(), 3u * static_cast<size_t>(w) * static_cast<size_t>(h)) << path;
    std::remove(raw.c_str());
    return bytes;
  }

  // Runs the executable without a display; stdout and stderr into files.
  int RunExe(const std::string& args, const std::string& cwd = "") {
    const std::string exe = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
    const std::string cmd =
        (cwd.empty() ? "" : "cd '" + cwd + "' && ") +
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= timeout -s KILL 60 '" + exe + "' " +
        args + " >'" + dir_ + "/stdout.bin' 2>'" + dir_ + "/stderr.txt'";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Stderr() {
    std::ifstream f(dir_ + "/stderr.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::string top_, bottom_;
  PictureWriteOptions saved_;
};

// Both batch paths, and the export's SaveRaster: every lossless file holds
// the BMP output's pixels as an independent decoder reads them, and the
// streamed file is the held one byte for byte.
TEST_F(PictureOutputs, PngAndTiffHoldTheBmpOutputsPixels) {
  TV_NEED_TOOL(kConvert);
  const std::string bmp = dir_ + "/out.bmp";
  ASSERT_EQ(Run({top_, bottom_, "-Out", bmp}, false).ExitStatus(), 0);
  Bitmap reference;
  ASSERT_TRUE(LoadRaster(bmp, reference));
  ASSERT_EQ(reference.Width(), 310);
  ASSERT_EQ(reference.Height(), 203);
  const std::vector<uint8_t> expected = Rgb(reference);
  for (const char* name : {"out.png", "out.tif", "out.tiff", "OUT.PNG"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    std::vector<uint8_t> files[2];
    for (const bool streamed : {false, true}) {
      const CommandLineOutcome o = Run({top_, bottom_, "-Out", path}, streamed);
      ASSERT_EQ(o.ExitStatus(), 0) << o.OutputError;
      EXPECT_TRUE(MagickRgb(path, 310, 203) == expected) << "streamed: " << streamed;
      files[streamed] = tvtest::ReadAll(path);
      std::remove(path.c_str());
    }
    EXPECT_TRUE(files[0] == files[1]) << "the streamed file differs from the held one";
    // Our own reader agrees too (the round trip the editor does).
    Bitmap back;
    tvtest::WriteAll(path, files[0]);
    ASSERT_TRUE(LoadRaster(path, back));
    EXPECT_TRUE(tvtest::SamePixels(back, reference, name));
  }
  // A save over a folder's name fails and leaves nothing behind.
  const FileResult r = SaveRaster(dir_ + "/top.jpg/x.png", reference);
  EXPECT_FALSE(r);
}

TEST_F(PictureOutputs, QualitySetsTheJpegSizeOnBothPaths) {
  const std::string out = dir_ + "/q.jpg";
  const auto bytes = [&](std::vector<std::string> extra, bool streamed, int* status = nullptr) {
    std::vector<std::string> args = {top_, bottom_, "-Out", out};
    args.insert(args.begin(), extra.begin(), extra.end());
    const CommandLineOutcome o = Run(args, streamed);
    if (status) *status = o.ExitStatus();
    std::vector<uint8_t> b = tvtest::ReadAll(out);
    std::remove(out.c_str());
    return b;
  };
  std::vector<uint8_t> at[3];
  const char* qualities[3] = {"10", "90", "100"};
  for (int i = 0; i < 3; ++i) {
    at[i] = bytes({"-Quality", qualities[i]}, false);
    EXPECT_TRUE(bytes({"-Quality", qualities[i]}, true) == at[i]) << "streamed, " << qualities[i];
  }
  EXPECT_LT(at[0].size(), at[1].size());
  EXPECT_LT(at[1].size(), at[2].size());
  EXPECT_TRUE(bytes({}, false) == at[1]) << "90 is the default";
  // The editor's saved quality does not reach a script.
  SetSavedWriteOptions({10, true});
  EXPECT_TRUE(bytes({}, true) == at[1]);
  // A bad value is reported and ignored: the quality before it stays.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"-Quality", "0"},
                                              {"-Quality", "101"},
                                              {"-Quality", "7x"},
                                              {"-Quality", "10", "-Quality", ""}}) {
    for (const bool streamed : {false, true}) {
      int status = 0;
      const std::vector<uint8_t> b = bytes(bad, streamed, &status);
      EXPECT_EQ(status, 1) << bad.back();
      EXPECT_TRUE(b == (bad.size() == 4 ? at[0] : at[1])) << bad.back();
    }
  }
  const CommandLineOutcome o = Run({top_, "-Out", out, "-Quality"}, false);
  ASSERT_EQ(o.Parse.Failures.size(), 1u);
  EXPECT_EQ(o.Parse.Failures[0], "-Quality: the JPEG quality value is missing");
}

TEST_F(PictureOutputs, GifDitheringSmoothsGradientsAndLeavesFewColoursExact) {
  const std::string gradient = Save("gradient.bmp", Gradient(256, 96));
  Bitmap few(37, 20);  // 200 colours: fits the palette
  for (int32_t y = 0; y < few.Height(); ++y)
    for (int32_t x = 0; x < few.Width(); ++x) {
      uint8_t* p = few.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>((x * 20 + y) % 200), p[1] = 3, p[2] = static_cast<uint8_t>(y);
    }
  const std::string fewPath = Save("few.bmp", few);
  const std::string out = dir_ + "/out.gif";
  const auto gif = [&](const std::string& in, std::vector<std::string> sw, Bitmap* decoded) {
    std::vector<std::string> args = {in, "-Out", out};
    args.insert(args.begin(), sw.begin(), sw.end());
    EXPECT_EQ(Run(args, true).ExitStatus(), 0);
    if (decoded) {
      EXPECT_TRUE(LoadRaster(out, *decoded));
    }
    std::vector<uint8_t> b = tvtest::ReadAll(out);
    std::remove(out.c_str());
    return b;
  };
  // At most 256 colours: exact, and the same file with dithering on or off.
  Bitmap back;
  EXPECT_TRUE(gif(fewPath, {"-Dither", "on"}, &back) == gif(fewPath, {"-Dither", "off"}, nullptr));
  EXPECT_TRUE(tvtest::SamePixels(back, few, "few colours"));
  // A gradient: dithering is on by default and leaves less banding.
  Bitmap source, dithered, plain;
  ASSERT_TRUE(LoadRaster(gradient, source));
  const std::vector<uint8_t> byDefault = gif(gradient, {}, &dithered);
  EXPECT_TRUE(gif(gradient, {"-Dither", "ON"}, nullptr) == byDefault);
  const std::vector<uint8_t> off = gif(gradient, {"-Dither", "off"}, &plain);
  EXPECT_FALSE(off == byDefault);
  const double smooth = BlurredError(source, dithered), banded = BlurredError(source, plain);
  EXPECT_LT(smooth * 2, banded) << smooth << " vs " << banded;
  // The setting turns it off; the switch wins over the setting.
  SetSavedWriteOptions({90, false});
  EXPECT_TRUE(gif(gradient, {}, nullptr) == off);
  EXPECT_TRUE(gif(gradient, {"-Dither", "on"}, nullptr) == byDefault);
  // The editor's export follows the setting as well.
  ASSERT_TRUE(SaveRaster(out, source));
  EXPECT_TRUE(tvtest::ReadAll(out) == off);
}

// Error diffusion keeps the mean: a flat grey over a black-and-white
// palette comes out with that share of white in every block, at every level.
TEST(Diffusion, KeepsTheMeanOfFlatAreas) {
  const std::vector<PixelBGR> palette = {{0, 0, 0}, {255, 255, 255}};
  for (const int level : {1, 64, 128, 200, 254}) {
    Bitmap b = tvtest::SolidBitmap(64, 64, RGBColor(level, level, level));
    const std::vector<uint8_t> idx = DiffuseToPalette(b, palette);
    ASSERT_EQ(idx.size(), 64u * 64u);
    for (int by = 0; by < 64; by += 16)
      for (int bx = 0; bx < 64; bx += 16) {
        long white = 0;
        for (int y = by; y < by + 16; ++y)
          for (int x = bx; x < bx + 16; ++x) white += idx[static_cast<size_t>(y * 64 + x)];
        EXPECT_NEAR(white * 255.0 / 256.0, level, 8.0) << level << " at " << bx << "," << by;
      }
  }
  // A colour of the palette is its own index, with nothing to carry.
  const std::vector<uint8_t> exact =
      DiffuseToPalette(tvtest::SolidBitmap(5, 3, RGBColor(255, 255, 255)), palette);
  EXPECT_EQ(std::set<uint8_t>(exact.begin(), exact.end()), std::set<uint8_t>{1});
}

// The search by cells finds what a scan of the whole palette finds, ties
// included: on a random picture and a gradient, with the quantiser's
// palette, a random one with repeated colours, and one of a single colour.
TEST(Diffusion, TheCellSearchMatchesTheFullScan) {
  std::mt19937 rng(11);
  std::vector<PixelBGR> random;
  for (int i = 0; i < 200; ++i) {
    const auto v = [&] { return static_cast<uint8_t>(rng() % 256); };
    random.push_back({v(), v(), v()});
  }
  for (int i = 0; i < 56; ++i) random.push_back(random[static_cast<size_t>(i) * 3]);
  for (const Bitmap& b : {tvtest::RandomBitmap(173, 61, 5), Gradient(190, 70)}) {
    const std::vector<PixelBGR> palettes[] = {QuantiseColours(b, 256).Palette,
                                              QuantiseColours(b, 7).Palette,
                                              random,
                                              {PixelBGR{10, 200, 30}}};
    for (const std::vector<PixelBGR>& palette : palettes)
      EXPECT_TRUE(DiffuseToPalette(b, palette) == DiffuseToPaletteByFullScan(b, palette))
          << palette.size() << " colours";
  }
}

// "--": the names after it are inputs, even one that is a switch's name;
// "-Out -" sends the whole picture, and nothing else, down a pipe.
TEST_F(PictureOutputs, FileNamesAfterDoubleDashAndAPictureDownAPipe) {
  TV_NEED_TOOL((std::string(TOLLVANE_BINARY_DIR) + "/tollvane").c_str());
  TV_NEED_TOOL(kConvert);
  const Bitmap picture = tvtest::RandomBitmap(45, 31, 3);
  Save("-Close.bmp", picture);
  // After "--" the inputs come, even after -Out.
  ASSERT_EQ(RunExe("-Out dashed.bmp -Close -- -Close.bmp", dir_), 0) << Stderr();
  Bitmap back;
  ASSERT_TRUE(LoadRaster(dir_ + "/dashed.bmp", back));
  EXPECT_TRUE(tvtest::SamePixels(back, picture, "after --"));
  // A folder named like a switch is the switch before "--", the folder after it.
  ASSERT_EQ(mkdir((dir_ + "/-Close").c_str(), 0755), 0);
  Save("-Close/in.bmp", picture);
  EXPECT_EQ(RunExe("-Out folder.bmp -Close -Inn -Close", dir_), 1) << "no layers to write";
  ASSERT_EQ(RunExe("-Out folder.bmp -Close -- -Close", dir_), 0) << Stderr();
  ASSERT_TRUE(LoadRaster(dir_ + "/folder.bmp", back));
  EXPECT_TRUE(tvtest::SamePixels(back, picture, "a folder after --"));

  // Standard output: each format is the file output's bytes; PNG without -Format.
  const std::string in = "'" + top_ + "' '" + bottom_ + "'";
  for (const char* format : {"png", "jpg", "bmp", "gif", "tif", ""}) {
    SCOPED_TRACE(format);
    const std::string ext = *format ? format : "png";
    const std::string file = dir_ + "/file." + ext;
    ASSERT_EQ(RunExe(in + " -Quality 60 -Out '" + file + "' -Close"), 0) << Stderr();
    const std::string sw = *format ? std::string(" -Format ") + format : "";
    // The help text asked for on the same line goes to stderr.
    ASSERT_EQ(RunExe(in + " -Quality 60 -Out -" + sw + " -Close /?"), 0) << Stderr();
    EXPECT_TRUE(tvtest::ReadAll(dir_ + "/stdout.bin") == tvtest::ReadAll(file));
    EXPECT_NE(Stderr().find("Commandline Options"), std::string::npos);
  }
  // Through a real pipe into an independent decoder.
  const std::string exe = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
  const std::string raw = dir_ + "/pipe.rgb";
  const std::string cmd = "env -u DISPLAY '" + exe + "' " + in + " -Out - -Format tif -Close | " +
                          kConvert + " tif:- -depth 8 rgb:'" + raw + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Bitmap reference;
  ASSERT_TRUE(LoadRaster(dir_ + "/file.bmp", reference));
  EXPECT_TRUE(tvtest::ReadAll(raw) == Rgb(reference));
  // A bad format is reported; the picture still comes, as PNG.
  EXPECT_EQ(RunExe(in + " -Out - -Format webp -Close"), 1);
  EXPECT_NE(Stderr().find("-Format \"webp\""), std::string::npos) << Stderr();
  EXPECT_TRUE(tvtest::ReadAll(dir_ + "/stdout.bin") == tvtest::ReadAll(dir_ + "/file.png"));
}

}  // namespace
