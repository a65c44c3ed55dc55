// Readers on crafted input: a file that cannot hold what it declares is
// refused before anything is allocated, damaged data is an error, what one
// load decodes stays within the decode budget, layers sharing bitmap data
// are refused, a pipe or device in a file's place is refused without
// waiting, and 16-bit samples are rounded to nearest.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"
#include "test_support.h"

namespace {

using tv::Bitmap;
using tvtest::ReadAll;
using tvtest::WriteAll;

// A low budget for one test, restored afterwards.
struct BudgetForTest {
  explicit BudgetForTest(uint64_t bytes) { tv::SetDecodeBudget(bytes); }
  ~BudgetForTest() { tv::SetDecodeBudget(0); }
};

void Put16(std::vector<uint8_t>& d, uint16_t v) { d.push_back(v & 255), d.push_back(v >> 8); }
void Put32(std::vector<uint8_t>& d, uint32_t v) { Put16(d, v & 0xFFFF), Put16(d, v >> 16); }

// An 8-bit RLE bitmap with a two-entry palette (black, white).
std::vector<uint8_t> RleBmp(int32_t w, int32_t h, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> d = {'B', 'M'};
  const uint32_t off = 14 + 40 + 8;
  Put32(d, off + static_cast<uint32_t>(stream.size())), Put32(d, 0), Put32(d, off);
  Put32(d, 40), Put32(d, static_cast<uint32_t>(w)), Put32(d, static_cast<uint32_t>(h));
  Put16(d, 1), Put16(d, 8), Put32(d, 1), Put32(d, static_cast<uint32_t>(stream.size()));
  Put32(d, 0), Put32(d, 0), Put32(d, 2), Put32(d, 0);
  for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0}) d.push_back(v);
  d.insert(d.end(), stream.begin(), stream.end());
  return d;
}

// An RLE stream that reaches row `h - 1` by delta escapes (legal, and tiny
// for any height), then marks its end.
std::vector<uint8_t> DeltaStream(int32_t h) {
  std::vector<uint8_t> s = {4, 1};  // four white pixels on the bottom row
  for (int32_t r = 0; r < h - 1;) {
    const int32_t step = std::min(255, h - 1 - r);
    s.insert(s.end(), {0, 2, 0, static_cast<uint8_t>(step)});
    r += step;
  }
  s.insert(s.end(), {0, 1});
  return s;
}

