#include "app/print/ras_printer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "app/widgets/bitmap_view.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {

// The job and the cursor are given back on every path, a throw included.
class JobGuard {
 public:
  explicit JobGuard(QPainter& p) : p_(p) { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~JobGuard() {
    if (p_.isActive()) p_.end();
    QGuiApplication::restoreOverrideCursor();
  }
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;

 private:
  QPainter& p_;
};

// A 1-pixel outline of the pixels l..r-1, t..b-1 (right and bottom excluded).
void Outline(QPainter& canvas, const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  canvas.drawRect(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
}

}  // namespace

PrintPage TRasPrinter::PageOf(QPrinter& printer) {
  PrintPage page;
  page.PW = printer.width();
  page.PH = printer.height();
  const int dx = std::max(1, printer.logicalDpiX());
  const int dy = std::max(1, printer.logicalDpiY());
  page.WidthInch = static_cast<double>(page.PW) / dx;
  page.HeightInch = static_cast<double>(page.PH) / dy;
  return page;
}

void TRasPrinter::PrintRegion(QPainter& canvas, const TRect& dest, const TRect& source,
                              const Bitmap& bitmap) {
  if (IsEmptyBitmap(bitmap)) return;
  const int sw = source.Right - source.Left, sh = source.Bottom - source.Top;
  if (sw <= 0 || sh <= 0 || dest.Right <= dest.Left || dest.Bottom <= dest.Top) return;
  const QImage picture = BitmapView(bitmap);
  const QRect inside = QRect(source.Left, source.Top, sw, sh).intersected(picture.rect());
  const QRect target(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top);
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (inside.size() != QSize(sw, sh)) {
    // Only the part beyond the picture needs the white: a region of the
    // source's size, white, with the picture's part copied in.
    QImage region(sw, sh, QImage::Format_RGB888);
    region.fill(Qt::white);
    QPainter rp(&region);
    rp.drawImage(inside.topLeft() - QPoint(source.Left, source.Top), picture, inside);
    rp.end();
    canvas.drawImage(target, region);
  } else {
    canvas.drawImage(target, picture, inside);
  }
  canvas.restore();
}

void TRasPrinter::DrawPage(QPainter& canvas, const PrintChoice& choice, int32_t page,
                           const Bitmap& bitmap) {
  const std::vector<PrintPiece> pieces =
      PrintPagePieces(choice.Layout, choice.Grid, page, choice.TestMode, choice.ShowOutline);
  for (const PrintPiece& p : pieces) {
    if (!choice.TestMode) {
      PrintRegion(canvas, p.Dest, p.Source, bitmap);
      continue;
    }
    if (p.HasCell) Outline(canvas, p.Cell);
    Outline(canvas, p.Dest);
  }
}

bool TRasPrinter::PrintBitmap(const Bitmap& bitmap, QPrinter& printer, PrintQuestions& questions) {
  if (IsEmptyBitmap(bitmap)) return false;
  // The layout first, on the page of the printer as it stands (the default
  // one), then the print dialog from the preview's Print button, as desktop
  // programs do. Nothing opens a job before both are accepted, so a cancel
  // in either leaves no job behind (not even an empty one).
  PrintPage page = PageOf(printer);
  if (page.PW <= 0 || page.PH <= 0) return false;
  PrintChoice choice;
  if (!questions.Preview(bitmap, page, choice)) return false;
  if (!questions.ChoosePrinter(printer)) return false;
  printer.setDocName(QStringLiteral("%1 Printing").arg(QString::fromStdString(AppName())));
  // The dialog may have chosen another printer or paper: the layout's sizes
  // and percentages are laid onto that page.
  page = PageOf(printer);
  if (page.PW <= 0 || page.PH <= 0) return false;
  choice.Layout.PW = page.PW;
  choice.Layout.PH = page.PH;
  choice.Layout.BW = bitmap.Width();
  choice.Layout.BH = bitmap.Height();
  choice.Layout.Percent = std::clamp(choice.Layout.Percent, 10, 1000);
  choice.Grid = LayoutPageGrid(choice.Layout);
  const int32_t pages = choice.Grid.Count();

  QPainter canvas;
  if (!canvas.begin(&printer)) return false;
  JobGuard guard(canvas);
  if (choice.TestMode) {
    // Test pages carry rectangles only: black, one pixel, no fill.
    QPen pen(Qt::black);
    pen.setWidth(1);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
  }
  for (int32_t i = 0; i < pages; ++i) {
    QCoreApplication::processEvents();
    if (printer.printerState() == QPrinter::Aborted || printer.printerState() == QPrinter::Error)
      break;
    DrawPage(canvas, choice, i, bitmap);
    if (i + 1 < pages && !printer.newPage()) break;
  }
  return true;
}

bool QtPrintQuestions::ChoosePrinter(QPrinter& printer) {
  QPrintDialog dialog(&printer, parent_);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tv::app
