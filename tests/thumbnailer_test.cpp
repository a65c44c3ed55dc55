// The file managers' thumbnailer: size rule, block means against a model
// of their own, and the program end to end against the batch mode's output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/codecs/png_codec.h"
#include "model/codecs/raster_manager.h"
#include "test_support.h"
#include "thumbnailer/thumbnail.h"

using namespace tv;

namespace {

const std::string kBin = TOLLVANE_BINARY_DIR;

// Each source pixel goes to the last destination block whose start
// (x * sw / dw) lies at or before it; the blocks' sums and counts give
// means rounded half up.
Bitmap BlockMeansModel(const Bitmap& src, int32_t dw, int32_t dh) {
  const int32_t sw = src.Width(), sh = src.Height();
  const auto owner = [](int32_t s, int32_t srcSize, int32_t dstSize) {
    int32_t d = 0;
    while (d + 1 < dstSize && int64_t{d + 1} * srcSize / dstSize <= s) ++d;
    return d;
  };
  std::vector<uint64_t> sum(size_t(dw) * dh * 3), count(size_t(dw) * dh);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const size_t d = size_t(owner(y, sh, dh)) * dw + owner(x, sw, dw);
      ++count[d];
      for (int c = 0; c < 3; ++c) sum[d * 3 + c] += src.ScanLine(y)[x * 3 + c];
    }
  Bitmap out(dw, dh, PixelFormat::Bit24);
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      const size_t d = size_t(y) * dw + x;
      for (int c = 0; c < 3; ++c)
        out.ScanLine(y)[x * 3 + c] =
            static_cast<uint8_t>((2 * sum[d * 3 + c] + count[d]) / (2 * count[d]));
    }
  return out;
}

