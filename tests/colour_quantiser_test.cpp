// Colour reduction for GIF: few colours stay exact, many colours come out
// within a measured error, and every index points into the palette.
#include "engine/colour_quantiser.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "model/codecs/raster_manager.h"
#include "test_support.h"

using tv::Bitmap;
using tv::QuantiseColours;
using tv::QuantisedImage;

namespace {

// A smooth plasma: sums of sines per channel, many thousands of colours.
Bitmap Plasma(int32_t w, int32_t h) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double u = x / 17.0, v = y / 13.0;
      const double s = std::sin(u) + std::sin(v * 0.8 + u * 0.3) +
                       std::sin(std::hypot(x - w / 2.0, y - h / 3.0) / 9.0);
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[2] = static_cast<uint8_t>(127.5 + 42 * s);
      p[1] = static_cast<uint8_t>(127.5 + 42 * std::sin(s * 1.7 + 1.0) + 40 * std::cos(v));
      p[0] = static_cast<uint8_t>(127.5 + 42 * std::cos(s * 1.3) + 40 * std::sin(u * 0.7));
    }
  return b;
}

// Two-dimensional ramp over the whole cube: hue across, brightness down.
Bitmap Ramp(int32_t w, int32_t h) {
  Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[2] = static_cast<uint8_t>(255 * x / (w - 1));
      p[1] = static_cast<uint8_t>(255 * y / (h - 1));
      p[0] = static_cast<uint8_t>(255 - 255 * (x + y) / (w + h - 2));
    }
  return b;
}

// Mean absolute error per channel of the picture the palette gives.
double MeanError(const Bitmap& b, const QuantisedImage& q) {
  double sum = 0;
  size_t k = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x, ++k) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      const tv::PixelBGR& c = q.Palette.at(q.Indices.at(k));
      sum += std::abs(p[0] - c.B) + std::abs(p[1] - c.G) + std::abs(p[2] - c.R);
    }
  return sum / (3.0 * static_cast<double>(k));
}

size_t Colours(const Bitmap& b) {
  std::vector<bool> seen(1 << 24);
  size_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      const uint32_t key = p[0] | p[1] << 8 | p[2] << 16;
      n += !seen[key];
      seen[key] = true;
    }
  return n;
}

}  // namespace

// As many colours as the palette holds, or fewer: every pixel keeps its
// colour.
TEST(ColourQuantiser, FewColoursStayExact) {
  struct Case {
    int32_t w, h, colours, maxColours;
  };
  const Case cases[] = {{1, 1, 1, 256},     {40, 30, 1, 256}, {16, 16, 256, 256},
                        {64, 48, 256, 256}, {33, 5, 2, 2},    {20, 20, 16, 16}};
  for (const Case& c : cases) {
    Bitmap b(c.w, c.h);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const int i = (y * c.w + x) % c.colours;
        uint8_t* p = b.ScanLine(y) + 3 * x;
        p[0] = static_cast<uint8_t>(i * 37), p[1] = static_cast<uint8_t>(i),
        p[2] = static_cast<uint8_t>(255 - i);
      }
    const QuantisedImage q = QuantiseColours(b, c.maxColours);
    EXPECT_EQ(q.Palette.size(), static_cast<size_t>(c.colours)) << c.w << "x" << c.h;
    EXPECT_EQ(MeanError(b, q), 0.0) << c.w << "x" << c.h << " colours " << c.colours;
  }
}

// Many colours: the palette is full, indices stay inside it, the result does
// not vary between runs, and the mean error per channel stays near what was
// measured when the reduction was written (plasma 2.86, ramp 3.47, plasma in
// 16 colours 10.2, noise 8.75); the usual tools give 4.1 to 5.1 on this
// plasma.
TEST(ColourQuantiser, ManyColoursWithinMeasuredError) {
  struct Case {
    const char* name;
    Bitmap picture;
    int maxColours;
    double bound;
  };
  const Case cases[] = {{"plasma", Plasma(120, 80), 256, 3.2},
                        {"ramp", Ramp(300, 200), 256, 3.8},
                        {"plasma 16", Plasma(120, 80), 16, 11.0},
                        {"noise", tvtest::RandomBitmap(64, 64, 5), 256, 9.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(Colours(c.picture), static_cast<size_t>(c.maxColours));
    const QuantisedImage q = QuantiseColours(c.picture, c.maxColours);
    EXPECT_LE(q.Palette.size(), static_cast<size_t>(c.maxColours));
    for (uint8_t i : q.Indices) ASSERT_LT(i, q.Palette.size());
    EXPECT_LE(MeanError(c.picture, q), c.bound);
    const QuantisedImage again = QuantiseColours(c.picture, c.maxColours);
    EXPECT_EQ(again.Indices, q.Indices);
  }
}

// The GIF writer uses this reduction: the file read back has the same error.
TEST(ColourQuantiser, GifFileKeepsTheReducedPicture) {
  const std::string dir = tvtest::TempDir("quantiser_gif");
  const Bitmap b = Plasma(120, 80);
  tv::PictureWriteOptions plain;
  plain.GifDither = false;
  ASSERT_TRUE(tv::SaveRaster(dir + "/p.gif", b, plain));
  Bitmap back;
  ASSERT_TRUE(tv::LoadRaster(dir + "/p.gif", back));
  const QuantisedImage q = QuantiseColours(b, 256);
  EXPECT_FALSE(q.Exact);
  size_t k = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x, ++k)
      ASSERT_EQ(tvtest::PixelAt(back, x, y), q.Palette[q.Indices[k]]) << x << "," << y;
  // Dithered: the same palette, each pixel the colour its diffused index names.
  ASSERT_TRUE(tv::SaveRaster(dir + "/d.gif", b, tv::PictureWriteOptions{}));
  ASSERT_TRUE(tv::LoadRaster(dir + "/d.gif", back));
  const std::vector<uint8_t> diffused = tv::DiffuseToPalette(b, q.Palette);
  k = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x, ++k)
      ASSERT_EQ(tvtest::PixelAt(back, x, y), q.Palette[diffused[k]]) << x << "," << y;
}
