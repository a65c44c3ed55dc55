// The layers panel: a full re-render (layout and every visible thumbnail and
// mask thumbnail) of 100 layers of 3000 x 2000 pixels with masks, and the
// overlay-only repaint that selection and check changes cost.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <memory>

#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"

namespace {

using namespace tv;
using namespace tv::app;

// Rows of a few values: cheap to fill, yet every row differs.
void Fill(Bitmap& b, int seed) {
  for (int y = 0; y < b.Height(); ++y)
    std::memset(b.ScanLine(y), (y * 7 + seed * 31) & 0xFF, b.Stride());
}

struct Panel {
  int argc = 1;
  char arg0[20] = "thumb_list_bench";
  char* argv[2] = {arg0, nullptr};
  QApplication app{argc, argv};
  TRasImageList layers;
  std::unique_ptr<TRasListBoxFrame> frame;

  Panel() {
    for (int i = 0; i < 100; ++i) {
      auto l = std::make_unique<TRasImage>();
      l->Name = "layer" + std::to_string(i);
      l->Image->SetSize(3000, 2000);
      Fill(*l->Image, i);
      l->Mask->SetSize(3000, 2000);
      Fill(*l->Mask, i * 5);
      l->Width = 3000;
      l->Height = 2000;
      layers.push_back(std::move(l));
    }
    frame = std::make_unique<TRasListBoxFrame>();
    frame->SetEnableCheckBox(true);
    frame->AllowReorder = true;
    // The right panel's size at 1920 x 1080.
    frame->resize(260, 640);
    frame->show();
    QCoreApplication::processEvents();
    frame->SetList(&layers);
  }
};

Panel& ThePanel() {
  static Panel p;
  return p;
}

// Arg: the thumb size (30 is the default; 64 shows fewer, larger pictures).
void BM_LayersPanelRerender(benchmark::State& state) {
  Panel& p = ThePanel();
  p.frame->SetThumbWidth(static_cast<int>(state.range(0)));
  p.frame->SetThumbHeight(static_cast<int>(state.range(0)));
  for (auto _ : state) p.frame->Rerender();
  int visible = 0;
  for (int i = 0; i < p.frame->Count(); ++i) visible += p.frame->IsItemVisible(i) ? 1 : 0;
  state.counters["layers"] = static_cast<double>(p.layers.size());
  state.counters["visible"] = visible;
}
BENCHMARK(BM_LayersPanelRerender)->Arg(30)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LayersPanelRepaint(benchmark::State& state) {
  Panel& p = ThePanel();
  for (auto _ : state) p.frame->RefreshView();
}
BENCHMARK(BM_LayersPanelRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
