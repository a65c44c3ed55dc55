// Paints the sample project shown when the editor starts empty: an evening
// landscape in four layers that use a mask, an opacity and a transparent
// colour. Everything is computed here; no outside pictures are used.
// Usage: make_sample OUTPUT.ris
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/average_color.h"
#include "model/document/ras_image_manager.h"

using namespace tv;

namespace {

constexpr int32_t kW = 480, kH = 320;

uint8_t Mix(double a, double b, double t) {
  return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

void Put(Bitmap& b, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t bl) {
  uint8_t* p = b.ScanLine(y) + 3 * x;
  p[0] = bl, p[1] = g, p[2] = r;
}

std::unique_ptr<TRasImage> Layer(TRasImageManager& m, const char* name, int32_t w, int32_t h) {
  auto r = m.CreateBlankImage(std::string("/sample/") + name + ".bmp", false, clBlack, h, w);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ris\n", argv[0]);
    return 2;
  }
  TRasImageManager m;
  TRasImageList list;

  // Mist over the lake: a pale band at half opacity.
  auto mist = Layer(m, "Mist", kW, 70);
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double wave = 0.5 + 0.5 * std::sin(x / 23.0 + y / 5.0);
      Put(*mist->Image, x, y, Mix(150, 235, wave), Mix(190, 240, wave), 255);
    }
  mist->Top = kH - 70;
  mist->Alpha = 128;

  // Hills: drawn over magenta, which is the layer's transparent colour.
  const TColor key = RGBColor(255, 0, 255);
  auto hills = m.CreateBlankImage("/sample/Hills.bmp", true, key, 150, kW);
  for (int32_t x = 0; x < kW; ++x) {
    const double ridge = 70 + 28 * std::sin(x / 61.0) + 14 * std::sin(x / 17.0 + 1.3);
    for (int32_t y = static_cast<int32_t>(ridge); y < 150; ++y) {
      const double t = (y - ridge) / 90.0;
      Put(*hills->Image, x, y, Mix(40, 12, t), Mix(110, 50, t), Mix(45, 30, t));
    }
  }
  hills->Top = kH - 150;

  // Sun: a disc whose mask fades it into the sky.
  auto sun = Layer(m, "Sun", 140, 140);
  sun->Mask->SetSize(140, 140);
  for (int32_t y = 0; y < 140; ++y)
    for (int32_t x = 0; x < 140; ++x) {
      const double d = std::hypot(x - 69.5, y - 69.5) / 70.0;
      Put(*sun->Image, x, y, 255, Mix(240, 150, d), Mix(170, 40, d));
      const uint8_t w = Mix(255, 0, (d - 0.45) / 0.55);
      Put(*sun->Mask, x, y, w, w, w);
    }
  sun->Left = 300;
  sun->Top = 60;

  // Sky: evening gradient with a few stars.
  auto sky = Layer(m, "Sky", kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double t = static_cast<double>(y) / kH;
      Put(*sky->Image, x, y, Mix(25, 250, t * t), Mix(30, 150, t), Mix(90, 90, t));
    }
  for (int i = 0; i < 40; ++i) {
    const int32_t x = (i * 197 + 31) % kW, y = (i * 71 + 13) % 110;
    Put(*sky->Image, x, y, 255, 255, 230);
  }

  for (auto* layer : {&mist, &hills, &sun, &sky}) {
    auto& r = **layer;
    r.Width = r.Image->Width();
    r.Height = r.Image->Height();
    r.FileName.clear();
    // The mean colour shows in the status bar, Rectangle mode and the tab.
    GetAverageColor(*r.Image, r.AverageColor);
    m.AddImage(list, std::move(*layer));
  }
  if (!m.SaveRisFile(argv[1], list, 0)) {
    std::fprintf(stderr, "%s\n", m.LastError.c_str());
    return 1;
  }
  return 0;
}
