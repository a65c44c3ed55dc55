// Paints the brush library shipped with the program: a few grey-on-black
// stamps (the brush weighs the paint by the picture's brightness). The
// library's preferred brush, "Circle01", is among them.
// Usage: make_brushes FOLDER   (writes FOLDER/Brushes.ris)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "model/document/brush_library.h"
#include "model/document/ras_image_manager.h"

using namespace tv;

namespace {

// A size x size brush whose grey at each pixel centre is shade(dx, dy, r):
// dx, dy from the centre, r half the size, the result 0..1.
Bitmap Paint(int32_t size, const std::function<double(double, double, double)>& shade) {
  Bitmap b(size, size, PixelFormat::Bit24);
  const double r = size / 2.0;
  for (int32_t y = 0; y < size; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < size; ++x) {
      const double v = std::clamp(shade(x + 0.5 - r, y + 0.5 - r, r), 0.0, 1.0);
      std::fill_n(row + 3 * x, 3, static_cast<uint8_t>(std::lround(255 * v)));
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  TRasImageManager m;
  TRasImageList brushes;
  const auto add = [&](const char* name, const Bitmap& b) {
    AddBrushWithMask(m, brushes, &b, nullptr, name);
  };

  // Hard disc with a one-pixel soft rim.
  add("Circle01",
      Paint(64, [](double dx, double dy, double r) { return r - 1 - std::hypot(dx, dy) + 0.5; }));
  // Soft disc: brightness falls off to the rim as (1 - d/r)^2.
  add("Soft01", Paint(96, [](double dx, double dy, double r) {
        return std::pow(std::max(0.0, 1 - std::hypot(dx, dy) / r), 2);
      }));
  add("Square01", Paint(48, [](double dx, double dy, double r) {
        return std::max(std::abs(dx), std::abs(dy)) < r - 2 ? 1.0 : 0.0;
      }));
  // Five-pointed star: the rim's distance swings with the angle.
  add("Star01", Paint(80, [](double dx, double dy, double r) {
        const double a = std::atan2(dy, dx), d = std::hypot(dx, dy);
        const double rim = r * (0.55 + 0.4 * std::pow(std::abs(std::cos(2.5 * a)), 3));
        return rim - d + 0.5;
      }));
  // Spatter: a scatter of small dots from a fixed sequence.
  add("Spatter01", Paint(96, [](double dx, double dy, double r) {
        double v = 0;
        for (int i = 0; i < 24; ++i) {
          const double ang = i * 2.39996, dist = r * 0.85 * std::sqrt((i + 0.5) / 24);
          const double px = dist * std::cos(ang), py = dist * std::sin(ang);
          const double size = 2.0 + (i * 7 % 5);
          v = std::max(v, size - std::hypot(dx - px, dy - py));
        }
        return v;
      }));

  const std::string folder = argv[1];
  if (FileResult r = SaveBrushLibrary(m, folder, brushes); !r) {
    std::fprintf(stderr, "%s\n", r.Message().c_str());
    return 1;
  }
  return 0;
}