int RunShell(const std::string& command) {
  const int rc = std::system((command + " </dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

Bitmap ReadPngFile(const std::string& path) {
  const std::vector<uint8_t> bytes = tvtest::ReadAll(path);
  Bitmap b;
  const FileResult r = ReadPng(bytes.data(), bytes.size(), b, path);
  EXPECT_TRUE(r.Ok()) << r.Message();
  return b;
}

TEST(Thumbnail, SizeKeepsTheShapeAndNeverEnlarges) {
  struct Case {
    int32_t w, h, size, tw, th;
  } cases[] = {
      {480, 320, 128, 128, 85},                                                      // 85.33
      {320, 480, 128, 85, 128}, {480, 480, 100, 100, 100}, {100, 50, 128, 100, 50},  // fits: kept
      {128, 20, 128, 128, 20},  {1000, 1, 128, 128, 1},  // never below one pixel
      {10, 5, 3, 3, 2},                                  // 1.5 rounds to even
      {14, 5, 4, 4, 1},                                  // 1.43
  };
  for (const Case& c : cases) {
    int32_t tw = 0, th = 0;
    ThumbnailSize(c.w, c.h, c.size, tw, th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h << " in " << c.size;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h << " in " << c.size;
  }
}

TEST(Thumbnail, BlockMeansMatchTheModel) {
  struct Case {
    int32_t sw, sh, dw, dh;
  } cases[] = {{37, 23, 10, 7}, {5, 5, 2, 3}, {64, 48, 64, 48}, {301, 7, 128, 1}, {9, 200, 1, 64}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    const Bitmap src = tvtest::RandomBitmap(c.sw, c.sh, seed++);
    const std::string label = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                              std::to_string(c.dw) + "x" + std::to_string(c.dh);
    EXPECT_TRUE(tvtest::SamePixels(ShrinkByBlockMeans(src, c.dw, c.dh),
                                   BlockMeansModel(src, c.dw, c.dh), label));
  }
  // A 2 x 2 checker of black and white is 127.5 on average: rounded up.
  Bitmap checker = tvtest::SolidBitmap(2, 2, clBlack);
  for (int c = 0; c < 3; ++c) checker.ScanLine(0)[c] = checker.ScanLine(1)[3 + c] = 255;
  EXPECT_EQ(tvtest::PixelAt(ShrinkByBlockMeans(checker, 1, 1), 0, 0).R, 128);
}

class ThumbnailerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir("thumbnailer");
    // Settings and work files of these runs stay in the test's folder.
    env_ = "env -u TOLLVANE_RIZ_PASSWORD XDG_DATA_HOME='" + dir_ + "/data' HOME='" + dir_ + "' ";
    sample_ = kBin + "/sample.ris";
    thumbnailer_ = kBin + "/tollvane-thumbnailer";
    ASSERT_TRUE(Exists(sample_));
  }
  // The batch mode's flattened picture of a project.
  Bitmap Flattened(const std::string& project) {
    const std::string bmp = dir_ + "/flat.bmp";
    EXPECT_EQ(
        RunShell(env_ + "'" + kBin + "/tollvane' -Inn '" + project + "' -Out '" + bmp + "' -Close"),
        0);
    Bitmap b;
    TRasManager raster;
    EXPECT_TRUE(raster.LoadRasterFile(bmp, &b));
    return b;
  }
  std::string dir_, env_, sample_, thumbnailer_;
};

TEST_F(ThumbnailerProgram, GivesTheFlattenedPictureScaled) {
  const Bitmap flat = Flattened(sample_);
  ASSERT_TRUE(flat.HasPixels());
  // The archive form of the same project, under the default password.
  const std::string riz = dir_ + "/sample.riz";
  ASSERT_EQ(
      RunShell(env_ + "'" + kBin + "/tollvane' -Inn '" + sample_ + "' -Out '" + riz + "' -Close"),
      0);
  for (const std::string& project : {sample_, riz}) {
    for (int size : {100, 256, 1000}) {
      const std::string png = dir_ + "/thumb-" + std::to_string(size) + ".png";
      ASSERT_EQ(RunShell(env_ + "'" + thumbnailer_ + "' -s " + std::to_string(size) + " '" +
                         project + "' '" + png + "'"),
                0);
      int32_t tw = 0, th = 0;
      ThumbnailSize(flat.Width(), flat.Height(), size, tw, th);
      const Bitmap thumb = ReadPngFile(png);
      ASSERT_EQ(thumb.Width(), tw) << project << " at " << size;
      ASSERT_EQ(thumb.Height(), th) << project << " at " << size;
      EXPECT_LE(std::max(tw, th), size);
      EXPECT_TRUE(tvtest::SamePixels(thumb, BlockMeansModel(flat, tw, th),
                                     project + " at " + std::to_string(size)));
    }
  }
}

TEST_F(ThumbnailerProgram, AnUnknownPasswordOrABadFileGivesNoThumbnailAndNoQuestion) {
  const std::string locked = dir_ + "/locked.riz";
  ASSERT_EQ(RunShell("TOLLVANE_RIZ_PASSWORD=not-the-default XDG_DATA_HOME='" + dir_ + "/data' '" +
                     kBin + "/tollvane' -Inn '" + sample_ + "' -Out '" + locked + "' -Close"),
            0);
  const std::string damaged = dir_ + "/damaged.ris";
  std::vector<uint8_t> bytes = tvtest::ReadAll(sample_);
  bytes.resize(bytes.size() / 3);
  tvtest::WriteAll(damaged, bytes);
  const std::string text = dir_ + "/notes.ris";
  tvtest::WriteAll(text, {'h', 'e', 'l', 'l', 'o'});
  for (const std::string& input : {locked, damaged, text, dir_ + "/missing.ris"}) {
    const std::string png = dir_ + "/none.png";
    // `timeout`: a question would wait for an answer that never comes.
    EXPECT_EQ(RunShell(env_ + "timeout 60 '" + thumbnailer_ + "' -s 64 '" + input + "' '" + png +
                       "' 2>/dev/null"),
              1)
        << input;
    EXPECT_FALSE(Exists(png)) << input;
  }
  // The archive's own password opens it.
  EXPECT_EQ(RunShell("TOLLVANE_RIZ_PASSWORD=not-the-default XDG_DATA_HOME='" + dir_ + "/data' '" +
                     thumbnailer_ + "' '" + locked + "' '" + dir_ + "/open.png'"),
            0);
  EXPECT_EQ(ReadPngFile(dir_ + "/open.png").Width(), 128);
}

TEST_F(ThumbnailerProgram, WrongArgumentsAreRefused) {
  const std::string out = dir_ + "/x.png";
  for (const std::string& args :
       {std::string(""), "'" + sample_ + "'", "-s 0 '" + sample_ + "' '" + out + "'",
        "-s 12x '" + sample_ + "' '" + out + "'", "-s '" + sample_ + "' '" + out + "'",
        "-s 64 '" + sample_ + "' '" + out + "' extra"}) {
    EXPECT_EQ(RunShell(env_ + "'" + thumbnailer_ + "' " + args + " 2>/dev/null"), 2) << args;
    EXPECT_FALSE(Exists(out)) << args;
  }
}

}  // namespace
