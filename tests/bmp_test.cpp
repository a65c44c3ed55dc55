// The bitmap reader against pictures encoded here from known pixels, in
// every variant; GraphicsMagick's reader as a second opinion; the 24-bit
// writer; and damaged headers.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "model/codecs/bmp_codec.h"
#include "model/codecs/magick_codec.h"
#include "model/io/image_limits.h"
#include "test_support.h"

namespace {

using tv::Bitmap;

// Writes the low 16 bits of x little-endian and drops the rest; for example, 0x1234 puts 0x34 at
// at and 0x12 at at + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x), v[at + 1] = static_cast<uint8_t>(x >> 8);
}
// Four bytes little-endian, as two Put16 calls on the low and high halves.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}

// One bitmap encoding to generate; Encode reads every field both to lay out the header and to work
// out the pixels a reader must return.
struct Variant {
  const char* name;
  uint32_t infoSize;  // 12, 40, 52, 56, 108, 124
  int bpp;
  uint32_t compression;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown;
  uint32_t masks[3];      // red, green, blue for 16/32 bits
  bool masksInHeader;     // 52+ byte headers carry them
  uint32_t paletteCount;  // 0 = all
};

// Colour of a bit-field value, by the definition: v / max * 255, rounded.
uint8_t Scale(uint32_t v, uint32_t mask) {
  // A zero mask gives 0 here; otherwise the shift search below would never end and max would be
  // zero.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The field is shifted down to bit 0, and the result is rounded half up by adding max before
  // dividing by 2 * max. For example, mask 0x07E0 with field 31 gives shift 5 and max 63, so (31 *
  // 510 + 63) / 126 = 125, which is 125.48 rounded.
  const uint64_t max = mask >> shift, x = (v & mask) >> shift;
  return static_cast<uint8_t>((x * 255 * 2 + max) / (2 * max));
}

