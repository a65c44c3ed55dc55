// Pictures as people have them: orientation tags, transparency, colour
// profiles, CMYK and deep TIFFs, read against the decodes of Python Imaging
// and ImageMagick (tests/data/picture_fixtures.py makes both), in the
// editor's import and in the batch mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "model/batch/command_line.h"
#include "model/batch/streamed_flatten.h"
#include "model/codecs/picture_extras.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;

namespace {

// A PAM (RGB or RGB_ALPHA, 8 or 16 bits) as the fixtures' references are
// written, at 8 bits.
struct Pam {
  // depth is samples per pixel, 3 or 4; px holds w * h * depth bytes, row after row, one 8-bit
  // sample each.
  int32_t w = 0, h = 0, depth = 0;
  std::vector<uint8_t> px;
  // The offset is worked in size_t so large pictures cannot overflow int; for w 7 and depth 4,
  // pixel (2, 1) starts at (7 + 2) * 4 = 36.
  const uint8_t* At(int32_t x, int32_t y) const {
    return px.data() + (static_cast<size_t>(y) * w + x) * depth;
  }
  // A three-sample reference has no alpha, so every pixel reads as opaque 255, and MaskIsAlpha
  // then expects a full mask.
  uint8_t Alpha(int32_t x, int32_t y) const { return depth == 4 ? At(x, y)[3] : 255; }
};

// Any header it cannot use gives an empty Pam with w 0, which the tests catch with
// ASSERT_GT(ref.w, 0) or a size mismatch.
Pam ReadPam(const std::string& path) {
  const std::vector<uint8_t> d = tvtest::ReadAll(path);
  Pam p;
  const std::string text(d.begin(), d.end());
  const size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos || text.compare(0, 3, "P7\n") != 0) return p;
  // Only the text between the magic line and ENDHDR is parsed as key and value words.
  std::istringstream head(text.substr(3, end - 3));
  int maxval = 0;
  for (std::string key; head >> key;) {
    if (key == "WIDTH") head >> p.w;
    if (key == "HEIGHT") head >> p.h;
    if (key == "DEPTH") head >> p.depth;
    if (key == "MAXVAL") head >> maxval;
    // The tuple type's word is read over and dropped; depth alone tells RGB from RGB_ALPHA.
    if (key == "TUPLTYPE") head >> key;
  }
  const size_t n = static_cast<size_t>(p.w) * p.h * p.depth;
  const size_t bytes = maxval == 65535 ? 2 : 1;
  // Too short means fewer bytes than the header, the 7 of "ENDHDR\n" and n samples of one or two
  // bytes each.
  if ((maxval != 255 && maxval != 65535) || (p.depth != 3 && p.depth != 4) ||
      d.size() < end + 7 + n * bytes)
    return Pam{};
  const uint8_t* in = d.data() + end + 7;
  // Deep samples are big-endian pairs: 0x80 0x80 is 32896, and 32896 * 255 / 65535 is exactly 128.
  p.px.resize(n);
  // 16-bit samples to the nearest 8-bit level.
  for (size_t i = 0; i < n; ++i)
    p.px[i] =
        bytes == 1
            ? in[i]
            : static_cast<uint8_t>(std::lround((in[2 * i] << 8 | in[2 * i + 1]) * 255.0 / 65535.0));
  return p;
}

// The colour of `b` against the reference: largest and mean difference.
::testing::AssertionResult ColoursNear(const Bitmap& b, const Pam& ref, int maxError,
                                       double meanError, const std::string& label) {
  // Sizes are checked first so the pixel loops never index past either picture.
  if (b.Width() != ref.w || b.Height() != ref.h)
    return ::testing::AssertionFailure() << label << ": " << b.Width() << " x " << b.Height()
                                         << ", expected " << ref.w << " x " << ref.h;
  int worst = 0;
  double sum = 0;
  for (int32_t y = 0; y < ref.h; ++y)
    for (int32_t x = 0; x < ref.w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Bitmap rows hold blue, green, red, so reference channel c sits at byte 3x + 2 - c; red,
        // c 0, is byte 3x + 2.
        const int d = std::abs(b.ScanLine(y)[3 * x + 2 - c] - ref.At(x, y)[c]);
        worst = std::max(worst, d);
        sum += d;
      }
  // The mean runs over all 3 * w * h channel differences.
  const double mean = sum / (3.0 * ref.w * ref.h);
  // With maxError 0 and meanError 1e-9, as most tests pass, only an exact match succeeds, since
  // the mean must then be 0.
  if (worst <= maxError && mean < meanError) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << label << ": largest difference " << worst << ", mean " << mean;
}

