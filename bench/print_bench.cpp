// Printing: a 6000 x 4000 picture fitted on a 300 dpi A4 page, produced as a
// PDF job end to end (target <= 1 s), and the print preview's re-render when
// a value changes (target <= 30 ms, at both screen sizes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "app/print/print_preview_dlg.h"
#include "app/print/ras_printer.h"
#include "app/widgets/paintbox_render.h"
#include "engine/raster.h"

using namespace tv;
using namespace tv::app;

namespace {

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "print_bench";
  static char* argv[] = {arg0, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own globals (the pointing devices the mouse
  // events used) are gone before a static QApplication would be.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

const Bitmap& Picture() {
  static const Bitmap b = [] {
    Bitmap p(6000, 4000);
    for (int y = 0; y < p.Height(); ++y) {
      uint8_t* row = p.ScanLine(y);
      for (int x = 0; x < p.Width(); ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 7 + y);
        row[3 * x + 1] = static_cast<uint8_t>(y * 3);
        row[3 * x + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      }
    }
    return p;
  }();
  return b;
}

class FitAnswers : public PrintQuestions {
 public:
  bool ChoosePrinter(QPrinter&) override { return true; }
  bool Preview(const Bitmap&, const PrintPage&, PrintChoice& c) override {
    c.Layout.Size = PrintSize::FitToPage;
    return true;
  }
};

void BM_PrintFitToPageA4At300Dpi(benchmark::State& state) {
  App();
  QTemporaryDir dir;
  FitAnswers answers;
  for (auto _ : state) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("a4.pdf"));
    printer.setResolution(300);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    benchmark::DoNotOptimize(TRasPrinter().PrintBitmap(Picture(), printer, answers));
  }
}
BENCHMARK(BM_PrintFitToPageA4At300Dpi)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The preview re-rendered as a value changes, at the dialog's own size and
// on a full-HD screen. Each step must rebuild the paint box's picture (the
// render is counted, the bitmap's size reported), not just repaint it:
//   percent   - "Percentage" 60 <-> 70: the page laid out again, the picture
//               scaled into a third of the page;
//   cells     - "X Num" 5 <-> 6 with "Y Num" 8: 40 to 48 scaled copies;
//   zoomed    - "Fit To Page" zoomed in until the picture covers the paint
//               box, panned with the right button by 7 pixels to and fro:
//               every pixel of the box is a scaled picture pixel.
enum PreviewCase { kPercent, kCells, kZoomed };

// The right button pressed, moved or released at `at`.
void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton;
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void BM_PreviewRerender(benchmark::State& state) {
  App();
  const auto kind = static_cast<PreviewCase>(state.range(0));
  TPrintPreviewDlg dlg;
  dlg.resize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  dlg.SetPicture(&Picture());
  dlg.SetPageWidth(2480);  // A4 at 300 dpi
  dlg.SetPageHeight(3508);
  dlg.SetPageInches(8.2677, 11.6929);
  dlg.show();
  QApplication::processEvents();
  TBasePaintboxRender* box = dlg.PaintBox();
  int64_t renders = 0;
  const auto inner = box->OnRender;
  box->OnRender = [&](TBasePaintboxRender* sender, Bitmap& b) {
    ++renders;
    inner(sender, b);
  };
  const QPoint centre = box->rect().center();
  switch (kind) {
    case kPercent:
      dlg.SetSize(PrintSize::Percent);
      break;
    case kCells:
      dlg.Spin("spedSrThumbW")->setValue(400);  // selects Step_Repeat
      dlg.Spin("spedSrYNum")->setValue(8);
      dlg.AutoAlign();
      break;
    case kZoomed:
      dlg.HomeAll();
      for (int i = 0; i < 3; ++i) dlg.findChild<QToolButton*>("btnZoomIn")->click();
      Mouse(box, QEvent::MouseButtonPress, centre);
      break;
  }
  QApplication::processEvents();
  const auto change = [&](int step) {
    switch (kind) {
      case kPercent:
        dlg.Spin("spedPercent")->setValue(step % 2 ? 60 : 70);
        break;
      case kCells:
        dlg.Spin("spedSrXNum")->setValue(step % 2 ? 5 : 6);
        break;
      case kZoomed:
        Mouse(box, QEvent::MouseMove, centre + QPoint(step % 2 ? 7 : 0, 0));
        break;
    }
  };
  // The two states must give different pictures, or there is nothing to measure.
  const auto picture = [&] {
    const Bitmap& b = box->RenderBitmap();
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < b.Height(); ++y)
      for (size_t i = 0; i < static_cast<size_t>(b.Width()) * 3; ++i)
        h = (h ^ b.ScanLine(y)[i]) * 1099511628211ull;
    return h;
  };
  change(1);
  const uint64_t first = picture();
  change(2);
  if (picture() == first) state.SkipWithError("the value change leaves the preview as it was");
  renders = 0;
  int step = 0;
  for (auto _ : state) change(++step);
  if (kind == kZoomed) Mouse(box, QEvent::MouseButtonRelease, centre);
  box->OnRender = inner;  // the counter goes out of scope before the dialog
  if (renders < static_cast<int64_t>(state.iterations()))
    state.SkipWithError("a value change did not re-render the preview");
  state.counters["renders_per_change"] =
      static_cast<double>(renders) / static_cast<double>(state.iterations());
  state.counters["box_w"] = box->width();
  state.counters["box_h"] = box->height();
}
BENCHMARK(BM_PreviewRerender)
    ->ArgNames({"case", "w", "h"})
    ->Args({kPercent, 768, 670})
    ->Args({kPercent, 1920, 1080})
    ->Args({kCells, 768, 670})
    ->Args({kCells, 1920, 1080})
    ->Args({kZoomed, 768, 670})
    ->Args({kZoomed, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