// A grey progressive JPEG of w x h (multiples of 8) that holds only AC
// scans, each a single end-of-band run over every block: tiny scans, any
// number of them.
std::vector<uint8_t> EmptyScanJpeg(uint16_t w, uint16_t h, int scans) {
  const uint32_t blocks = uint32_t{w} / 8 * (h / 8);
  // One Huffman code ("0") for the run symbol r * 16: a run of 2^r + extra blocks.
  int r = 0;
  while ((2u << r) <= blocks) ++r;
  EXPECT_EQ(blocks, 1u << r) << "a power of two keeps the run a single symbol";
  std::vector<uint8_t> d = {0xFF, 0xD8};
  auto segment = [&](uint8_t marker, std::vector<uint8_t> body) {
    d.insert(d.end(), {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                       static_cast<uint8_t>(body.size() + 2)});
    d.insert(d.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> dqt(65, 1);
  dqt[0] = 0;
  segment(0xDB, dqt);
  segment(0xC2, {8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
                 static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 1, 1, 0x11, 0});
  std::vector<uint8_t> dht(18, 0);
  dht[0] = 0x10, dht[1] = 1, dht[17] = static_cast<uint8_t>(r << 4);
  segment(0xC4, dht);
  // The code bit, r extra bits of zero, padded with ones; r < 7 fits a byte.
  EXPECT_LT(r, 7);
  const uint8_t data = static_cast<uint8_t>((1u << (7 - r)) - 1);
  for (int i = 0; i < scans; ++i) {
    segment(0xDA, {1, 1, 0, 1, 63, 0});
    d.push_back(data);
  }
  d.insert(d.end(), {0xFF, 0xD9});
  return d;
}

std::vector<uint8_t> ProgressiveJpeg(const Bitmap& b) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(b.Width());
  c.image_height = static_cast<JDIMENSION>(b.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (int32_t y = 0; y < b.Height(); ++y) {
    JSAMPROW row = const_cast<uint8_t*>(b.ScanLine(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> d(buf, buf + size);
  std::free(buf);
  return d;
}

tv::FileResult Decode(const std::vector<uint8_t>& d, const std::string& name, Bitmap& out) {
  return tv::DecodeRaster(d.data(), d.size(), name, out);
}

// Writes a TIFF through libtiff: `setup` sets the layout, rows are written
// as scanlines (strips) or tiles by the caller's fill.
std::string WriteTiff(const std::string& path, const std::function<void(TIFF*)>& write) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return "";
  write(t);
  TIFFClose(t);
  return path;
}

void RgbTags(TIFF* t, uint32_t w, uint32_t h, int bits, int spp, uint16_t compression,
             uint32_t rowsPerStrip) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

uint8_t Round16(uint16_t v) { return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535); }

TEST(HostileInput, FilesTooShortForWhatTheyDeclareAreRefusedBeforeAllocating) {
  // A budget far below what the declared sizes need: a reader that tried to
  // allocate first would report the budget, not the short file.
  BudgetForTest budget(64u << 20);
  Bitmap small(64, 48);
  const auto prog = ProgressiveJpeg(small);
  std::vector<uint8_t> bigProg = prog;
  for (size_t i = 2; i + 9 < bigProg.size(); ++i)
    if (bigProg[i] == 0xFF && bigProg[i + 1] == 0xC2) {
      bigProg[i + 5] = 24000 >> 8, bigProg[i + 6] = 24000 & 255;  // height
      bigProg[i + 7] = 16383 >> 8, bigProg[i + 8] = 16383 & 255;  // width
      break;
    }
  bigProg.resize(306);
  std::vector<uint8_t> runsOnly;
  for (int i = 0; i < 500; ++i) runsOnly.insert(runsOnly.end(), {255, 1});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"p.jpg", bigProg, "too short"},
      {"r.bmp", RleBmp(16383, 24000, runsOnly), "truncated"},
      {"short.bmp", RleBmp(40, 30, {4, 1, 0, 0, 4, 1}), "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap out;
    const tv::FileResult r = Decode(c.bytes, c.name, out);
    ASSERT_FALSE(r);
    EXPECT_NE(r.Message().find(c.reason), std::string::npos) << r.Message();
    EXPECT_FALSE(out.HasPixels());
  }
  // The legal short forms still load: deltas over the rows, an early end mark.
  Bitmap out;
  ASSERT_TRUE(Decode(RleBmp(40, 300, DeltaStream(300)), "d.bmp", out));
  EXPECT_EQ(tvtest::PixelAt(out, 3, 299), (tv::PixelBGR{255, 255, 255}));
  EXPECT_EQ(tvtest::PixelAt(out, 4, 299), (tv::PixelBGR{0, 0, 0}));
  ASSERT_TRUE(Decode(RleBmp(40, 300, {4, 1, 0, 1}), "e.bmp", out));
  ASSERT_TRUE(Decode(prog, "p.jpg", out));
}

TEST(HostileInput, ProgressiveScansAreLimited) {
  Bitmap out;
  tv::FileResult r = Decode(EmptyScanJpeg(64, 64, 150), "scans.jpg", out);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("scans"), std::string::npos) << r.Message();
  EXPECT_FALSE(out.HasPixels());
  // Within the limit the same file loads (grey: it has no DC scan).
  r = Decode(EmptyScanJpeg(64, 64, 90), "scans.jpg", out);
  ASSERT_TRUE(r) << r.Message();
  EXPECT_EQ(out.Width(), 64);
}

TEST(HostileInput, DamagedPixelDataIsAnError) {
  const std::string dir = tvtest::TempDir("damaged_pixel_data");
  Bitmap pattern = tvtest::RandomBitmap(64, 64, 5);
  ASSERT_TRUE(tv::SaveRaster(dir + "/ok.jpg", pattern));
  const auto jpg = ReadAll(dir + "/ok.jpg");
  // A deflate TIFF whose single strip ends early, its byte count consistent.
  const uint32_t w = 64, h = 64;
  std::vector<uint8_t> raw(w * h * 3);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  WriteTiff(dir + "/full.tif", [&](TIFF* t) {
    RgbTags(t, w, h, 8, 3, COMPRESSION_ADOBE_DEFLATE, h);
    TIFFWriteEncodedStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  });
  std::vector<uint8_t> strip;
  {
    TIFF* t = TIFFOpen((dir + "/full.tif").c_str(), "r");
    ASSERT_TRUE(t);
    strip.resize(static_cast<size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(t);
  }
  WriteTiff(dir + "/short.tif", [&](TIFF* t) {
    RgbTags(t, w, h, 8, 3, COMPRESSION_ADOBE_DEFLATE, h);
    TIFFWriteRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size() * 2 / 3));
  });
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"half.jpg", {jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2)}},
      {"short.tif", ReadAll(dir + "/short.tif")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap out;
    const tv::FileResult r = Decode(c.bytes, c.name, out);
    EXPECT_FALSE(r) << "a part of the picture is missing";
    EXPECT_NE(r.Message().find(c.name), std::string::npos) << r.Message();
    EXPECT_FALSE(out.HasPixels());
  }
  Bitmap out;
  EXPECT_TRUE(tv::LoadRaster(dir + "/full.tif", out));
}