::testing::AssertionResult MaskIsAlpha(const Bitmap& mask, const Pam& ref,
                                       const std::string& label) {
  if (mask.Width() != ref.w || mask.Height() != ref.h)
    return ::testing::AssertionFailure()
           << label << ": the mask is " << mask.Width() << " x " << mask.Height();
  // All three mask channels must equal the reference alpha; the first mismatch is reported with
  // its place and both values.
  for (int32_t y = 0; y < ref.h; ++y)
    for (int32_t x = 0; x < ref.w; ++x)
      for (int c = 0; c < 3; ++c)
        if (mask.ScanLine(y)[3 * x + c] != ref.Alpha(x, y))
          return ::testing::AssertionFailure()
                 << label << ": mask (" << x << ", " << y << ") channel " << c << " is "
                 << int{mask.ScanLine(y)[3 * x + c]} << ", alpha " << int{ref.Alpha(x, y)};
  return ::testing::AssertionSuccess();
}

class PictureImport : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_NEED_TOOL("/usr/bin/python3");
    TV_NEED_TOOL("/usr/bin/convert");
    // The fixtures are made once per test program: dir() stays empty until the script has
    // succeeded, so later tests reuse the folder and a failed run is retried by the next test.
    if (dir().empty()) {
      const std::string d = tvtest::TempDir("picture_import");
      const std::string cmd =
          "/usr/bin/python3 " TOLLVANE_TEST_DATA "/picture_fixtures.py " + d + " /usr/bin/convert";
      // The script writes each picture and its .pam reference into d; a nonzero exit fails the
      // setup.
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      dir() = d;
    }
  }
  // A function-local static keeps the folder across all tests of the fixture.
  static std::string& dir() {
    static std::string d;
    return d;
  }
  static std::string At(const std::string& name) { return dir() + "/" + name; }

  // The batch run's flattened picture, held and streamed.
  static Bitmap Batch(std::vector<std::string> args, bool streamed) {
    // An argument starting with @ names a fixture file: "@o6.jpg" becomes the fixture folder's
    // o6.jpg.
    for (std::string& a : args)
      if (!a.empty() && a[0] == '@') a = At(a.substr(1));
    // Held and streamed runs write different names, and each output is loaded, then removed.
    const std::string out = At(streamed ? "streamed.bmp" : "held.bmp");
    args.insert(args.end(), {"-Out", out});
    TRasImageManager manager;
    TRasImageList list;
    // Any message the command line shows counts as a test failure.
    const CommandLineMessageSink show = [](const std::string& text, const std::string&) {
      ADD_FAILURE() << text;
    };
    if (streamed)
      RunCommandLineStreamed(manager, args, list, RGBColor(1, 2, 3), show);
    else
      RunCommandLine(manager, args, list, RGBColor(1, 2, 3), show);
    Bitmap b;
    EXPECT_TRUE(LoadRaster(out, b)) << out;
    std::remove(out.c_str());
    return b;
  }
};

TEST_F(PictureImport, EightOrientationsInJpegPngAndTiffComeUprightAsPythonImagingTurnsThem) {
  for (const char* ext : {"jpg", "png", "tif"})
    for (int o = 1; o <= 8; ++o) {
      const std::string name = "o" + std::to_string(o) + "." + ext;
      const Pam ref = ReadPam(At(name + ".pam"));
      ASSERT_GT(ref.w, 0) << name;
      Bitmap b, alpha;
      ASSERT_TRUE(LoadRaster(At(name), b, &alpha)) << name;
      // Every channel must equal the reference: orientations are plain pixel moves, with no
      // resampling.
      EXPECT_TRUE(ColoursNear(b, ref, 0, 1e-9, name));
      EXPECT_FALSE(alpha.HasPixels()) << name;
    }
}

TEST_F(PictureImport, TheBatchModeTurnsAsTheEditorDoesHeldAndStreamed) {
  for (const char* name : {"o6.jpg", "o7.jpg", "o3.jpg", "o8.png", "o5.tif"}) {
    const Pam ref = ReadPam(At(std::string(name) + ".pam"));
    for (const bool streamed : {false, true}) {
      // Alone (a streamed top layer) and over a layer below it.
      EXPECT_TRUE(ColoursNear(Batch({"-Inn", std::string("@") + name}, streamed), ref, 0, 1e-9,
                              std::string(name) + (streamed ? " streamed" : " held")));
      // The result takes the larger of each side, so o1.png, the layer below, must be 7 by 5.
      const Bitmap over = Batch({"-Inn", std::string("@") + name, "@o1.png"}, streamed);
      EXPECT_EQ(over.Width(), std::max(ref.w, 7)) << name;
      EXPECT_EQ(over.Height(), std::max(ref.h, 5)) << name;
      // Only red, byte 3x + 2, is checked, over the turned picture's area, where the opaque top
      // layer alone shows.
      for (int32_t y = 0; y < ref.h; ++y)
        for (int32_t x = 0; x < ref.w; ++x)
          ASSERT_EQ(over.ScanLine(y)[3 * x + 2], ref.At(x, y)[0]) << name << " " << x << "," << y;
    }
  }
}