// Encodes a picture of the variant from a deterministic pattern and returns
// the pixels a correct reader must produce.
std::vector<uint8_t> Encode(const Variant& v, int32_t w, int32_t h, Bitmap& expected) {
  // The seed depends only on size and bit depth, so every run gives the same picture, and variants
  // sharing both share their pattern.
  std::mt19937 rng(static_cast<uint32_t>(w * 31 + h + v.bpp));
  const bool indexed = v.bpp <= 8;
  // Palette length: 2^bpp unless the variant sets a count (37 for the short palette); indices are
  // taken modulo palCount below, so none points past it.
  const uint32_t palCount = indexed ? (v.paletteCount ? v.paletteCount : 1u << v.bpp) : 0;
  // The 12-byte core header uses 3-byte palette entries; the longer headers use 4, with the fourth
  // byte left zero.
  const size_t entry = v.infoSize == 12 ? 3 : 4;
  std::vector<uint8_t> pal(palCount * 3);
  for (auto& c : pal) c = static_cast<uint8_t>(rng());
  // With a 40-byte header, the bit-field masks follow it as 12 extra bytes; 52-byte and larger
  // headers hold them at offset 54.
  const bool extraMasks = v.compression == 3 && !v.masksInHeader;
  const size_t headerEnd = 14 + v.infoSize + (extraMasks ? 12 : 0);
  // For example, an 8-bit 40-byte header gives headerEnd 54, then 256 * 4 palette bytes, so
  // dataStart is 1078.
  const size_t dataStart = headerEnd + palCount * entry;

  expected = Bitmap(w, h);
  // Row r of values is the r-th row stored in the file; for bottom-up variants it fills picture
  // row h - 1 - r.
  std::vector<uint32_t> values(static_cast<size_t>(w) * h);  // file order, row 0 first
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t val = static_cast<uint32_t>(rng());
      if (indexed) val %= palCount;
      // A 24-bit value keeps its top byte, but only the three low bytes reach px and the file.
      if (v.bpp == 16) val &= 0xFFFF;
      values[static_cast<size_t>(r) * w + x] = val;
      uint8_t* px = expected.ScanLine(v.topDown ? r : h - 1 - r) + 3 * x;
      if (indexed) {
        std::memcpy(px, &pal[3 * val], 3);
      } else if (v.bpp == 24) {
        px[0] = static_cast<uint8_t>(val), px[1] = static_cast<uint8_t>(val >> 8),
        px[2] = static_cast<uint8_t>(val >> 16);
      } else {
        // Masks index red, green, blue, so masks[2] feeds px[0]; 16bit_555 and 32bit carry masks
        // though their files say compression 0, so the reader must use those layouts by default.
        px[0] = Scale(val, v.masks[2]), px[1] = Scale(val, v.masks[1]),
        px[2] = Scale(val, v.masks[0]);
      }
    }

  std::vector<uint8_t> pixels;
  if (v.compression == 1 || v.compression == 2) {
    // Runs for the first half of a row, absolute mode for the rest, an end
    // of line after each row and an end of bitmap.
    const bool rle4 = v.compression == 2;
    for (int32_t r = 0; r < h; ++r) {
      const uint32_t* row = &values[static_cast<size_t>(r) * w];
      int32_t x = 0;
      // Runs: repeat the pattern; expected pixels follow the run encoding.
      const int32_t runEnd = w / 2;
      while (x < runEnd) {
        const int32_t n = std::min<int32_t>(runEnd - x, 5);
        // An RLE4 run alternates two nibbles, a and the next pixel's index b, clamped to the last
        // column; the decoded run, not the random values, is what the reader must give.
        const uint32_t a = row[x], b = rle4 ? row[std::min(x + 1, w - 1)] : a;
        pixels.push_back(static_cast<uint8_t>(n));
        pixels.push_back(rle4 ? static_cast<uint8_t>(a << 4 | b) : static_cast<uint8_t>(a));
        for (int32_t k = 0; k < n; ++k) {
          const uint32_t idx = rle4 ? ((k & 1) ? b : a) : a;
          // Overwrites the expected pixels set above with what the run actually decodes to.
          std::memcpy(expected.ScanLine(v.topDown ? r : h - 1 - r) + 3 * (x + k), &pal[3 * idx], 3);
        }
        x += n;
      }
      const int32_t rest = w - x;
      // After a 0 byte, the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so
      // absolute mode cannot express fewer pixels.
      if (rest >= 3) {  // absolute mode needs at least 3 pixels
        pixels.push_back(0);
        pixels.push_back(static_cast<uint8_t>(rest));
        std::vector<uint8_t> bytes;
        for (int32_t k = 0; k < rest; ++k) {
          // RLE4 packs two indices per byte, the even pixel in the high nibble; an odd k ORs into
          // the byte just pushed.
          if (rle4) {
            if (k & 1)
              bytes.back() |= static_cast<uint8_t>(row[x + k]);
            else
              bytes.push_back(static_cast<uint8_t>(row[x + k] << 4));
          } else {
            bytes.push_back(static_cast<uint8_t>(row[x + k]));
          }
        }
        // Absolute data is padded to an even byte count: RLE8 with 7 pixels takes 7 bytes plus 1,
        // while RLE4 with 7 takes 4 bytes and needs none.
        if (bytes.size() & 1) bytes.push_back(0);
        pixels.insert(pixels.end(), bytes.begin(), bytes.end());
      } else {
        // One or two leftover pixels each become a run of length 1; in RLE4 the index sits in the
        // high nibble.
        for (int32_t k = 0; k < rest; ++k) {
          pixels.push_back(1);
          pixels.push_back(static_cast<uint8_t>(rle4 ? row[x + k] << 4 : row[x + k]));
        }
      }
      // 0, 0 ends the row; 0, 1 after the last row ends the bitmap.
      pixels.push_back(0);
      pixels.push_back(0);
    }
    pixels.push_back(0);
    pixels.push_back(1);
  } else {
    // Rows are padded to a multiple of 4 bytes; for example, 13 pixels at 24 bits are 312 bits,
    // (312 + 31) / 32 * 4 = 40 bytes, 39 of data and 1 of padding.
    const size_t stride = (static_cast<size_t>(w) * v.bpp + 31) / 32 * 4;
    pixels.assign(stride * h, 0);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t val = values[static_cast<size_t>(r) * w + x];
        uint8_t* row = &pixels[stride * r];
        switch (v.bpp) {
          case 1:
            // The leftmost pixel sits in the most significant bit.
            row[x / 8] |= static_cast<uint8_t>(val << (7 - x % 8));
            break;
          case 4:
            row[x / 2] |= static_cast<uint8_t>(x % 2 ? val : val << 4);
            break;
          case 8:
            row[x] = static_cast<uint8_t>(val);
            break;
          case 16:
            row[2 * x] = static_cast<uint8_t>(val), row[2 * x + 1] = static_cast<uint8_t>(val >> 8);
            break;
          case 24:
            std::memcpy(row + 3 * x, &val, 3);
            break;
          case 32:
            std::memcpy(row + 4 * x, &val, 4);
            break;
        }
      }
  }

  // The buffer starts zeroed, so reserved fields, colour counts not set, and the palette's fourth
  // bytes stay 0.
  std::vector<uint8_t> f(dataStart + pixels.size(), 0);
  f[0] = 'B', f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  Put32(f, 10, static_cast<uint32_t>(dataStart));
  Put32(f, 14, v.infoSize);
  // The core header has 16-bit width and height, no compression field and no sign for direction,
  // so these variants are all bottom-up.
  if (v.infoSize == 12) {
    Put16(f, 18, static_cast<uint32_t>(w));
    Put16(f, 20, static_cast<uint32_t>(h));
    Put16(f, 22, 1);
    Put16(f, 24, static_cast<uint32_t>(v.bpp));
  } else {
    Put32(f, 18, static_cast<uint32_t>(w));
    // A negative height marks the rows as stored top-down.
    Put32(f, 22, static_cast<uint32_t>(v.topDown ? -h : h));
    Put16(f, 26, 1);
    Put16(f, 28, static_cast<uint32_t>(v.bpp));
    Put32(f, 30, v.compression);
    Put32(f, 34, static_cast<uint32_t>(pixels.size()));
    Put32(f, 46, v.paletteCount);
    if (v.compression == 3) {
      const size_t at = v.masksInHeader ? 54 : 14 + v.infoSize;
      for (int i = 0; i < 3; ++i) Put32(f, at + 4 * i, v.masks[i]);
    }
    // V4 and V5 headers get their colour space type field set; the rest of their extra fields stay
    // zero.
    if (v.infoSize >= 108) Put32(f, 70, 0x73524742);  // 'sRGB'
  }
  for (uint32_t i = 0; i < palCount; ++i) std::memcpy(&f[headerEnd + i * entry], &pal[3 * i], 3);
  std::memcpy(&f[dataStart], pixels.data(), pixels.size());
  return f;
}