TEST(HostileInput, TiffLayoutsReadTheSamePixels) {
  // One strip for the whole picture, many strips, tiles with partial edges,
  // and the RGBA path (palette): every layout gives the source pixels.
  const std::string dir = tvtest::TempDir("tiff_layouts");
  const uint32_t w = 37, h = 70;
  std::vector<uint8_t> raw(w * h * 3);
  std::mt19937 rng(11);
  for (auto& v : raw) v = static_cast<uint8_t>(rng());
  Bitmap expected(static_cast<int32_t>(w), static_cast<int32_t>(h));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* s = &raw[(y * w + x) * 3];
      uint8_t* p = expected.ScanLine(static_cast<int32_t>(y)) + 3 * x;
      p[0] = s[2], p[1] = s[1], p[2] = s[0];
    }
  auto strips = [&](uint32_t rowsPerStrip) {
    return [&, rowsPerStrip](TIFF* t) {
      RgbTags(t, w, h, 8, 3, COMPRESSION_ADOBE_DEFLATE, rowsPerStrip);
      for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, &raw[y * w * 3], y, 0);
    };
  };
  auto tiles = [&](TIFF* t) {
    RgbTags(t, w, h, 8, 3, COMPRESSION_LZW, h);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * 3);
    for (uint32_t ty = 0; ty < h; ty += 16)
      for (uint32_t tx = 0; tx < w; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = 0; y < 16 && ty + y < h; ++y)
          for (uint32_t x = 0; x < 16 && tx + x < w; ++x)
            std::memcpy(&tile[(y * 16 + x) * 3], &raw[((ty + y) * w + tx + x) * 3], 3);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  };
  // Alpha goes through libtiff's RGBA interface: opaque pixels are unchanged.
  auto rgbaStrip = [&](TIFF* t) {
    RgbTags(t, w, h, 8, 4, COMPRESSION_ADOBE_DEFLATE, h);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    std::vector<uint8_t> row(w * 4);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x)
        std::memcpy(&row[x * 4], &raw[(y * w + x) * 3], 3), row[x * 4 + 3] = 255;
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  };
  const std::pair<const char*, std::function<void(TIFF*)>> cases[] = {
      {"one strip", strips(h)},
      {"strips of 3", strips(3)},
      {"tiles", tiles},
      {"rgba one strip", rgbaStrip}};
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    const std::string path = WriteTiff(dir + "/t.tif", write);
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(path, got);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(tvtest::SamePixels(got, expected, name));
  }
  // A single strip larger than the reader decodes in one piece (16 MB) is
  // read row by row.
  const uint32_t bw = 2400, bh = 2400;
  std::vector<uint8_t> row(bw * 3);
  WriteTiff(dir + "/big.tif", [&](TIFF* t) {
    RgbTags(t, bw, bh, 8, 3, COMPRESSION_ADOBE_DEFLATE, bh);
    for (uint32_t y = 0; y < bh; ++y) {
      for (uint32_t x = 0; x < bw * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  });
  Bitmap big;
  ASSERT_TRUE(tv::LoadRaster(dir + "/big.tif", big));
  for (const uint32_t y : {0u, 1234u, bh - 1})
    for (const uint32_t x : {0u, 999u, bw - 1}) {
      auto at = [&](uint32_t c) { return static_cast<uint8_t>((3 * x + c) * 7 + y * 3); };
      EXPECT_EQ(tvtest::PixelAt(big, static_cast<int32_t>(x), static_cast<int32_t>(y)),
                (tv::PixelBGR{at(2), at(1), at(0)}))
          << x << ", " << y;
    }
}

TEST(HostileInput, SixteenBitSamplesRoundToNearest) {
  // Values around the halves of the 8-bit steps: truncation (v >> 8 or
  // v / 257) puts many of them one below v * 255 / 65535 rounded.
  const std::vector<uint16_t> values = {0,     128,   383,   32767, 32768, 32896,
                                        33024, 40000, 65407, 65534, 65535};
  const uint32_t w = static_cast<uint32_t>(values.size());
  const std::string dir = tvtest::TempDir("sixteen_bit");
  // PPM with maxval 65535 (big-endian samples): the GraphicsMagick reader.
  std::vector<uint8_t> ppm;
  const std::string head = "P6\n" + std::to_string(w) + " 1\n65535\n";
  ppm.assign(head.begin(), head.end());
  for (uint16_t v : values)
    for (int c = 0; c < 3; ++c) {
      const uint16_t s =
          c == 0 ? v : static_cast<uint16_t>(65535 - v);  // red v, green and blue mirrored
      ppm.push_back(static_cast<uint8_t>(s >> 8)), ppm.push_back(static_cast<uint8_t>(s));
    }
  WriteAll(dir + "/p.ppm", ppm);
  // 16-bit RGB and grey TIFFs.
  std::vector<uint16_t> rgb;
  for (uint16_t v : values)
    rgb.insert(rgb.end(), {v, static_cast<uint16_t>(65535 - v), static_cast<uint16_t>(65535 - v)});
  WriteTiff(dir + "/rgb.tif", [&](TIFF* t) {
    RgbTags(t, w, 1, 16, 3, COMPRESSION_NONE, 1);
    TIFFWriteScanline(t, rgb.data(), 0, 0);
  });
  WriteTiff(dir + "/grey.tif", [&](TIFF* t) {
    RgbTags(t, w, 1, 16, 1, COMPRESSION_NONE, 1);
    TIFFWriteScanline(t, const_cast<uint16_t*>(values.data()), 0, 0);
  });
  for (const char* name : {"p.ppm", "rgb.tif", "grey.tif"}) {
    SCOPED_TRACE(name);
    Bitmap got;
    const tv::FileResult r = tv::LoadRaster(dir + "/" + name, got);
    ASSERT_TRUE(r) << r.Message();
    const bool grey = std::string(name) == "grey.tif";
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t red = Round16(values[x]),
                    other = grey ? red : Round16(static_cast<uint16_t>(65535 - values[x]));
      EXPECT_EQ(tvtest::PixelAt(got, static_cast<int32_t>(x), 0), (tv::PixelBGR{other, other, red}))
          << "sample " << values[x];
    }
  }
}

