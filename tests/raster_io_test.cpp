// Raster import and export: pictures made by the reference encoders (cjpeg,
// libpng, giflib, libtiff, hand-built bytes for the GraphicsMagick formats)
// read back as their source pixels (djpeg's for JPEG); writers by
// extension; the layer manager's import operations; damaged pictures.
#include <gif_lib.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/average_color.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

namespace {

using tv::Bitmap;

using tvtest::ReadAll;
using tvtest::WriteAll;

// A picture with smooth areas and noise, so that codecs have work to do.
Bitmap Pattern(int32_t w, int32_t h, uint32_t seed) {
  // Channel 0 ramps from 0 to 255 across the width and channel 1 down the height; max(1, w - 1)
  // avoids dividing by zero for a size of 1. Channel 2 is x × y cut to a byte, with some of its
  // low 5 bits flipped at random.
  Bitmap b(w, h);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<uint8_t>((x * y) ^ (rng() & 31));
    }
  return b;
}

// Writes a binary P6 file, swapping each pixel's B, G, R bytes into the R, G, B order the format
// stores.
void WritePpm(const Bitmap& b, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f, "P6\n%d %d\n255\n", b.Width(), b.Height());
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      const uint8_t rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

// Reads the P6 (or P5) output of djpeg.
Bitmap ReadPnm(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  char magic[3] = {};
  int w = 0, h = 0, max = 0;
  // Reads the magic, width, height and maxval. A failed open or header gives back an empty Bitmap.
  if (!f || std::fscanf(f, "%2s %d %d %d", magic, &w, &h, &max) != 4) return {};
  // Skips the single whitespace byte after maxval, where the binary samples begin.
  std::fgetc(f);
  Bitmap b(w, h);
  // P5 grey files have one byte per pixel, which is copied to all three channels.
  const bool grey = magic[1] == '5';
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t rgb[3];
      if (grey)
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(std::fgetc(f));
      else if (std::fread(rgb, 1, 3, f) != 3)
        break;
      uint8_t* p = b.ScanLine(y) + 3 * x;
      // Back from R, G, B to the bitmap's B, G, R order.
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
    }
  std::fclose(f);
  return b;
}

TEST(RasterRead, JpegEqualsDjpeg) {
  TV_NEED_TOOL("/usr/bin/cjpeg");
  TV_NEED_TOOL("/usr/bin/djpeg");
  const std::string dir = tvtest::TempDir("jpeg_read");
  WritePpm(Pattern(37, 23, 1), dir + "/src.ppm");
  // Each option set makes a differently encoded file: grey, progressive, no chroma subsampling,
  // low quality with optimised tables, and a restart interval of one row. The decoded picture must
  // equal djpeg's output exactly.
  const char* options[] = {
      "", "-grayscale", "-progressive", "-sample 1x1", "-quality 40 -optimize", "-restart 1"};
  int i = 0;
  for (const char* opt : options) {
    SCOPED_TRACE(opt);
    const std::string jpg = dir + "/p" + std::to_string(i++) + ".jpg";
    ASSERT_EQ(std::system(("/usr/bin/cjpeg " + std::string(opt) + " -outfile " + jpg + " " + dir +
                           "/src.ppm")
                              .c_str()),
              0);
    // djpeg -pnm writes P5 for a grey file and P6 otherwise, and ReadPnm handles both.
    ASSERT_EQ(std::system(("/usr/bin/djpeg -pnm -outfile " + jpg + ".pnm " + jpg).c_str()), 0);
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(jpg, got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, ReadPnm(jpg + ".pnm"), opt));
  }
}

