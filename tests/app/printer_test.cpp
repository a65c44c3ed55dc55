// Printing to PDF at a fixed resolution with scripted answers, rasterised
// with pdftoppm and checked against rectangles worked out from the layout
// rules: fit, original size over a 2x2 grid with overlap, percent tiled and
// on one page, a 3x2 step-and-repeat grid, and Test mode's outlines.
#include <unistd.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "app/print/ras_printer.h"
#include "engine/raster.h"
#include "print_probes.h"

using namespace tv;
using namespace tv::app;
using namespace tv::testing;

namespace {

constexpr int kDpi = 100;  // a 4 x 3 inch page: 400 x 300 printer pixels

void SetUpPdf(QPrinter& printer, const QString& file) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setResolution(kDpi);
  printer.setPageLayout(
      QPageLayout(QPageSize(QSizeF(4, 3), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}  // namespace

class PrinterTest : public QObject {
  Q_OBJECT

  // Prints `picture` with `choice` and checks the page count and the probes.
  void PrintAndCheck(const Bitmap& picture, const PrintChoice& choice, int pages,
                     const std::vector<Probe>& probes) {
    if (access("/usr/bin/pdftoppm", X_OK) != 0) {
      if (qEnvironmentVariable("TOLLVANE_REQUIRE_TOOLS") == "1") QFAIL("pdftoppm is missing");
      QSKIP("pdftoppm is missing");
    }
    QTemporaryDir dir;
    QPrinter printer;
    SetUpPdf(printer, dir.filePath("out.pdf"));
    ScriptedPrint q;
    q.Answer = choice;
    TRasPrinter rp;
    QVERIFY(rp.PrintBitmap(picture, printer, q));
    QCOMPARE(q.Shown.PW, 400);
    QCOMPARE(q.Shown.PH, 300);
    QCOMPARE(q.Shown.WidthInch, 4.0);
    const QList<QImage> got = Rasterise(dir.filePath("out.pdf"), dir.path(), kDpi);
    QCOMPARE(got.size(), pages);
    const QString failed = FailedProbe(got, probes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
  }

 private slots:
  // 200 x 100 on 400 x 300: F = 2, centred (0, 50, 400, 250). Probes keep clear of
  // the red/green border inside the picture: the PDF may store it lossily.
  void FitToPageIsCentred() {
    PrintAndCheck(TwoColourPicture(200, 100, 100), Choice(PrintSize::FitToPage), 1,
                  {{0, 100, 47, White},
                   {0, 100, 52, Red},
                   {0, 190, 150, Red},
                   {0, 210, 150, Green},
                   {0, 399, 150, Green},
                   {0, 300, 247, Green},
                   {0, 300, 252, White}});
  }

  // 700 x 500, overlap 20: pages start at x 0 / 380 and y 0 / 280.
  void OriginalSizeOverTwoByTwoWithOverlap() {
    PrintAndCheck(TwoColourPicture(700, 500, 390), Choice(PrintSize::OriginalSize, 70, 20), 4,
                  {{0, 389, 10, Red},
                   {0, 399, 299, Green},
                   // page 2 takes x 380..700: red for 10 pixels, green up to 320
                   {1, 8, 10, Red},
                   {1, 12, 10, Green},
                   {1, 318, 10, Green},
                   {1, 322, 10, White},
                   // page 3 takes y 280..500: 220 rows
                   {2, 10, 218, Red},
                   {2, 10, 222, White},
                   {3, 318, 218, Green},
                   {3, 322, 218, White},
                   {3, 318, 222, White}});
  }

  // 200 x 150 at 150 %: k = 3, 133 x 100 picture pixels per page.
  void PercentAboveHundredIsTiled() {
    PrintAndCheck(TwoColourPicture(200, 150, 150), Choice(PrintSize::Percent, 150), 4,
                  {{0, 398, 298, Red},
                   // page 2: x 133..200, red up to 150 (51 printer pixels), 201 wide
                   {1, 40, 10, Red},
                   {1, 62, 10, Green},
                   {1, 199, 10, Green},
                   {1, 203, 10, White},
                   // page 3: y 100..150, 150 printer pixels high
                   {2, 10, 148, Red},
                   {2, 10, 152, White}});
  }

  // 70 %: (0, 0, 280, 210) on one page.
  void PercentBelowHundredIsOnePage() {
    PrintAndCheck(
        TwoColourPicture(200, 150, 100), Choice(PrintSize::Percent, 70), 1,
        {{0, 1, 1, Red}, {0, 278, 208, Green}, {0, 282, 100, White}, {0, 100, 212, White}});
  }

  // 3 x 2 cells of 100 x 100 from (20, 30), 10 and 20 apart; copies 100 x 50.
  void StepRepeatGrid() {
    PrintChoice c = Choice(PrintSize::StepRepeat);
    c.Layout.StepRepeat = {100, 100, 20, 30, 10, 20, 3, 2};
    std::vector<Probe> probes;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) {
        const int x0 = 20 + 110 * i, y0 = 30 + 120 * j;
        probes.push_back({0, x0 + 2, y0 + 50, Red});
        probes.push_back({0, x0 + 97, y0 + 50, Green});
        probes.push_back({0, x0 + 50, y0 + 22, White});
        probes.push_back({0, x0 + 50, y0 + 77, White});
        probes.push_back({0, x0 + 105, y0 + 50, White});
      }
    PrintAndCheck(TwoColourPicture(200, 100, 100), c, 1, probes);
  }

  // Test mode: the black outline of (0, 50, 400, 250), nothing inside.
  void TestModeDrawsRectanglesOnly() {
    PrintChoice c = Choice(PrintSize::FitToPage);
    c.TestMode = true;
    PrintAndCheck(TwoColourPicture(200, 100, 100), c, 1,
                  {{0, 200, 50, Black},
                   {0, 200, 249, Black},
                   {0, 0, 150, Black},
                   {0, 399, 150, Black},
                   {0, 200, 51, White},
                   {0, 200, 150, White},
                   {0, 200, 48, White}});
  }

  void CancelAndEmptyPictureProduceNothing() {
    QTemporaryDir dir;
    TRasPrinter rp;
    for (int which = 0; which < 3; ++which) {
      QPrinter printer;
      const QString file = dir.filePath(QStringLiteral("c%1.pdf").arg(which));
      SetUpPdf(printer, file);
      ScriptedPrint q;
      q.AcceptPrinter = which != 0;
      q.AcceptPreview = which != 1;
      const Bitmap picture = which == 2 ? Bitmap() : TwoColourPicture(20, 10, 5);
      QVERIFY(!rp.PrintBitmap(picture, printer, q));
      QVERIFY(!QFile::exists(file));
      // The preview comes first; a cancelled one asks for no printer.
      QCOMPARE(q.Asked, which == 2   ? QStringList()
                        : which == 1 ? QStringList({"preview"})
                                     : QStringList({"preview", "printer"}));
    }
  }

  // The layout preview comes first, and the page of the printer chosen after
  // it is the one printed on: a preview shown on the default page, then a
  // 4 x 3 inch page chosen in the print dialog, gives the 4 x 3 layout.
  void PreviewComesBeforeThePrintDialogAndThePrinterPageIsUsed() {
    if (access("/usr/bin/pdftoppm", X_OK) != 0) {
      if (qEnvironmentVariable("TOLLVANE_REQUIRE_TOOLS") == "1") QFAIL("pdftoppm is missing");
      QSKIP("pdftoppm is missing");
    }
    QTemporaryDir dir;
    QPrinter printer;  // as the system hands it over, before any dialog
    ScriptedPrint q;
    q.Answer = Choice(PrintSize::FitToPage);
    q.SetUp = [&](QPrinter& p) { SetUpPdf(p, dir.filePath("order.pdf")); };
    QVERIFY(TRasPrinter().PrintBitmap(TwoColourPicture(200, 100, 100), printer, q));
    QCOMPARE(q.Asked, QStringList({"preview", "printer"}));
    QVERIFY(q.Shown.PW > 0 && q.Shown.PH > 0);
    const QList<QImage> got = Rasterise(dir.filePath("order.pdf"), dir.path(), kDpi);
    QCOMPARE(got.size(), 1);
    // Fit to the 400 x 300 page: centred at (0, 50, 400, 250).
    const QString failed = FailedProbe(
        got, {{0, 100, 47, White}, {0, 100, 52, Red}, {0, 210, 150, Green}, {0, 200, 252, White}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
  }

  void JobTitleNamesTheProgram() {
    QTemporaryDir dir;
    QPrinter printer;
    SetUpPdf(printer, dir.filePath("t.pdf"));
    ScriptedPrint q;
    q.Answer = Choice(PrintSize::FitToPage);
    TRasPrinter rp;
    QVERIFY(rp.PrintBitmap(TwoColourPicture(20, 10, 5), printer, q));
    QVERIFY(printer.docName().endsWith(" Printing"));
    QVERIFY(printer.docName().size() > int(sizeof(" Printing")));
  }
};

QTEST_MAIN(PrinterTest)
#include "printer_test.moc"
