// TRasPrinter: prints one picture by the layout chosen in the print preview.
// The user's answers (printer and copies, the preview) come through
// PrintQuestions, so tests print to a PDF file without any dialog.
#pragma once
#include <QString>

#include "engine/bitmap.h"
#include "model/shell/print_layout.h"

class QPainter;
class QPrinter;
class QWidget;

namespace tv::app {

// The page as the preview is shown it: printable size in printer pixels and
// in inches.
struct PrintPage {
  int32_t PW = 0, PH = 0;
  double WidthInch = 0, HeightInch = 0;
};

// What the preview hands back after OK.
struct PrintChoice {
  PrintLayoutInput Layout;  // size, percent, overlap, step-and-repeat (page and picture filled in)
  PageGrid Grid;
  bool TestMode = false;
  bool ShowOutline = true;
};

class PrintQuestions {
 public:
  virtual ~PrintQuestions() = default;
  // The printer and the number of copies, asked after the preview; false on Cancel.
  virtual bool ChoosePrinter(QPrinter& printer) = 0;
  // The preview of `picture` on `page` (the printer's page before the print
  // dialog), asked first; false on Cancel.
  virtual bool Preview(const Bitmap& picture, const PrintPage& page, PrintChoice& choice) = 0;
};

// The real questions: the platform's print dialog and the print preview.
class QtPrintQuestions : public PrintQuestions {
 public:
  explicit QtPrintQuestions(QWidget* parent) : parent_(parent) {}
  bool ChoosePrinter(QPrinter& printer) override;
  bool Preview(const Bitmap& picture, const PrintPage& page, PrintChoice& choice) override;

 private:
  QWidget* parent_;
};

class TRasPrinter {
 public:
  // True when pages were printed; false for an empty picture, a cancelled
  // dialog or preview, or a job the printer would not open.
  bool PrintBitmap(const Bitmap& bitmap, QPrinter& printer, PrintQuestions& questions);
  // The part `source` of the picture (right and bottom excluded) stretched
  // onto `dest` pixel for pixel (no smoothing); parts of `source` outside the
  // picture are white.
  static void PrintRegion(QPainter& canvas, const TRect& dest, const TRect& source,
                          const Bitmap& bitmap);
  // The page's printable size as the preview shows it.
  static PrintPage PageOf(QPrinter& printer);
  // Draws page `page` (0-based) of the job.
  static void DrawPage(QPainter& canvas, const PrintChoice& choice, int32_t page,
                       const Bitmap& bitmap);
};

}  // namespace tv::app
