// The main canvas of the editor: a full render of a project into a
// 1920 x 1080 paint box, the repaint (copy of the cached bitmap plus
// overlays), and a plain copy of the same bytes for scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/frame/ras_frame.h"
#include "app/widgets/paintbox_render.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/ras_image_manager.h"

namespace {

using namespace tv;
using namespace tv::app;

// The services the program creates once at start-up.
FrameServices BenchServices() {
  static TRasImageManager manager;
  static TRasPainter painter;
  static TRasProcessor processor;
  return {manager, painter, processor};
}

void Gradient(Bitmap& b, int seed) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      row[x * 3] = static_cast<uint8_t>(x + seed);
      row[x * 3 + 1] = static_cast<uint8_t>(y * 3 + seed);
      row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) + seed);
    }
  }
}

std::unique_ptr<TRasImage> Layer(TRasImageManager& m, int w, int h, int left, int top, int seed,
                                 uint8_t alpha, bool mask, TColor transparent = clNone) {
  Bitmap bmp(w, h);
  Gradient(bmp, seed);
  auto l = m.CreateImageFromBitmap("layer" + std::to_string(seed), &bmp);
  l->Left = left;
  l->Top = top;
  l->Alpha = alpha;
  l->TransparentColor = transparent;
  if (mask) {
    l->Mask = std::make_unique<Bitmap>(w, h);
    Gradient(*l->Mask, seed * 7);
  }
  return l;
}

// The project: the sample painted beside the program at build time when it
// is there, otherwise layers of the
// same kind (an opaque background, half-transparent and masked layers).
struct Editor {
  int argc = 1;
  char arg0[16] = "render_bench";
  char* argv[2] = {arg0, nullptr};
  QApplication app{argc, argv};
  std::unique_ptr<TRasFrame> frame;

  Editor() {
    frame = std::make_unique<TRasFrame>(BenchServices());
    TRasImageManager& m = frame->Manager();
    const std::string sample = std::string(TOLLVANE_BINARY_DIR) + "/sample.ris";
    if (!std::filesystem::exists(sample) || !m.LoadRisFile(sample, frame->Layers())) {
      frame->Layers().push_back(Layer(m, 600, 400, 700, 500, 1, 255, false, 0x000000));
      frame->Layers().push_back(Layer(m, 900, 700, 900, 300, 2, 160, true));
      frame->Layers().push_back(Layer(m, 1000, 800, 100, 100, 3, 200, false));
      frame->Layers().push_back(Layer(m, 1200, 900, 500, 400, 4, 255, true));
      frame->Layers().push_back(Layer(m, 1800, 1300, 0, 0, 5, 255, false));
    }
    frame->FitCanvasToLayers();
    frame->MainBox()->setFixedSize(1920, 1080);
    frame->resize(2300, 1300);
    frame->show();
    QCoreApplication::processEvents();
    frame->HomeCanvas();
    frame->FrameEnter();
  }
};

Editor& TheEditor() {
  static Editor e;
  return e;
}

void BM_MainCanvasRender(benchmark::State& state) {
  Editor& e = TheEditor();
  Bitmap& b = e.frame->MainBox()->RenderBitmap();
  for (auto _ : state) {
    e.frame->pbRasRender(e.frame->MainBox(), b);
    benchmark::DoNotOptimize(b.Data());
  }
  state.counters["layers"] = static_cast<double>(e.frame->Layers().size());
}
BENCHMARK(BM_MainCanvasRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainCanvasDarkOutside(benchmark::State& state) {
  Editor& e = TheEditor();
  Bitmap& b = e.frame->MainBox()->RenderBitmap();
  e.frame->SetDarkOutside(true);
  for (auto _ : state) e.frame->pbRasRender(e.frame->MainBox(), b);
  e.frame->SetDarkOutside(false);
}
BENCHMARK(BM_MainCanvasDarkOutside)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A repaint: the cached bitmap copied to the back bitmap and the overlays.
void BM_MainCanvasRepaint(benchmark::State& state) {
  Editor& e = TheEditor();
  for (auto _ : state) e.frame->MainBox()->Paint();
}
BENCHMARK(BM_MainCanvasRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Memcpy1920x1080(benchmark::State& state) {
  Bitmap a(1920, 1080), b(1920, 1080);
  std::memset(a.Data(), 1, a.ByteSize());
  for (auto _ : state) {
    std::memcpy(b.Data(), a.Data(), a.ByteSize());
    benchmark::DoNotOptimize(b.Data());
  }
}
BENCHMARK(BM_Memcpy1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