// The damaged-data tests pick entries by index: 7 must stay the 24-bit variant and 12 the RLE8
// one.
const Variant kVariants[] = {
    {"1bit", 40, 1, 0, false, {}, false, 0},
    {"4bit", 40, 4, 0, false, {}, false, 0},
    {"8bit", 40, 8, 0, false, {}, false, 0},
    {"8bit_short_palette", 40, 8, 0, false, {}, false, 37},
    {"8bit_top_down", 40, 8, 0, true, {}, false, 0},
    {"16bit_555", 40, 16, 0, false, {0x7C00, 0x03E0, 0x001F}, false, 0},
    {"16bit_565_fields", 40, 16, 3, false, {0xF800, 0x07E0, 0x001F}, false, 0},
    {"24bit", 40, 24, 0, false, {}, false, 0},
    {"24bit_top_down", 40, 24, 0, true, {}, false, 0},
    {"32bit", 40, 32, 0, false, {0xFF0000, 0xFF00, 0xFF}, false, 0},
    {"32bit_rgb_fields", 40, 32, 3, false, {0xFF, 0xFF00, 0xFF0000}, false, 0},
    {"32bit_10bit_fields", 40, 32, 3, false, {0x3FF00000, 0xFFC00, 0x3FF}, false, 0},
    {"rle8", 40, 8, 1, false, {}, false, 0},
    {"rle4", 40, 4, 2, false, {}, false, 0},
    {"os2_core_8bit", 12, 8, 0, false, {}, false, 0},
    {"os2_core_24bit", 12, 24, 0, false, {}, false, 0},
    {"v3_16bit_fields", 56, 16, 3, false, {0x0F00, 0x00F0, 0x000F}, true, 0},
    {"v4_32bit_fields", 108, 32, 3, false, {0xFF000000, 0xFF0000, 0xFF00}, true, 0},
    {"v5_24bit_top_down", 124, 24, 0, true, {}, false, 0},
    {"v5_4bit", 124, 4, 0, false, {}, false, 0},
};