TEST(RasterWrite, JpegIsCjpegAtQuality90) {
  TV_NEED_TOOL("/usr/bin/cjpeg");
  const std::string dir = tvtest::TempDir("jpeg_write");
  const Bitmap b = Pattern(41, 19, 2);
  WritePpm(b, dir + "/src.ppm");
  ASSERT_EQ(
      std::system(
          ("/usr/bin/cjpeg -quality 90 -outfile " + dir + "/ref.jpg " + dir + "/src.ppm").c_str()),
      0);
  // The mixed-case ".Jpg" must still pick the JPEG writer, and the bytes it writes must equal
  // cjpeg's at quality 90.
  ASSERT_TRUE(tv::SaveRaster(dir + "/OUT.Jpg", b));
  EXPECT_EQ(ReadAll(dir + "/OUT.Jpg"), ReadAll(dir + "/ref.jpg"));
}

// ---- PNG, GIF and TIFF written by their own libraries from known pixels.

struct PngCase {
  const char* name;
  int colorType;
  int depth;
  bool interlace;
  bool trns;
};

// Writes w × h random samples with libpng in the case's colour type and depth. It fills expected
// with the 24-bit pixels a reader should produce from them.
void WritePng(const std::string& path, const PngCase& c, int32_t w, int32_t h, Bitmap& expected) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, c.depth, c.colorType,
               c.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The seed follows the colour type and depth, so each case gets its own samples and palette.
  std::mt19937 rng(static_cast<uint32_t>(c.colorType * 100 + c.depth));
  png_color pal[16];
  for (auto& p : pal)
    p = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  if (c.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, pal, 16);
  // All 16 tRNS entries are 0, making every palette colour fully transparent. Yet expected holds
  // the plain palette colours, so the reader is held to dropping transparency.
  png_byte alpha[16];
  std::memset(alpha, 0, sizeof alpha);
  if (c.trns) png_set_tRNS(png, info, alpha, 16, nullptr);
  png_write_info(png, info);
  const int channels = c.colorType == PNG_COLOR_TYPE_RGB          ? 3
                       : c.colorType == PNG_COLOR_TYPE_RGBA       ? 4
                       : c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
  // Bytes per row are rounded up: grey1 at w = 19 needs 19 bits, so 3 bytes.
  const size_t rowBytes = (static_cast<size_t>(w) * channels * c.depth + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(rowBytes, 0));
  expected = Bitmap(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* e = expected.ScanLine(y) + 3 * x;
      std::vector<uint32_t> s(channels);
      // Each sample is masked to depth bits: 0 or 1 for depth 1, up to 65535 for depth 16.
      for (auto& v : s) v = rng() & ((1u << c.depth) - 1);
      auto to8 = [&](uint32_t v) -> uint8_t {
        const uint32_t max = (1u << c.depth) - 1;
        // Computes v × 255 / max, rounded to nearest. Depth 4 with v = 7 gives (3570 + 15) / 30 =
        // 119. Depth 16 with v = 32768 gives 16777215 / 131070 = 128. The products stay below
        // 2^32.
        return static_cast<uint8_t>((v * 255 * 2 + max) / (2 * max));  // rounded scaling
      };
      if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Keeps the index within the 16 palette entries.
        s[0] &= 15;
        e[0] = pal[s[0]].blue, e[1] = pal[s[0]].green, e[2] = pal[s[0]].red;
      } else if (channels >= 3) {
        // Samples come as R, G, B, then alpha, which is not used here, and they go in reversed.
        // Grey and grey-alpha use the first sample for all three channels.
        e[0] = to8(s[2]), e[1] = to8(s[1]), e[2] = to8(s[0]);
      } else {
        e[0] = e[1] = e[2] = to8(s[0]);
      }
      for (int k = 0; k < channels; ++k) {
        const size_t bit = (static_cast<size_t>(x) * channels + k) * c.depth;
        // Sixteen-bit samples are stored high byte first.
        if (c.depth == 16) {
          rows[y][bit / 8] = static_cast<uint8_t>(s[k] >> 8);
          rows[y][bit / 8 + 1] = static_cast<uint8_t>(s[k]);
        } else {
          // Smaller depths pack from the high bit down: depth 4 puts pixel 0 at shift 4 and pixel
          // 1 at shift 0 of the same byte.
          rows[y][bit / 8] |= static_cast<uint8_t>(s[k] << (8 - c.depth - bit % 8));
        }
      }
    }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  png_write_image(png, ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(RasterRead, PngEqualsItsSourcePixels) {
  const std::string dir = tvtest::TempDir("png_read");
  const PngCase cases[] = {
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
      {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
      {"palette4 tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
      {"grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"rgb8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap expected, got;
    // The 19 × 11 size makes sub-byte rows end inside a byte.
    WritePng(dir + "/p.png", c, 19, 11, expected);
    const tv::FileResult r = tv::LoadRaster(dir + "/p.png", got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, expected, c.name));
  }
}

TEST(RasterRead, GifFirstFrameOnTheScreen) {
  const std::string dir = tvtest::TempDir("gif_read");
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    // A 23 × 17 screen with a 15 × 13 frame at (3, 2), so the screen shows around the frame on
    // every side.
    const int sw = 23, sh = 17, fl = 3, ft = 2, fw = 15, fh = 13;
    GifColorType colours[16];
    std::mt19937 rng(7);
    for (auto& c : colours)
      c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    int err = 0;
    const std::string path = dir + "/p.gif";
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    ASSERT_TRUE(gif);
    // Colour resolution 4 and background index 5, with the 16-colour map as the screen's global
    // map. The frame gets no local map.
    ASSERT_EQ(EGifPutScreenDesc(gif, sw, sh, 4, 5, map), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, fl, ft, fw, fh, interlaced, nullptr), GIF_OK);
    std::vector<std::vector<GifPixelType>> idx(fh, std::vector<GifPixelType>(fw));
    for (auto& row : idx)
      for (auto& v : row) v = static_cast<GifPixelType>(rng() & 15);
    std::vector<int> order;
    if (interlaced) {
      // Interlaced rows go in file order: every 8th row from 0, every 8th from 4, every 4th from
      // 2, then every 2nd from 1. The reader has to put them back in place.
      for (int p : {0, 4, 2, 1})
        for (int y = p; y < fh; y += (p == 0 || p == 4) ? 8 : p == 2 ? 4 : 2) order.push_back(y);
    } else {
      for (int y = 0; y < fh; ++y) order.push_back(y);
    }
    for (int y : order) ASSERT_EQ(EGifPutLine(gif, idx[y].data(), fw), GIF_OK);
    ASSERT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    GifFreeMapObject(map);

    Bitmap expected(sw, sh);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        const bool in = x >= fl && x < fl + fw && y >= ft && y < ft + fh;
        // Screen pixels outside the frame must come out as background colour 5.
        const GifColorType& c = colours[in ? idx[y - ft][x - fl] : 5];  // background 5
        uint8_t* p = expected.ScanLine(y) + 3 * x;
        p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
      }
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(path, got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, expected));
  }
}

