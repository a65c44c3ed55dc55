// A paint stroke on the main canvas: 200 pointer moves with Shift held and
// a 100-pixel brush, each move stamping once (smoothness 1). The time of a
// move runs from the pointer event to the repainted back bitmap (stamp,
// re-render of the part it touched, copy plus overlays); the "Widget"
// runs add the widget's own paint of the damaged area. Counters: median and worst
// move of the run, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/frame/ras_frame.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "engine/view_control.h"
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

struct App {
  int argc = 1;
  char arg0[16] = "stroke_bench";
  char* argv[2] = {arg0, nullptr};
  QApplication app{argc, argv};
};

// Kept to the end of the process: destroying it after Qt's own statics
// crashes at exit.
App& TheApp() {
  static App* a = new App;
  return *a;
}

std::unique_ptr<TRasFrame> MakeFrame(bool big) {
  TheApp();
  auto frame = std::make_unique<TRasFrame>(BenchServices());
  TRasImageManager& m = frame->Manager();
  const std::string sample = std::string(TOLLVANE_BINARY_DIR) + "/sample.ris";
  if (big) {
    for (int i = 0; i < 10; ++i) {
      Bitmap bmp(4000, 3000);
      Gradient(bmp, i * 17);
      auto l = m.CreateImageFromBitmap("layer" + std::to_string(i), &bmp);
      l->Left = i * 40;
      l->Top = i * 30;
      l->Alpha = i == 9 ? 255 : 200;
      l->Mask = std::make_unique<Bitmap>(4000, 3000);
      Gradient(*l->Mask, i * 7 + 3);
      frame->Layers().push_back(std::move(l));
    }
  } else if (!std::filesystem::exists(sample) || !m.LoadRisFile(sample, frame->Layers())) {
    return nullptr;
  }
  frame->FitCanvasToLayers();
  frame->MainBox()->setFixedSize(1920, 1080);
  frame->resize(2300, 1300);
  frame->show();
  QCoreApplication::processEvents();
  frame->HomeCanvas();
  frame->FrameEnter();
  return frame;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Stroke(benchmark::State& state, bool big, int mode, bool widgetPaint) {
  auto frame = MakeFrame(big);
  if (!frame) {
    state.SkipWithError("sample.ris not built");
    return;
  }
  TBasePaintboxRender* box = frame->MainBox();
  TToolController& tools = frame->Tools();
  // The bottom layer is the one painted on (the sky of the sample).
  frame->SetActiveLayer(static_cast<int>(frame->Layers().size()) - 1);
  frame->ToolSettings().Size = 100;
  frame->ToolSettings().Strength = 120;
  tools.SetToolMode(mode);
  tools.Settings().Smooth = 1;
  tools.Settings().Brush.Build(100, 120, 0x40C0F0);
  box->Render();
  QCoreApplication::processEvents();
  const int x0 = 560, y0 = 340;
  std::vector<double> all;
  for (auto _ : state) {
    frame->pbRasMouseDown(box, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, x0, y0);
    for (int i = 1; i <= 200; ++i) {
      // A loop of 3-pixel steps, so that every move stamps.
      const int x = x0 + (i <= 100 ? 3 * i : 600 - 3 * i);
      const int y = y0 + (i % 50) * 2;
      const auto t0 = std::chrono::steady_clock::now();
      frame->pbRasMouseMove(box, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, x, y);
      if (widgetPaint) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      const auto t1 = std::chrono::steady_clock::now();
      all.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    state.PauseTiming();
    frame->pbRasMouseUp(box, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, x0, y0 + 98);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(all);
  state.counters["worst_ms"] = *std::max_element(all.begin(), all.end());
  state.counters["scale"] = frame->MainView().Scale;
  state.counters["stamps"] = static_cast<double>(tools.StampsInGesture);
}

void BM_StrokeSampleSpray(benchmark::State& s) { Stroke(s, false, tmSpray, false); }
void BM_StrokeSampleSprayWidget(benchmark::State& s) { Stroke(s, false, tmSpray, true); }
void BM_StrokeSampleBlur(benchmark::State& s) { Stroke(s, false, tmBlur, false); }
void BM_StrokeSampleBrightness(benchmark::State& s) { Stroke(s, false, tmBrightness, false); }
void BM_StrokeBigSpray(benchmark::State& s) { Stroke(s, true, tmSpray, false); }
void BM_StrokeBigSprayWidget(benchmark::State& s) { Stroke(s, true, tmSpray, true); }
void BM_StrokeBigBlur(benchmark::State& s) { Stroke(s, true, tmBlur, false); }

BENCHMARK(BM_StrokeSampleSpray)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StrokeSampleSprayWidget)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StrokeSampleBlur)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StrokeSampleBrightness)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StrokeBigSpray)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokeBigSprayWidget)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokeBigBlur)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