TEST_F(PictureImport, TransparencyBecomesTheMaskAndTheColourUnderItIsKept) {
  for (const char* name : {"hole.png", "palette.png", "hole.gif", "hole.tif", "hole.webp"}) {
    const Pam ref = ReadPam(At(std::string(name) + ".pam"));
    ASSERT_EQ(ref.depth, 4) << name;
    TRasImageManager m;
    TRasImageList list;
    ASSERT_TRUE(m.ImportImage(At(name), list, true)) << name;
    ASSERT_EQ(list.size(), 1u);
    // The colour under transparent pixels must equal the reference too, not be cleared.
    EXPECT_TRUE(ColoursNear(*list[0]->Image, ref, 0, 1e-9, name));
    ASSERT_TRUE(list[0]->Mask) << name;
    EXPECT_TRUE(MaskIsAlpha(*list[0]->Mask, ref, name));
  }
  // Opaque files get no mask from the file.
  for (const char* name : {"opaque.png", "o1.tif", "o1.jpg"}) {
    Bitmap b, alpha;
    ASSERT_TRUE(LoadRaster(At(name), b, &alpha)) << name;
    EXPECT_FALSE(alpha.HasPixels()) << name;
  }
}

TEST_F(PictureImport, AHoleShowsTheLayerBelowAndALaterMaskReplacesTheAlpha) {
  const Pam hole = ReadPam(At("hole.png.pam"));
  const TColor below = RGBColor(1, 200, 3);
  ASSERT_TRUE(SaveRaster(At("below.bmp"), tvtest::SolidBitmap(9, 7, below)));
  ASSERT_TRUE(SaveRaster(At("white.bmp"), tvtest::SolidBitmap(9, 7, RGBColor(255, 255, 255))));
  // d is the colour below in the byte order of a scanline, so d[c] pairs with output byte 3x + c.
  const uint8_t d[3] = {3, 200, 1};  // blue, green, red
  for (const bool streamed : {false, true}) {
    const Bitmap out = Batch({"-Inn", "@hole.png", "@below.bmp"}, streamed);
    ASSERT_EQ(out.Width(), 9);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x)
        for (int c = 0; c < 3; ++c) {
          // Mask blend: (S*M*A + D*(65025 - M*A) + 32512) / 65025, layer alpha 255.
          const uint32_t s = hole.At(x, y)[2 - c], m = hole.Alpha(x, y) * 255u;
          const uint32_t want = (s * m + d[c] * (65025 - m) + 32512) / 65025;
          ASSERT_EQ(out.ScanLine(y)[3 * x + c], want)
              << (streamed ? "streamed " : "held ") << x << "," << y << " channel " << c;
        }
    // A mask given after the input replaces its alpha: the colour under the
    // hole shows as the file has it.
    const Bitmap masked =
        Batch({"-Inn", "@hole.png", "-Msk", "@white.bmp", "-Inn", "@below.bmp"}, streamed);
    // The white mask is fully opaque, so the hole's stored colour covers the layer below exactly.
    EXPECT_TRUE(ColoursNear(masked, hole, 0, 1e-9, "masked"));
  }
}

TEST_F(PictureImport, EmbeddedProfilesAreConvertedAsImageMagickConvertsThem) {
  // Adobe RGB in a JPEG (in several APP2 chunks), a PNG and a TIFF; CMYK.
  for (const char* name : {"adobe.jpg", "adobe.png", "adobe.tif", "cmyk.jpg"}) {
    const Pam ref = ReadPam(At(std::string(name) + ".pam"));
    Bitmap b;
    ASSERT_TRUE(LoadRaster(At(name), b)) << name;
    // Colour conversion may round differently: up to 3 levels on one channel, under 1 on average.
    EXPECT_TRUE(ColoursNear(b, ref, 3, 1.0, name));
  }
  // The profile matters: the same picture without one is far off...
  Bitmap plain, broken;
  ASSERT_TRUE(LoadRaster(At("plain.jpg"), plain));
  // The same picture without a profile misses that tolerance, so the conversion is what brings the
  // others near.
  EXPECT_FALSE(ColoursNear(plain, ReadPam(At("adobe.jpg.pam")), 3, 1.0, "plain"));
  // ... and a damaged profile leaves the picture as it is stored.
  ASSERT_TRUE(LoadRaster(At("broken_profile.jpg"), broken));
  // A damaged profile must give the same pixels as no profile at all.
  EXPECT_TRUE(tvtest::SamePixels(broken, plain, "broken profile"));
}