TEST(BmpRead, EveryVariantGivesTheEncodedPixels) {
  for (const Variant& v : kVariants) {
    // 1x1 has no runs; 13x7 forces row padding, an odd RLE4 nibble and leftover pixels; 64x3 gives
    // long rows.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{64, 3}}) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      Bitmap expected;
      const std::vector<uint8_t> file = Encode(v, w, h, expected);
      tv::MemorySource src(file.data(), file.size());
      Bitmap got;
      const tv::FileResult r = tv::ReadBmp(src, 0, got, v.name);
      ASSERT_TRUE(r) << r.Message();
      EXPECT_TRUE(tvtest::SamePixels(got, expected, v.name));
      // GraphicsMagick's reader agrees on the plain forms (it maps bit fields
      // of other widths differently, so those are left to the definition).
      const bool plainFields = v.bpp != 16 && !(v.bpp == 32 && v.compression == 3);
      if (plainFields) {
        Bitmap gm;
        const tv::FileResult m = tv::ReadWithMagick(file.data(), file.size(), "BMP", gm, v.name);
        ASSERT_TRUE(m) << m.Message();
        EXPECT_TRUE(tvtest::SamePixels(gm, expected, std::string(v.name) + " (GraphicsMagick)"));
      }
    }
  }
}

TEST(BmpWrite, PlainTwentyFourBitFormReadsBack) {
  const std::string dir = tvtest::TempDir("bmp_write");
  for (const auto& [w, h] :
       {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 5}, std::pair{7, 2}, std::pair{640, 3}}) {
    const Bitmap b = tvtest::RandomBitmap(w, h, static_cast<uint32_t>(w * 7 + h));
    const std::string path = dir + "/x.bmp";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tv::WriteBmp(fd, 0, b, path));
    // 24-bit rows padded to 4 bytes: width 2 gives 8, width 7 gives 24.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    const off_t size = lseek(fd, 0, SEEK_END);
    // 54 is the 14-byte file header plus the 40-byte info header, with no palette or masks.
    EXPECT_EQ(static_cast<size_t>(size), 54 + stride * h);
    std::vector<uint8_t> f(static_cast<size_t>(size));
    ASSERT_EQ(pread(fd, f.data(), f.size(), 0), size);
    ::close(fd);
    // File header, 40-byte info header, 24 bits, no compression, bottom-up.
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    auto u32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, &f[at], 4);
      return v;
    };
    EXPECT_EQ(u32(2), f.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), static_cast<uint32_t>(w));
    EXPECT_EQ(u32(22), static_cast<uint32_t>(h));
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(u32(30), 0u);
    // The first stored row is the picture's bottom row; only its 3 * w data bytes are compared,
    // not the padding.
    EXPECT_EQ(0, std::memcmp(&f[54], b.ScanLine(h - 1), 3 * static_cast<size_t>(w)));
    tv::MemorySource src(f.data(), f.size());
    Bitmap back;
    ASSERT_TRUE(tv::ReadBmp(src, 0, back, path));
    EXPECT_TRUE(tvtest::SamePixels(back, b));
  }
}