TEST(HostileInput, PaletteOf256ColoursIsReadExactly) {
  // A 256-colour PCX (palette at the end): every pixel is its palette entry.
  const int32_t w = 33, h = 9;  // odd width: rows are padded to an even length
  const int32_t bpl = w + 1;
  std::vector<uint8_t> d(128, 0);
  d[0] = 10, d[1] = 5, d[2] = 1, d[3] = 8;
  d[8] = static_cast<uint8_t>(w - 1), d[10] = static_cast<uint8_t>(h - 1);
  d[65] = 1, d[66] = static_cast<uint8_t>(bpl), d[68] = 1;
  std::mt19937 rng(21);
  std::vector<uint8_t> palette(768), index(static_cast<size_t>(w * h));
  for (auto& v : palette) v = static_cast<uint8_t>(rng());
  for (auto& v : index) v = static_cast<uint8_t>(rng());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < bpl; ++x) {
      const uint8_t v = x < w ? index[static_cast<size_t>(y * w + x)] : 0;
      if (v >= 0xC0) d.push_back(0xC1);
      d.push_back(v);
    }
  d.push_back(12);
  d.insert(d.end(), palette.begin(), palette.end());
  Bitmap got;
  const tv::FileResult r = Decode(d, "p.pcx", got);
  ASSERT_TRUE(r) << r.Message();
  Bitmap expected(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* c = &palette[3 * index[static_cast<size_t>(y * w + x)]];
      uint8_t* p = expected.ScanLine(y) + 3 * x;
      p[0] = c[2], p[1] = c[1], p[2] = c[0];
    }
  EXPECT_TRUE(tvtest::SamePixels(got, expected, "pcx"));
}