TEST(RasterRead, TiffEqualsItsSourcePixels) {
  const std::string dir = tvtest::TempDir("tiff_read");
  struct Case {
    const char* name;
    bool tiled;
    bool palette;
    uint16_t orientation;
  };
  const Case cases[] = {{"rgb strips", false, false, ORIENTATION_TOPLEFT},
                        {"rgb tiles", true, false, ORIENTATION_TOPLEFT},
                        {"palette", false, true, ORIENTATION_TOPLEFT},
                        {"bottom-left", false, false, ORIENTATION_BOTLEFT}};
  const uint32_t w = 21, h = 150;  // more rows than one band of the reader
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/p.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.palette ? 1 : 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, c.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    std::vector<uint16_t> pr(256), pg(256), pb(256);
    std::mt19937 rng(3);
    // Multiplying by 257 makes >> 8 give the byte back: 200 × 257 = 51400, and 51400 >> 8 = 200.
    for (int i = 0; i < 256; ++i)  // 16-bit entries that scale to exact 8-bit values
      pr[i] = static_cast<uint16_t>((rng() & 255) * 257),
      pg[i] = static_cast<uint16_t>((rng() & 255) * 257),
      pb[i] = static_cast<uint16_t>((rng() & 255) * 257);
    if (c.palette) TIFFSetField(t, TIFFTAG_COLORMAP, pr.data(), pg.data(), pb.data());
    const int spp = c.palette ? 1 : 3;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * spp);
    for (auto& v : raw) v = static_cast<uint8_t>(rng());
    if (c.tiled) {
      // With 16 × 16 tiles, the 21-pixel width and 150 rows need partial tiles at the right and
      // bottom edges, which are padded with zeros.
      TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
      std::vector<uint8_t> tile(16 * 16 * spp);
      for (uint32_t ty = 0; ty < h; ty += 16)
        for (uint32_t tx = 0; tx < w; tx += 16) {
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t y = 0; y < 16 && ty + y < h; ++y)
            for (uint32_t x = 0; x < 16 && tx + x < w; ++x)
              std::memcpy(&tile[(y * 16 + x) * spp], &raw[((ty + y) * w + tx + x) * spp], spp);
          TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
        }
    } else {
      // Ten-row strips, LZW compressed as set above.
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 10);
      for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, &raw[y * w * spp], y, 0);
    }
    TIFFClose(t);
    Bitmap expected(static_cast<int32_t>(w), static_cast<int32_t>(h));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* s = &raw[(y * w + x) * spp];
        // A bottom-left file shows its first row at the bottom, so row y lands at h - 1 - y.
        const uint32_t shownY = c.orientation == ORIENTATION_BOTLEFT ? h - 1 - y : y;
        uint8_t* p = expected.ScanLine(static_cast<int32_t>(shownY)) + 3 * x;
        // Palette pixels take the top byte of each colormap entry. RGB samples are stored R, G, B
        // and go in reversed.
        if (c.palette)
          p[0] = pb[s[0]] >> 8, p[1] = pg[s[0]] >> 8, p[2] = pr[s[0]] >> 8;
        else
          p[0] = s[2], p[1] = s[1], p[2] = s[0];
      }
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(path, got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, expected, c.name));
  }
}

