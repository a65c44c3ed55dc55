// The undo history's costs. A paint stroke on the main canvas as in
// stroke_bench (200 moves of a 100-pixel spray brush, every move stamping)
// on one 6000 x 4000 layer, with the document's history attached and
// detached; Undo and Redo of that stroke (the frame locked, so the time is
// the history's and the notices', not a re-render's); a move, an opacity and
// a visibility step; and the bytes kept after 100 strokes against 100 copies
// of the layer. Counters: medians in milliseconds, bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "engine/view_control.h"
#include "model/document/history.h"
#include "model/document/layer_geometry.h"
#include "model/document/ras_image_manager.h"

namespace {

using namespace tv;
using namespace tv::app;
using Clock = std::chrono::steady_clock;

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
  char arg0[16] = "history_bench";
  char* argv[2] = {arg0, nullptr};
  QApplication app{argc, argv};
};

App& TheApp() {
  static App* a = new App;
  return *a;
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One 6000 x 4000 layer (24 MP) shown whole in a 1920 x 1080 box.
std::unique_ptr<TRasFrame> MakeFrame() {
  TheApp();
  auto frame = std::make_unique<TRasFrame>(BenchServices());
  Bitmap bmp(6000, 4000);
  Gradient(bmp, 5);
  frame->Layers().push_back(frame->Manager().CreateImageFromBitmap("big07", &bmp));
  frame->LayersChanged();
  frame->FitCanvasToLayers();
  frame->MainBox()->setFixedSize(1920, 1080);
  frame->resize(2300, 1300);
  frame->show();
  QCoreApplication::processEvents();
  frame->HomeCanvas();
  frame->FrameEnter();
  frame->SetActiveLayer(0);
  frame->ToolSettings().Size = 100;
  frame->ToolSettings().Strength = 120;
  frame->Tools().SetToolMode(tmSpray);
  frame->Tools().Settings().Smooth = 1;
  frame->Tools().Settings().Brush.Build(100, 120, 0x40C0F0);
  frame->MainBox()->Render();
  QCoreApplication::processEvents();
  return frame;
}

// 200 moves in 3-pixel steps from (x0, y0), as stroke_bench draws them.
void Stroke(TRasFrame& frame, int x0, int y0) {
  TBasePaintboxRender* box = frame.MainBox();
  frame.pbRasMouseDown(box, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, x0, y0);
  for (int i = 1; i <= 200; ++i) {
    const int x = x0 + (i <= 100 ? 3 * i : 600 - 3 * i);
    const int y = y0 + (i % 50) * 2;
    frame.pbRasMouseMove(box, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, x, y);
  }
  frame.pbRasMouseUp(box, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, x0, y0 + 98);
}

void BM_Stroke24MP(benchmark::State& state) {
  const bool history = state.range(0) != 0;
  auto frame = MakeFrame();
  History& h = frame->Edit().Hist();
  if (!history) frame->Doc().SetHistory(nullptr);
  std::vector<double> strokes, undos, redos;
  size_t stepBytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Stroke(*frame, 560, 340);
    strokes.push_back(Ms(t0, Clock::now()));
    state.PauseTiming();
    if (history) {
      stepBytes = h.Bytes();
      frame->SetLocked(true);
      const auto u0 = Clock::now();
      h.Undo();
      const auto u1 = Clock::now();
      h.Redo();
      const auto u2 = Clock::now();
      frame->SetLocked(false);
      undos.push_back(Ms(u0, u1));
      redos.push_back(Ms(u1, u2));
      h.Clear();
    }
    state.ResumeTiming();
  }
  state.counters["stroke_ms"] = Median(strokes);
  if (history) {
    state.counters["undo_ms"] = Median(undos);
    state.counters["redo_ms"] = Median(redos);
    state.counters["step_bytes"] = static_cast<double>(stepBytes);
  }
  frame->Doc().SetHistory(&h);
}

