// The editor as a user drives it, with ten 4000 x 3000 photographs in a
// 1920 x 1080 window: the Import command reading ten ~2 MB JPEGs (wall time
// and the process's CPU time), then the CPU time of the whole process (every
// thread) per zoom step (PgUp / PgDn), per pan step (arrow key) and per
// spray move on the Active Layer page with a 100-pixel brush. Each action
// runs through the frame's own command and then lets the event loop deliver
// what it posted (the widgets' paints), as a key press would.
//
// Counters are medians over the run, in milliseconds; rss_over_pixels_mb is
// the process's resident memory beyond the layers' pixel bytes once they
// are loaded, import_growth_mb what the import added to it, and the
// rss_* counters how the resident memory divides.
// The pictures are generated once into $TMPDIR/tollvane-editor-bench.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/context/editor_state.h"
#include "app/dialogs/progress_dialog.h"
#include "app/frame/ras_frame.h"
#include "app/services/process_memory.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/thumb_list_frame.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"

namespace {

using namespace tv;
using namespace tv::app;

FrameServices BenchServices() {
  static TRasImageManager manager;
  static TRasPainter painter;
  static TRasProcessor processor;
  return {manager, painter, processor};
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A memory line of /proc/self/status, in MiB.
double StatusMb(const std::string& wanted) {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == wanted) {
      double kb = 0;
      f >> kb;
      return kb / 1024.0;
    }
    std::getline(f, key);
  }
  return 0;
}

double ResidentMb() { return StatusMb("VmRSS:"); }

// Photograph-like pictures: smooth shapes with fine noise, which a JPEG at
// quality 90 stores in about 2 MB at 4000 x 3000.
std::vector<std::string> Pictures() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "tollvane-editor-bench";
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    const std::string p = (dir / ("photo" + std::to_string(i) + ".jpg")).string();
    paths.push_back(p);
    if (std::filesystem::exists(p)) continue;
    Bitmap b(4000, 3000);
    std::mt19937 rng(static_cast<unsigned>(i));
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        const int n = static_cast<int>(rng() % 9);
        row[3 * x] = static_cast<uint8_t>((x / 16 + i * 20) % 200 + n);
        row[3 * x + 1] = static_cast<uint8_t>((y / 12 + x / 40) % 220 + n);
        row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 30 + i * 9) % 230 + n);
      }
    }
    if (!SaveRaster(p, b)) std::abort();
  }
  return paths;
}

// Answers the Import command's file dialog with the pictures; nothing else
// is asked.
class BenchDialogs : public EditorDialogs {
 public:
  QStringList files;
  void ShowMessage(const QString&, const QString&) override {}
  void ShowError(const QString&, const QString& text) override {
    fprintf(stderr, "error: %s\n", text.toLocal8Bit().constData());
  }
  bool Confirm(const QString&, const QString&) override { return false; }
  int AskThree(const QString&, const QString&, const QString&, const QString&,
               const QString&) override {
    return 2;
  }
  std::optional<std::pair<int, int>> InputTwoValues(const TwoValueRequest&) override {
    return std::nullopt;
  }
  int AskChoice(const QString&, const QString&, const QString&, const QString&) override {
    return -1;
  }
  std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
    return std::nullopt;
  }
  std::optional<TColor> PickColor(const QString&, TColor) override { return std::nullopt; }
  QStringList OpenFileNames(const FileRequest&, bool) override { return files; }
  QString SaveFileName(const FileRequest&) override { return {}; }
  std::optional<TextStampRequest> InputTextStamp(const TextStampRequest&) override {
    return std::nullopt;
  }
};

struct Editor {
  // As the editor does before its first thread starts.
  bool oneHeap = (ShareOneHeap(), true);
  int argc = 1;
  char arg0[16] = "editor_bench";
  char* argv[2] = {arg0, nullptr};
  QApplication app{argc, argv};
  BenchDialogs dialogs;
  std::unique_ptr<TGProgressDlg> progress;
  std::unique_ptr<TRasFrame> frame;
  double loadWallMs = 0, loadCpuMs = 0, pixelsMb = 0, rssMb = 0, rssOverPixelsMb = 0,
         loadGrowthMb = 0, rssBeforeMb = 0, anonMb = 0, fileMb = 0, shmemMb = 0;