// Formats of the GraphicsMagick coders, from hand-built bytes; content
// decides before the extension.
TEST(RasterRead, OtherFormatsAndTheChoiceOfReader) {
  const std::string dir = tvtest::TempDir("other_read");
  const Bitmap src = Pattern(9, 5, 4);
  WritePpm(src, dir + "/p.ppm");
  // Uncompressed 24-bit Truevision file: 18-byte header, bottom-up BGR rows.
  std::vector<uint8_t> tga(18, 0);
  // Image type 2 goes at byte 2. The width 9 and height 5 of src go in the low bytes at offsets 12
  // and 14, and offset 16 gets the 24 bits per pixel. Rows go in from the bottom, already in B, G,
  // R order.
  tga[2] = 2;
  tga[12] = 9, tga[14] = 5, tga[16] = 24;
  for (int32_t y = src.Height() - 1; y >= 0; --y)
    tga.insert(tga.end(), src.ScanLine(y), src.ScanLine(y) + 3 * src.Width());
  WriteAll(dir + "/p.TGA", tga);
  // Netpbm content under a misleading name is still read by content.
  std::filesystem::copy_file(dir + "/p.ppm", dir + "/ppm-named.jpg");
  for (const char* name : {"p.ppm", "p.TGA", "ppm-named.jpg"}) {
    SCOPED_TRACE(name);
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(dir + "/" + name, got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, src, name));
  }
  WriteAll(dir + "/notes.xyz", {'h', 'e', 'l', 'l', 'o'});
  Bitmap got;
  // Content that no reader knows is refused, and so is a missing file.
  EXPECT_FALSE(tv::LoadRaster(dir + "/notes.xyz", got));
  EXPECT_FALSE(tv::LoadRaster(dir + "/missing.bmp", got));
  // Scripts and vector formats that reach other files or programs are not read.
  WriteAll(dir + "/x.mvg",
           {'v', 'i', 'e', 'w', 'b', 'o', 'x', ' ', '0', ' ', '0', ' ', '1', ' ', '1', '\n'});
  // The MVG text is refused even though it is a valid one-line viewbox.
  EXPECT_FALSE(tv::LoadRaster(dir + "/x.mvg", got));
  tv::TRasManager rm;
  // The manager refuses a null destination, and LastError is empty after a successful load.
  EXPECT_FALSE(rm.LoadRasterFile(dir + "/p.ppm", nullptr));
  EXPECT_TRUE(rm.LoadRasterFile(dir + "/p.ppm", &got));
  EXPECT_TRUE(rm.LastError.empty());
}