// Headers that lie: the reader refuses them with a message and never
// allocates what the file cannot hold.
TEST(BmpRead, DamagedHeadersAreRefused) {
  Bitmap sample;
  // 5x4 at 24 bits gives a 16-byte stride, 64 pixel bytes from offset 54, 118 bytes in all.
  const std::vector<uint8_t> good = Encode(kVariants[7], 5, 4, sample);  // 24-bit
  struct Case {
    const char* name;
    size_t at;  // 0 with size 0: truncate instead
    uint32_t value;
    int width;  // 2 or 4 bytes
    size_t truncateTo;
  };
  // Each case writes value at at with a width of 2 or 4 bytes, or truncates when truncateTo is
  // set; 10 cuts into the header, and 60 leaves 6 of the 64 pixel bytes.
  const Case cases[] = {
      {"too short", 0, 0, 0, 10},
      {"no signature", 0, 'X', 2, 0},
      {"info size 0", 14, 0, 4, 0},
      {"info size huge", 14, 0x7FFFFFFF, 4, 0},
      {"width 0", 18, 0, 4, 0},
      {"negative width", 18, static_cast<uint32_t>(-5), 4, 0},
      {"width 2^30", 18, 1u << 30, 4, 0},
      {"width 16384", 18, 16384, 4, 0},
      {"height INT_MIN", 22, 0x80000000u, 4, 0},
      {"height 2^30 (pixel limit)", 22, 1u << 30, 4, 0},
      {"height beyond the data", 22, 5000, 4, 0},
      {"bit count 7", 28, 7, 2, 0},
      {"compression 9", 30, 9, 4, 0},
      {"RLE8 with 24 bits", 30, 1, 4, 0},
      {"embedded JPEG", 30, 4, 4, 0},
      {"data offset into the header", 10, 20, 4, 0},
      {"data offset past the end", 10, 0x7FFFFFF0, 4, 0},
      {"pixel data truncated", 0, 0, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> f = good;
    // Truncation comes first; the truncating cases have width 0, so nothing is then written into
    // the shortened buffer.
    if (c.truncateTo) f.resize(c.truncateTo);
    if (c.width == 2) Put16(f, c.at, c.value);
    if (c.width == 4) Put32(f, c.at, c.value);
    tv::MemorySource src(f.data(), f.size());
    // Starts with pixels so the test can show that a refused read leaves out empty.
    Bitmap out(3, 3);
    const tv::FileResult r = tv::ReadBmp(src, 0, out, "damaged.bmp");
    EXPECT_FALSE(r);
    EXPECT_NE(r.Message().find("damaged.bmp"), std::string::npos) << r.Message();
    EXPECT_FALSE(out.HasPixels());
  }
}

TEST(BmpRead, DamagedRunLengthDataStaysInsideThePicture) {
  // Runs past the row end, deltas past the bottom, absolute runs past the
  // data: the reader clips and stops, never writes outside.
  Bitmap expected;
  std::vector<uint8_t> f = Encode(kVariants[12], 6, 5, expected);  // rle8
  // The 16 low bits of the data offset suffice for this small file.
  const uint32_t dataStart = f[10] | f[11] << 8;
  f.resize(dataStart);
  // Two runs of 255 against a row 6 wide, a delta of 200 by 200 past the bottom, then an absolute
  // run of 255 with only a few bytes left; only success and width are checked.
  const uint8_t stream[] = {255, 1, 255, 2, 0, 2, 200, 200, 0, 255, 1, 2, 3, 0, 0, 250, 7};
  f.insert(f.end(), std::begin(stream), std::end(stream));
  tv::MemorySource src(f.data(), f.size());
  Bitmap out;
  EXPECT_TRUE(tv::ReadBmp(src, 0, out, "rle.bmp"));
  EXPECT_EQ(out.Width(), 6);
}

TEST(BmpRead, LimitIsConfigurable) {
  Bitmap expected;
  const std::vector<uint8_t> f = Encode(kVariants[7], 64, 3, expected);
  // The limit of 100 pixels is below this picture's 64 * 3 = 192.
  tv::SetMaxImagePixels(100);
  tv::MemorySource src(f.data(), f.size());
  Bitmap out;
  const tv::FileResult r = tv::ReadBmp(src, 0, out, "big.bmp");
  // Reset before the expectations, so a failed check cannot leave the lowered limit for later
  // tests; the last read shows the reset lets the same source through.
  tv::SetMaxImagePixels(0);
  EXPECT_FALSE(r);
  EXPECT_NE(r.Message().find("limit"), std::string::npos) << r.Message();
  EXPECT_TRUE(tv::ReadBmp(src, 0, out, "big.bmp"));
}

}  // namespace