  Editor() {
    dialogs.files.clear();
    for (const std::string& p : Pictures()) dialogs.files << QString::fromStdString(p);
    frame = std::make_unique<TRasFrame>(BenchServices());
    frame->SetDialogs(&dialogs);
    progress = std::make_unique<TGProgressDlg>(frame.get());
    frame->BindManagerEvents(progress.get());
    frame->resize(1920, 1080);
    frame->show();
    QCoreApplication::processEvents();
    const double rss0 = ResidentMb();
    rssBeforeMb = rss0;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuMs();
    frame->Actions().Trigger("acImportRaster");
    QCoreApplication::processEvents();
    loadCpuMs = CpuMs() - c0;
    loadWallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    double pixels = 0;
    for (const auto& l : frame->Layers()) {
      pixels += l->Image ? static_cast<double>(l->Image->ByteSize()) : 0;
      pixels += l->Mask ? static_cast<double>(l->Mask->ByteSize()) : 0;
    }
    pixelsMb = pixels / (1024.0 * 1024.0);
    rssMb = ResidentMb();
    rssOverPixelsMb = rssMb - pixelsMb;
    loadGrowthMb = rssMb - rss0;
    anonMb = StatusMb("RssAnon:");
    fileMb = StatusMb("RssFile:");
    shmemMb = StatusMb("RssShmem:");
    frame->FrameEnter();
  }
  ~Editor() { frame->UnbindManagerEvents(); }
};

Editor& TheEditor() {
  // Kept to the end of the process: destroying Qt objects after Qt's own
  // statics crashes at exit.
  static Editor* e = new Editor;
  return *e;
}

// The CPU time of one command and the paints it posted.
template <class F>
double Step(F&& action) {
  const double c0 = CpuMs();
  action();
  QCoreApplication::processEvents();
  return CpuMs() - c0;
}

void BM_Load(benchmark::State& state) {
  Editor& e = TheEditor();
  for (auto _ : state) {
  }
  state.counters["layers"] = static_cast<double>(e.frame->Layers().size());
  state.counters["load_wall_ms"] = e.loadWallMs;
  state.counters["load_cpu_ms"] = e.loadCpuMs;
  state.counters["pixels_mb"] = e.pixelsMb;
  state.counters["rss_mb"] = e.rssMb;
  state.counters["rss_over_pixels_mb"] = e.rssOverPixelsMb;
  state.counters["import_growth_mb"] = e.loadGrowthMb;
  // Where the resident memory lies: the process before the import, and the
  // heap (anonymous) against mapped files (libraries, fonts) after it.
  state.counters["rss_before_import_mb"] = e.rssBeforeMb;
  state.counters["rss_anon_mb"] = e.anonMb;
  state.counters["rss_file_mb"] = e.fileMb;
  state.counters["rss_shmem_mb"] = e.shmemMb;
}
BENCHMARK(BM_Load)->Iterations(1);