TEST(RasterWrite, WritersByExtension) {
  const std::string dir = tvtest::TempDir("raster_write");
  const Bitmap b = Pattern(13, 9, 5);
  tv::TRasManager rm;
  // ".jpeg" and ".pcx" are refused and no file is created for them, while ".Jpg" below is written.
  EXPECT_FALSE(rm.SaveRasterFile(dir + "/out.jpeg", &b));
  EXPECT_FALSE(rm.SaveRasterFile(dir + "/out.pcx", &b));
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.jpeg"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.pcx"));
  const Bitmap empty;
  EXPECT_FALSE(rm.SaveRasterFile(dir + "/e.bmp", &empty));
  EXPECT_FALSE(rm.SaveRasterFile(dir + "/e.bmp", nullptr));
  // Missing folders on the path are created. The result starts with 0xFF, as a JPEG file does.
  ASSERT_TRUE(rm.SaveRasterFile(dir + "/new/folder/OUT.Jpg", &b)) << rm.LastError;
  EXPECT_EQ(ReadAll(dir + "/new/folder/OUT.Jpg")[0], 0xFF);
  // An unchanged picture exported to BMP is the same file.
  ASSERT_TRUE(rm.SaveRasterFile(dir + "/a.BMP", &b));
  Bitmap back;
  ASSERT_TRUE(rm.LoadRasterFile(dir + "/a.BMP", &back));
  EXPECT_TRUE(tvtest::SamePixels(back, b));
  ASSERT_TRUE(rm.SaveRasterFile(dir + "/b.bmp", &back));
  EXPECT_EQ(ReadAll(dir + "/a.BMP"), ReadAll(dir + "/b.bmp"));
  // GIF: at most 256 colours come back exactly.
  Bitmap few(31, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 31; ++x) {
      uint8_t* p = few.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 8), p[1] = static_cast<uint8_t>(y * 30), p[2] = 77;
    }
  ASSERT_TRUE(rm.SaveRasterFile(dir + "/few.Gif", &few));
  ASSERT_TRUE(rm.LoadRasterFile(dir + "/few.Gif", &back));
  EXPECT_TRUE(tvtest::SamePixels(back, few));
}

// More than 256 colours in a narrow range: an adaptive palette follows them
// closely, where a fixed palette would be off by tens of levels.
TEST(RasterWrite, GifPaletteAdaptsToThePicture) {
  const std::string dir = tvtest::TempDir("gif_adaptive");
  Bitmap b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      // Blue spans 100..131, green 60..91 and red 130..145. No byte of the picture read back may
      // differ from its source by more than 8.
      p[0] = static_cast<uint8_t>(100 + x / 2), p[1] = static_cast<uint8_t>(60 + y / 2),
      p[2] = static_cast<uint8_t>(130 + (x + y) / 8);
    }
  ASSERT_TRUE(tv::SaveRaster(dir + "/g.gif", b));
  Bitmap back;
  ASSERT_TRUE(tv::LoadRaster(dir + "/g.gif", back));
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < 64 * 3; ++i)
      worst = std::max(worst, std::abs(back.ScanLine(y)[i] - b.ScanLine(y)[i]));
  EXPECT_LE(worst, 8);
}