TEST(HostileInput, OneLoadStaysWithinTheDecodeBudget) {
  // Pictures that fit one by one, but not all together.
  BudgetForTest budget(10u << 20);
  {
    tv::DecodeBudgetScope scope;
    EXPECT_EQ(tv::ReserveDecodeBytes(6u << 20), "");
    const std::string why = tv::ReserveDecodeBytes(6u << 20);
    EXPECT_NE(why.find("decode budget"), std::string::npos) << why;
    {
      tv::DecodeBudgetScope nested;  // a load inside a command shares its budget
      EXPECT_NE(tv::ReserveDecodeBytes(5u << 20), "");
    }
    EXPECT_EQ(tv::FitsDecodeBudget(4u << 20), "");
  }
  EXPECT_EQ(tv::ReserveDecodeBytes(6u << 20), "") << "outside a command each picture stands alone";
  EXPECT_EQ(tv::ReserveDecodeBytes(6u << 20), "");
  EXPECT_NE(tv::ReserveDecodeBytes(11u << 20), "");

  // A 35-byte GIF whose screen needs more than the budget.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(gif, 16383), Put16(gif, 24000);
  const std::initializer_list<uint8_t> rest = {0x80, 0, 0, 255, 255, 255, 0, 0, 0,   ',', 0, 0,  0,
                                               0,    1, 0, 1,   0,   0,   2, 2, 'D', 1,   0, ';'};
  gif.insert(gif.end(), rest);
  ASSERT_EQ(gif.size(), 35u);
  Bitmap out;
  tv::FileResult r = Decode(gif, "screen.gif", out);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("decode budget"), std::string::npos) << r.Message();
  gif[6] = 16, gif[7] = 0, gif[8] = 16, gif[9] = 0;
  EXPECT_TRUE(Decode(gif, "screen.gif", out));

  // A project of many small streams that decode large: each one counts.
  const std::string dir = tvtest::TempDir("budget_project");
  const std::vector<uint8_t> stream = RleBmp(1000, 1000, DeltaStream(1000));  // 3 MB decoded
  const int records = 8;
  std::vector<uint8_t> ris(280 + 552 * records, 0);
  const size_t streamsAt = ris.size();
  ris[0] = 17;
  std::memcpy(&ris[1], "RIS File Identity", 17);
  auto put = [&](size_t at, int32_t v) { std::memcpy(&ris[at], &v, 4); };
  put(256, 1), put(260, static_cast<int32_t>(ris.size() + records * stream.size())), put(264, 280),
      put(268, 552);
  put(272, records);
  for (int i = 0; i < records; ++i) {
    const size_t rec = 280 + 552 * static_cast<size_t>(i);
    ris[rec] = 1, ris[rec + 1] = static_cast<uint8_t>('a' + i);
    ris[rec + 530] = 255, ris[rec + 539] = 1;
    put(rec + 532, -1);
    put(rec + 540, static_cast<int32_t>(streamsAt + static_cast<size_t>(i) * stream.size()));
  }
  for (int i = 0; i < records; ++i) ris.insert(ris.end(), stream.begin(), stream.end());
  WriteAll(dir + "/many.ris", ris);
  tv::TRasImageManager m;
  tv::TRasImageList list;
  r = m.LoadRis(dir + "/many.ris", list);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("layer 4"), std::string::npos) << r.Message();
  EXPECT_NE(r.Message().find("decode budget"), std::string::npos) << r.Message();
  EXPECT_EQ(list.size(), 3u);  // what fitted stays loaded
  m.FreeImageList(list);
}

// The default budget: half the memory, but never more than 4 GB, and a
// refusal says how much the load would have needed (for "Load anyway?").
TEST(HostileInput, TheDefaultBudgetIsCappedAndARefusalSaysWhatWasNeeded) {
  const char* env = std::getenv("TOLLVANE_DECODE_BUDGET_MB");
  const std::string saved = env ? env : "";
  unsetenv("TOLLVANE_DECODE_BUDGET_MB");
  const uint64_t half = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) / 2;
  EXPECT_EQ(tv::DefaultDecodeBudget(), std::min(half, uint64_t{4} << 30));
  {
    tv::DecodeBudgetScope scope;
    EXPECT_EQ(tv::ReserveDecodeBytes(1u << 20), "");
    EXPECT_NE(tv::ReserveDecodeBytes((uint64_t{4} << 30) + 1), "");
    EXPECT_EQ(tv::LastRefusedDecodeNeed(), (uint64_t{4} << 30) + 1 + (1u << 20));
  }
  if (!saved.empty()) setenv("TOLLVANE_DECODE_BUDGET_MB", saved.c_str(), 1);
}

