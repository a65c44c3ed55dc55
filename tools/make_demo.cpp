// Paints the pictures of the debug menu's "Load Demo Files": four JPEG
// layers, three with a mask (02.jpg serves as its own mask). Computed here;
// no outside pictures are used.
// Usage: make_demo FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/bitmap.h"
#include "model/codecs/raster_manager.h"

using namespace tv;

namespace {

constexpr int32_t kW = 320, kH = 240;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

template <typename F>
bool Paint(const std::string& path, F pixel) {
  Bitmap b;
  b.SetPixelFormat(PixelFormat::Bit24);
  b.SetSize(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < kW; ++x) {
      double r, g, bl;
      pixel(x / double(kW - 1), y / double(kH - 1), r, g, bl);
      row[3 * x] = Byte(bl), row[3 * x + 1] = Byte(g), row[3 * x + 2] = Byte(r);
    }
  }
  const FileResult result = SaveRaster(path, b);
  if (!result) std::fprintf(stderr, "%s\n", result.Message().c_str());
  return static_cast<bool>(result);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = true;
  // A sky: blue to orange.
  ok &= Paint(dir + "01.jpg", [](double, double v, double& r, double& g, double& b) {
    r = 60 + 190 * v, g = 110 + 60 * v, b = 210 - 150 * v;
  });
  // Rings, bright at the centre: as its own mask it fades outwards.
  ok &= Paint(dir + "02.jpg", [](double u, double v, double& r, double& g, double& b) {
    const double d = std::hypot(u - 0.5, (v - 0.5) * 0.75);
    const double ring = 0.5 + 0.5 * std::cos(d * 40);
    r = g = b = std::max(0.0, 255 * (1 - 1.6 * d)) * (0.6 + 0.4 * ring);
  });
  // A green check board shown through a round mask.
  ok &= Paint(dir + "03.jpg", [](double u, double v, double& r, double& g, double& b) {
    const bool light = (int(u * 8) + int(v * 6)) % 2 == 0;
    r = light ? 90 : 20, g = light ? 200 : 110, b = light ? 80 : 40;
  });
  ok &= Paint(dir + "03Msk.jpg", [](double u, double v, double& r, double& g, double& b) {
    r = g = b = std::hypot(u - 0.5, v - 0.5) < 0.35 ? 255 : 0;
  });
  // Purple stripes fading in from the left.
  ok &= Paint(dir + "04.jpg", [](double u, double, double& r, double& g, double& b) {
    const double s = 0.5 + 0.5 * std::sin(u * 60);
    r = 120 + 100 * s, g = 40, b = 160 + 80 * s;
  });
  ok &= Paint(dir + "04Msk.jpg",
              [](double u, double, double& r, double& g, double& b) { r = g = b = 255 * u; });
  return ok ? 0 : 1;
}