TEST(RasterWrite, FailedExportKeepsThePreviousFile) {
  const std::string dir = tvtest::TempDir("raster_atomic");
  const Bitmap small = Pattern(4, 4, 1), big = Pattern(400, 400, 2);
  for (const char* name : {"p.bmp", "p.jpg", "p.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    ASSERT_TRUE(tv::SaveRaster(path, small));
    const auto before = ReadAll(path);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old, lim;
    getrlimit(RLIMIT_FSIZE, &old);
    lim = old;
    // A 4096-byte file-size limit makes the 400 × 400 save fail part way in each format. The old
    // limit is restored before anything is checked.
    lim.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &lim);
    const tv::FileResult r = tv::SaveRaster(path, big);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r);
    // The earlier small file must be intact after the failed save.
    EXPECT_EQ(ReadAll(path), before);
  }
  // The folder must hold only the three pictures afterwards, so the failed saves leave no other
  // files behind.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);
}

// ---- The layer manager's import operations.

TEST(RasterImport, ImportImageFilePlacesAndNamesTheLayer) {
  const std::string dir = tvtest::TempDir("import");
  const Bitmap b = Pattern(12, 8, 6);
  ASSERT_TRUE(tv::SaveRaster(dir + "/Photo.JPG", b));
  tv::TRasImageManager m;
  tv::TRasImageList list;
  // On an empty list the third argument makes no difference, and one layer is added.
  EXPECT_TRUE(m.ImportImageFile(dir + "/Photo.JPG", list, false));  // empty list: either way
  ASSERT_EQ(list.size(), 1u);
  // A blank layer is pushed. After the next import and the append, the list holds four layers,
  // with the appended layer last.
  list.push_back(std::make_unique<tv::TRasImage>());
  EXPECT_TRUE(m.ImportImageFile(dir + "/Photo.JPG", list, false));
  EXPECT_EQ(list[0]->Name, "Photo");
  EXPECT_EQ(list[0]->FileName, dir + "/Photo.JPG");
  // FileSize is the file's size in bytes, as an int32_t.
  EXPECT_EQ(list[0]->FileSize,
            static_cast<int32_t>(std::filesystem::file_size(dir + "/Photo.JPG")));
  EXPECT_EQ(list[0]->Width, 12);
  EXPECT_EQ(list[0]->Height, 8);
  // The imported layer carries its picture's mean colour, not black.
  tv::PixelBGR mean{};
  // AverageColor must equal the mean GetAverageColor computes from the image. Pattern is not
  // black, so that mean is nonzero.
  tv::GetAverageColor(*list[0]->Image, mean);
  EXPECT_EQ(list[0]->AverageColor, mean);
  EXPECT_NE(mean, tv::PixelBGR{});
  EXPECT_EQ(list[0]->Alpha, 255);
  EXPECT_EQ(list[0]->TransparentColor, tv::clNone);
  EXPECT_EQ(list[0]->Image->GetPixelFormat(), tv::PixelFormat::Bit24);
  EXPECT_TRUE(m.AppendImageFile(dir + "/Photo.JPG", list));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3]->Name, "Photo");
  // Excluded types are refused before the file is opened.
  WriteAll(dir + "/notes.TXT", {1});
  // scene.ris holds valid JPEG bytes, yet it is refused by its extension, like notes.TXT.
  std::filesystem::copy_file(dir + "/Photo.JPG", dir + "/scene.ris");
  EXPECT_FALSE(m.IsAcceptedFile(dir + "/notes.TXT"));
  EXPECT_FALSE(m.ImportImageFile(dir + "/notes.TXT", list, true));
  EXPECT_FALSE(m.ImportImageFile(dir + "/scene.ris", list, true));
  EXPECT_FALSE(m.ImportImageFile(dir + "/missing.jpg", list, true));
  // Only the first five bytes of a JPEG heading. The import is refused, LastError names the file,
  // and the list stays at four.
  WriteAll(dir + "/broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0});
  EXPECT_FALSE(m.ImportImageFile(dir + "/broken.jpg", list, true));
  EXPECT_NE(m.LastError.find("broken.jpg"), std::string::npos);
  EXPECT_EQ(list.size(), 4u);
  // The size of a missing file is reported as 0.
  EXPECT_EQ(m.GetFileSize(dir + "/missing.jpg"), 0);
  // Each excluded extension is refused; ".StRt" is given in mixed case.
  for (const char* e :
       {".cht", ".chs", ".fav", ".ini", ".exe", ".txt", ".wav", ".ai", ".ppt", ".htm", ".html",
        ".pdf", ".doc", ".xls", ".wmv", ".avi", ".mpg", ".rm",  ".db", ".ris", ".riz", ".StRt"})
    EXPECT_FALSE(m.IsAcceptedFile(std::string("a") + e)) << e;
  EXPECT_TRUE(m.IsAcceptedFile("a.jpg"));
  // A name without an extension is accepted.
  EXPECT_TRUE(m.IsAcceptedFile("noextension"));
}