TEST_F(PictureImport, DeepTiffsWithAlphaOrPlanesRoundAsImageMagickDoes) {
  for (const char* name : {"deep.tif", "deep_planar.tif", "deep_rgb_planar.tif"}) {
    const Pam ref = ReadPam(At(std::string(name) + ".pam"));
    ASSERT_GT(ref.w, 0) << name;
    Bitmap b, alpha;
    ASSERT_TRUE(LoadRaster(At(name), b, &alpha)) << name;
    EXPECT_TRUE(ColoursNear(b, ref, 0, 1e-9, name));
    // Only references with alpha expect a mask; the others must leave alpha empty.
    if (ref.depth == 4)
      EXPECT_TRUE(MaskIsAlpha(alpha, ref, name));
    else
      EXPECT_FALSE(alpha.HasPixels()) << name;
  }
}

TEST_F(PictureImport, DamagedOrientationTagsAreIgnored) {
  // A little-endian block: header, IFD at 8 with one entry.
  const auto block = [](uint16_t tag, uint16_t type, uint32_t count, uint16_t value,
                        uint32_t ifd = 8, uint16_t entries = 1) {
    // The block is 22 bytes: "II", 42, a four-byte IFD offset, a two-byte entry count, then one
    // entry of tag, type, four-byte count and a two-byte value padded to four.
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(ifd >> (8 * i)));
    b.insert(b.end(), {static_cast<uint8_t>(entries), static_cast<uint8_t>(entries >> 8)});
    b.insert(b.end(), {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                       static_cast<uint8_t>(type), 0});
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    b.insert(b.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), 0, 0});
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int want;
  };
  // 0x112 is the EXIF orientation tag and type 3 a TIFF SHORT, the only form accepted.
  std::vector<uint8_t> truncated = block(0x112, 3, 1, 6);
  // Dropping 3 bytes cuts the entry's value field short.
  truncated.resize(truncated.size() - 3);
  // The same one-entry block in big-endian order, with value 8 in the first two value bytes.
  const std::vector<uint8_t> bigEndian = {'M',  'M', 0, 42, 0, 0, 0, 8, 0, 1, 1,
                                          0x12, 0,   3, 0,  0, 0, 1, 0, 8, 0, 0};
  // 1, upright, is the answer whenever the tag is missing, malformed or out of range.
  const Case cases[] = {
      {"a good tag", block(0x112, 3, 1, 6), 6},
      {"big-endian", bigEndian, 8},
      {"another tag only", block(0x110, 3, 1, 6), 1},
      {"value 0", block(0x112, 3, 1, 0), 1},
      {"value 9", block(0x112, 3, 1, 9), 1},
      {"a long, not a short", block(0x112, 4, 1, 6), 1},
      {"two values", block(0x112, 3, 2, 6), 1},
      {"the entry cut short", truncated, 1},
      {"the IFD beyond the block", block(0x112, 3, 1, 6, 0xFFFFFFF0u), 1},
      {"more entries than the block holds", block(0x112, 2, 1, 6, 8, 0xFFFF), 1},
      {"no header", {'I', 'I', 42}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExifOrientation(c.bytes.data(), c.bytes.size()), c.want) << c.what;
  // A JPEG whose EXIF block points its IFD past the segment opens unturned.
  std::vector<uint8_t> jpeg = tvtest::ReadAll(At("o6.jpg"));
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0};
  auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(exif), std::end(exif));
  ASSERT_NE(at, jpeg.end());
  // at points at "Exif\0\0"; the TIFF header follows 6 bytes on, and its IFD offset 4 bytes
  // further, set here to all 0xFF.
  std::memset(&*at + 6 + 4, 0xFF, 4);
  tvtest::WriteAll(At("damaged_exif.jpg"), jpeg);
  Bitmap b;
  ASSERT_TRUE(LoadRaster(At("damaged_exif.jpg"), b));
  // Ignoring the tag means the picture matches the upright o1 reference exactly.
  EXPECT_TRUE(ColoursNear(b, ReadPam(At("o1.jpg.pam")), 0, 1e-9, "damaged EXIF"));
}

}  // namespace
