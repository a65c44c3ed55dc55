// Printing: a 6000 x 4000 picture fitted on a 300 dpi A4 page, produced as a
// PDF job end to end (target <= 1 s), and the print preview's re-render when
// a value changes (target <= 30 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "app/print/print_preview_dlg.h"
#include "app/print/ras_printer.h"
#include "engine/raster.h"

using namespace tv;
using namespace tv::app;

namespace {

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "print_bench";
  static char* argv[] = {arg0, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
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
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    benchmark::DoNotOptimize(TRasPrinter().PrintBitmap(Picture(), printer, answers));
  }
}
BENCHMARK(BM_PrintFitToPageA4At300Dpi)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_PreviewRerenderOnPercentChange(benchmark::State& state) {
  App();
  TPrintPreviewDlg dlg;
  dlg.SetPicture(&Picture());
  dlg.SetPageWidth(2480);
  dlg.SetPageHeight(3508);
  dlg.SetPageInches(8.2677, 11.6929);
  dlg.show();
  QApplication::processEvents();
  int v = 60;
  for (auto _ : state) {
    v = v == 60 ? 70 : 60;
    dlg.Spin("spedPercent")->setValue(v);  // lays out and re-renders the paint box
  }
}
BENCHMARK(BM_PreviewRerenderOnPercentChange)->Unit(benchmark::kMillisecond)->Iterations(20)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