void BM_ZoomStep(benchmark::State& state) {
  Editor& e = TheEditor();
  TRasFrame& f = *e.frame;
  f.SetCurrentPage(kPageAllLayers);
  f.HomeCanvas();
  QCoreApplication::processEvents();
  std::vector<double> all;
  for (auto _ : state) {
    // From the whole picture in to about 1:1 and back out.
    for (int i = 0; i < 6; ++i) all.push_back(Step([&] { f.Actions().Trigger("acZoomIn"); }));
    for (int i = 0; i < 6; ++i) all.push_back(Step([&] { f.Actions().Trigger("acZoomOut"); }));
  }
  state.counters["cpu_ms"] = Median(all);
  state.counters["scale"] = f.MainView().Scale;
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// Where a zoom step's time goes: what the step redraws (renders of the main
// canvas and the navigator, paint events of the other panels, counted over
// the steps) and what each part costs alone (CPU ms, medians).
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_ZoomStepParts(benchmark::State& state) {
  Editor& e = TheEditor();
  TRasFrame& f = *e.frame;
  f.SetCurrentPage(kPageAllLayers);
  f.HomeCanvas();
  QCoreApplication::processEvents();
  TBasePaintboxRender* main = f.MainBox();
  TBasePaintboxRender* nav = f.NavigatorBox();
  PaintCounter thumbs, settings, navPaints;
  f.LayersPanel()->installEventFilter(&thumbs);
  for (QObject* c : f.LayersPanel()->findChildren<QWidget*>()) c->installEventFilter(&thumbs);
  f.SettingsPanel()->installEventFilter(&settings);
  for (QObject* c : f.SettingsPanel()->findChildren<QWidget*>()) c->installEventFilter(&settings);
  nav->installEventFilter(&navPaints);
  std::vector<double> mainRender, navRender, mainPaint, navPaint, status, thumbPaint;
  int steps = 0, thumbSteps = 0, settingsSteps = 0, navSteps = 0;
  int mainStepRenders = 0, navStepRenders = 0;
  // Renders counted by wrapping the boxes' render handlers.
  int mainRenders = 0, navRenders = 0;
  const auto mainOnRender = main->OnRender, navOnRender = nav->OnRender;
  main->OnRender = [&](TBasePaintboxRender* s, Bitmap& b) {
    ++mainRenders;
    mainOnRender(s, b);
  };
  nav->OnRender = [&](TBasePaintboxRender* s, Bitmap& b) {
    ++navRenders;
    navOnRender(s, b);
  };
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      const int t0 = thumbs.paints, s0 = settings.paints, n0 = navPaints.paints;
      const int m0 = mainRenders, v0 = navRenders;
      f.Actions().Trigger(i < 3 ? "acZoomIn" : "acZoomOut");
      QCoreApplication::processEvents();
      ++steps;
      mainStepRenders += mainRenders - m0;
      navStepRenders += navRenders - v0;
      thumbSteps += thumbs.paints - t0;
      settingsSteps += settings.paints - s0;
      navSteps += navPaints.paints - n0;
      Bitmap& b = main->RenderBitmap();
      mainRender.push_back(Step([&] { f.pbRasRender(main, b); }));
      Bitmap& nb = nav->RenderBitmap();
      navRender.push_back(Step([&] { f.pbRasSmallRender(nav, nb); }));
      mainPaint.push_back(Step([&] { main->PaintNow(); }));
      navPaint.push_back(Step([&] { nav->PaintNow(); }));
      status.push_back(Step([&] { f.UpdateStatus(); }));
      thumbPaint.push_back(Step([&] { f.LayersPanel()->repaint(); }));
    }
  }
  main->OnRender = mainOnRender;
  nav->OnRender = navOnRender;
  state.counters["main_renders_per_step"] = static_cast<double>(mainStepRenders) / steps;
  state.counters["nav_renders_per_step"] = static_cast<double>(navStepRenders) / steps;
  state.counters["nav_paints_per_step"] = static_cast<double>(navSteps) / steps;
  state.counters["thumb_paints_per_step"] = static_cast<double>(thumbSteps) / steps;
  state.counters["settings_paints_per_step"] = static_cast<double>(settingsSteps) / steps;
  state.counters["main_render_ms"] = Median(mainRender);
  state.counters["nav_render_ms"] = Median(navRender);
  state.counters["main_paint_ms"] = Median(mainPaint);
  state.counters["nav_paint_ms"] = Median(navPaint);
  state.counters["status_ms"] = Median(status);
  state.counters["thumbs_repaint_ms"] = Median(thumbPaint);
  f.LayersPanel()->removeEventFilter(&thumbs);
  f.SettingsPanel()->removeEventFilter(&settings);
  nav->removeEventFilter(&navPaints);
  for (QObject* c : f.LayersPanel()->findChildren<QWidget*>()) c->removeEventFilter(&thumbs);
  for (QObject* c : f.SettingsPanel()->findChildren<QWidget*>()) c->removeEventFilter(&settings);
}
BENCHMARK(BM_ZoomStepParts)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PanStep(benchmark::State& state) {
  Editor& e = TheEditor();
  TRasFrame& f = *e.frame;
  f.SetCurrentPage(kPageAllLayers);
  f.HomeCanvas();
  QCoreApplication::processEvents();
  std::vector<double> all;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) all.push_back(Step([&] { f.Actions().Trigger("acPanLeft"); }));
    for (int i = 0; i < 5; ++i) all.push_back(Step([&] { f.Actions().Trigger("acPanRight"); }));
  }
  state.counters["cpu_ms"] = Median(all);
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// A spray stroke on the Active Layer page: 100 moves of 3 pixels with a
// 100-pixel brush, each stamping once.
void BM_ActiveLayerSprayMove(benchmark::State& state) {
  Editor& e = TheEditor();
  TRasFrame& f = *e.frame;
  f.SetActiveLayer(0);
  f.SetCurrentPage(kPageActiveLayer);
  f.HomeCanvas();
  QCoreApplication::processEvents();
  TBasePaintboxRender* box = f.ActiveLayerBox();
  TToolController& tools = f.Tools();
  f.ToolSettings().Size = 100;
  f.ToolSettings().Strength = 120;
  tools.SetToolMode(tmSpray);
  tools.Settings().Smooth = 1;
  tools.Settings().Brush.Build(100, 120, 0x40C0F0);
  const int x0 = 600, y0 = 400;
  std::vector<double> all;
  for (auto _ : state) {
    f.pbRasMouseDown(box, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, x0, y0);
    QCoreApplication::processEvents();
    for (int i = 1; i <= 100; ++i) {
      const int x = x0 + (i <= 50 ? 6 * i : 600 - 6 * i);
      const int y = y0 + (i % 25) * 4;
      all.push_back(Step(
          [&] { f.pbRasMouseMove(box, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, x, y); }));
    }
    f.pbRasMouseUp(box, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, x0, y0);
    QCoreApplication::processEvents();
  }
  state.counters["cpu_ms"] = Median(all);
  state.counters["stamps"] = static_cast<double>(tools.StampsInGesture);
  f.SetCurrentPage(kPageAllLayers);
}
BENCHMARK(BM_ActiveLayerSprayMove)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