// 100 strokes at different places of the layer: what the history holds
// against 100 copies of the layer.
void BM_HundredStrokes24MP(benchmark::State& state) {
  auto frame = MakeFrame();
  History& h = frame->Edit().Hist();
  const TRasImage& l = *frame->Layers()[0];
  const double layerBytes = static_cast<double>(l.Image->Stride()) * l.Image->Height();
  for (auto _ : state) {
    h.Clear();
    for (int i = 0; i < 100; ++i) Stroke(*frame, 40 + (i % 10) * 150, 40 + (i / 10) * 90);
  }
  state.counters["steps"] = static_cast<double>(h.Count());
  state.counters["history_bytes"] = static_cast<double>(h.Bytes());
  state.counters["copies_bytes"] = 100 * layerBytes;
  state.counters["percent"] = 100.0 * static_cast<double>(h.Bytes()) / (100 * layerBytes);
}

// Undo and Redo of a stroke's step on a project without views: the
// history's own share. The stroke's 200 stamps of 100 x 100 follow the
// path the frame's stroke takes over the layer.
void BM_UndoRedoStrokeNoViews(benchmark::State& state) {
  Project doc;
  History h(doc);
  Bitmap bmp(6000, 4000);
  Gradient(bmp, 5);
  TRasImageManager m;
  doc.AddLayer(m.CreateImageFromBitmap("big07", &bmp));
  TRasImage& l = *doc.Layer(0);
  h.Clear();
  h.Begin("Spray Paint");
  for (int i = 1; i <= 200; ++i) {
    const int x = 1800 + 10 * (i <= 100 ? 3 * i : 600 - 3 * i);
    const int y = 1200 + (i % 50) * 20;
    h.TouchRect(l, false, {x - 50, y - 50, x + 50, y + 50});
    for (int r = y - 50; r < y + 50; ++r) l.Image->ScanLine(r)[3 * x] ^= 0x55;
  }
  h.End();
  std::vector<double> undos, redos;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    h.Undo();
    const auto t1 = Clock::now();
    h.Redo();
    const auto t2 = Clock::now();
    undos.push_back(Ms(t0, t1));
    redos.push_back(Ms(t1, t2));
  }
  state.counters["undo_ms"] = Median(undos);
  state.counters["redo_ms"] = Median(redos);
  state.counters["step_bytes"] = static_cast<double>(h.Bytes());
}

// A property step on a ten-layer project (no views): recorded and closed.
void PropertyStep(benchmark::State& state, int kind) {
  Project doc;
  History h(doc);
  TRasImageManager m;
  for (int i = 0; i < 10; ++i) {
    Bitmap bmp(400, 300);
    auto l = m.CreateImageFromBitmap("layer" + std::to_string(i), &bmp);
    doc.AddLayer(std::move(l));
  }
  h.Clear();
  std::vector<double> times;
  size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    const size_t before = h.Bytes();
    const auto t0 = Clock::now();
    switch (kind) {
      case 0:
        h.Begin("Move layer3");
        TranslateLayer(*doc.Layer(3), 5, -3);
        doc.LayerPropertiesChanged(3);
        h.End();
        break;
      case 1:
        doc.SetOpacity(3, static_cast<uint8_t>(++n % 2 ? 100 : 200));
        h.Close();
        break;
      default:
        doc.SetVisible(3, ++n % 2 == 0);
        h.Close();
        break;
    }
    times.push_back(Ms(t0, Clock::now()));
    bytes = h.Bytes() - before;
    state.PauseTiming();
    if (h.Count() > 1000) h.Clear();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(times);
  state.counters["step_bytes"] = static_cast<double>(bytes);
}

void BM_MoveStep(benchmark::State& s) { PropertyStep(s, 0); }
void BM_OpacityStep(benchmark::State& s) { PropertyStep(s, 1); }
void BM_VisibilityStep(benchmark::State& s) { PropertyStep(s, 2); }

BENCHMARK(BM_Stroke24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_UndoRedoStrokeNoViews)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_HundredStrokes24MP)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpacityStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibilityStep)->Unit(benchmark::kMicrosecond);

}  // namespace