TEST(RasterImport, MaskIsCutOrExtendedToTheImage) {
  const std::string dir = tvtest::TempDir("mask");
  const Bitmap maskPicture = Pattern(100, 80, 7);
  ASSERT_TRUE(tv::SaveRaster(dir + "/m.bmp", maskPicture));
  tv::TRasImageManager m;
  tv::TRasImage layer;
  *layer.Image = Pattern(120, 60, 8);
  ASSERT_TRUE(m.LoadMaskFile(dir + "/m.bmp", layer));
  ASSERT_EQ(layer.Mask->Width(), 120);
  ASSERT_EQ(layer.Mask->Height(), 60);
  // In each row, the first 100 pixels (300 bytes) copy the mask picture's row, and the 20 pixels
  // added on the right (bytes 300 to 359) are 255. Rows 60 to 79 of the mask picture are dropped.
  for (int y = 0; y < 60; ++y) {
    ASSERT_EQ(0, std::memcmp(layer.Mask->ScanLine(y), maskPicture.ScanLine(y), 300));
    for (int i = 300; i < 360; ++i) ASSERT_EQ(layer.Mask->ScanLine(y)[i], 255);
  }
  // A failed read keeps the mask the layer had.
  const Bitmap before = *layer.Mask;
  // A three-byte BMP and a .txt name both fail, and the layer keeps the mask it had.
  WriteAll(dir + "/bad.bmp", {'B', 'M', 0});
  EXPECT_FALSE(m.LoadMaskFile(dir + "/bad.bmp", layer));
  EXPECT_FALSE(m.LoadMaskFile(dir + "/m.txt", layer));
  EXPECT_TRUE(tvtest::SamePixels(*layer.Mask, before));
}