// Records that share bitmap data decode it again and again (a few
// kilobytes of file can ask for gigabytes): refused at the first record
// that reuses bytes, with the layers before it kept. Projects we write
// never share.
TEST(HostileInput, ProjectsWhoseLayersShareBitmapDataAreRefused) {
  const std::string data = std::string(TOLLVANE_TEST_DATA) + "/hostile/";
  const std::pair<const char*, const char*> cases[] = {
      {"shared-stream.ris", "points into the data of an earlier layer"},
      {"stream-inside-stream.ris", "points into the data of an earlier layer"},
      {"stream-reaching-into-stream.ris", "shares its data with an earlier layer"},
  };
  tv::TRasImageManager m;
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    tv::TRasImageList list;
    const tv::FileResult r = m.LoadRis(data + name, list);
    ASSERT_FALSE(r);
    EXPECT_NE(r.Message().find("layer 2 image"), std::string::npos) << r.Message();
    EXPECT_NE(r.Message().find(why), std::string::npos) << r.Message();
    EXPECT_EQ(list.size(), 1u);
    m.FreeImageList(list);
  }

  // Layers with and without masks, as a save lays them out.
  const std::string dir = tvtest::TempDir("own_projects");
  tv::TRasImageList own;
  for (int i = 0; i < 3; ++i) {
    static const char* const kNames[] = {"low", "middle", "top"};
    own.push_back(m.CreateBlankImage(kNames[i], false, tv::clWhite, 5 + i, 3));
    *own.back()->Image = tvtest::RandomBitmap(5 + i, 3, static_cast<uint32_t>(i));
    if (i != 1) {
      own.back()->Mask = std::make_unique<Bitmap>(tvtest::RandomBitmap(5 + i, 3, 9));
    }
  }
  ASSERT_TRUE(m.SaveRis(dir + "/own.ris", own, 0));
  tv::TRasImageList back;
  const tv::FileResult r = m.LoadRis(dir + "/own.ris", back);
  EXPECT_TRUE(r) << r.Message();
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(tvtest::SamePixels(*back[i]->Image, *own[i]->Image));
    EXPECT_EQ(!tv::IsEmptyBitmap(back[i]->Mask.get()), i != 1);
  }
  m.FreeImageList(own);
  m.FreeImageList(back);
}

// Runs `body` in a child process that may take `seconds`: a call that waits
// on a pipe for ever ends by the alarm instead of stalling the test run.
// Returns the child's exit status, or -signal.
int InChild(int seconds, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(static_cast<unsigned>(seconds));
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A pipe (which nobody writes) where a file should be: every reader and the
// batch planner's size probe refuse it at once rather than wait, and so do
// devices. The settings file beside the program being a pipe sends the
// settings to the work folder instead of stalling the start.
TEST(HostileInput, PipesAndDevicesWhereFilesShouldBeAreRefusedWithoutWaiting) {
  const std::string dir = tvtest::TempDir("pipes");
  for (const char* name : {"p.png", "p.jpg", "p.bmp", "p.ris", "p.ini", "tollvane.ini"})
    ASSERT_EQ(mkfifo((dir + "/" + name).c_str(), 0600), 0) << name;
  const int status = InChild(20, [&] {
    int failures = 0;
    auto expect = [&](bool ok) { failures += ok ? 0 : 1; };
    int32_t w = 0, h = 0;
    for (const char* p : {"p.png", "p.jpg", "p.bmp"}) {
      expect(!tv::ProbePictureSize(dir + "/" + p, w, h));
      Bitmap b;
      const tv::FileResult r = tv::LoadRaster(dir + "/" + p, b);
      expect(!r && r.Message().find("pipe") != std::string::npos);
    }
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/tty"})
      expect(!tv::ProbePictureSize(device, w, h));
    std::string why;
    expect(tv::OpenPlainFile(dir + "/p.png", why) < 0 && why.find("pipe") != std::string::npos);
    std::vector<uint8_t> bytes;
    expect(!tv::ReadWholeFile(dir + "/p.bmp", bytes, why));
    tv::TRasImageManager m;
    tv::TRasImageList list;
    expect(!m.LoadRis(dir + "/p.ris", list));
    tv::IniSettings ini(dir + "/p.ini");
    expect(ini.ReadInteger("S", "k", 7) == 7);
    tv::SetExecutablePathForTesting(dir + "/tollvane");
    tv::ResolveSettingsFile();
    expect(tv::SettingsFileName() != dir + "/tollvane.ini");
    return failures;
  });
  EXPECT_EQ(status, 0) << (status < 0 ? "stalled or crashed" : "checks failed");
}

}  // namespace