TEST(RasterImport, FolderImportsOnlyPictures) {
  const std::string dir = tvtest::TempDir("folder");
  // Only a.bmp qualifies. The hidden file, the text file, the unreadable c.jpg and the picture in
  // a subfolder all stay out.
  ASSERT_TRUE(tv::SaveRaster(dir + "/a.bmp", Pattern(3, 3, 1)));
  ASSERT_TRUE(tv::SaveRaster(dir + "/.hidden.bmp", Pattern(3, 3, 2)));
  WriteAll(dir + "/b.txt", {'x'});
  WriteAll(dir + "/c.jpg", {'n', 'o', 't'});  // unreadable: skipped, the rest goes on
  std::filesystem::create_directory(dir + "/sub");
  ASSERT_TRUE(tv::SaveRaster(dir + "/sub/d.bmp", Pattern(3, 3, 3)));
  tv::TRasImageManager m;
  std::string completed;
  // OnCompleted receives the text reported at the end of the import.
  m.OnCompleted = [&](const std::string& t, int32_t) { completed = t; };
  tv::TRasImageList list;
  EXPECT_TRUE(m.ImportFolder(dir, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Name, "a");
  EXPECT_EQ(completed, "Load Images Completed.");
  EXPECT_FALSE(m.Busy);
  // While Busy is set, another import is refused, and so is a folder that does not exist. The list
  // stays at one layer.
  m.Busy = true;
  EXPECT_FALSE(m.ImportFolder(dir, list));
  m.Busy = false;
  EXPECT_FALSE(m.ImportFolder(dir + "/sub/none", list));
  EXPECT_EQ(list.size(), 1u);
}

// Pictures that lie about their size or end early: refused with a message.
TEST(RasterRead, DamagedPicturesAreRefused) {
  const std::string dir = tvtest::TempDir("damaged_pictures");
  const Bitmap b = Pattern(40, 30, 9);
  ASSERT_TRUE(tv::SaveRaster(dir + "/ok.jpg", b));
  ASSERT_TRUE(tv::SaveRaster(dir + "/ok.gif", b));
  Bitmap expected;
  WritePng(dir + "/ok.png", {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false}, 40, 30, expected);
  const auto jpg = ReadAll(dir + "/ok.jpg"), gif = ReadAll(dir + "/ok.gif"),
             png = ReadAll(dir + "/ok.png");
  // Finds the first 0xFF 0xC0 marker, a baseline start of frame. Its height and width fields begin
  // five bytes after the marker, past the length and precision. The result 0 means the marker was
  // not found, since the search starts at 2.
  auto sof = [&] {
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
      if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) return i;
    return size_t{0};
  }();
  ASSERT_NE(sof, 0u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Returns a copy of d with the bytes of v written at offset at.
  auto patched = [](std::vector<uint8_t> d, size_t at, std::initializer_list<uint8_t> v) {
    std::copy(v.begin(), v.end(), d.begin() + static_cast<long>(at));
    return d;
  };
  cases.push_back({"jpeg truncated header", {jpg.begin(), jpg.begin() + 40}});
  cases.push_back({"jpeg 65000 x 65000", patched(jpg, sof + 5, {0xFD, 0xE8, 0xFD, 0xE8})});
  cases.push_back({"jpeg 20000 wide", patched(jpg, sof + 5, {0x00, 0x10, 0x4E, 0x20})});
  cases.push_back({"png truncated", {png.begin(), png.begin() + png.size() / 2}});
  // In a PNG, the width and height sit at offsets 16 and 20, after the 8-byte signature and the
  // IHDR chunk's length and type.
  cases.push_back({"png 100000 wide", patched(png, 16, {0x00, 0x01, 0x86, 0xA0})});
  cases.push_back({"png 2^31-1 high", patched(png, 20, {0x7F, 0xFF, 0xFF, 0xFF})});
  cases.push_back({"gif truncated", {gif.begin(), gif.begin() + gif.size() / 2}});
  // The GIF logical screen width and height follow the 6-byte signature and version.
  cases.push_back({"gif screen 65535 x 65535", patched(gif, 6, {0xFF, 0xFF, 0xFF, 0xFF})});
  cases.push_back({"tiff header only", {'I', 'I', 42, 0, 8, 0, 0, 0}});
  cases.push_back({"tiff offset past the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file's extension is the first word of its case name, so each damaged file carries its
    // own format's extension.
    const std::string ext = std::string(c.name).substr(0, std::string(c.name).find(' '));
    const std::string path = dir + "/d." + ext;
    WriteAll(path, c.bytes);
    Bitmap out;
    const tv::FileResult r = tv::LoadRaster(path, out);
    EXPECT_FALSE(r);
    // The message must name the file, and nothing may be left in the output bitmap.
    EXPECT_NE(r.Message().find(path), std::string::npos) << r.Message();
    EXPECT_FALSE(out.HasPixels());
  }
}

}  // namespace
