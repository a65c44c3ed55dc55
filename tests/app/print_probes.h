// Checking printed pages: scripted print answers, a two-colour test picture,
// rasterising a PDF with pdftoppm, and colour probes at printer pixels.
// Shared by the PDF-file and the print-queue tests.
#pragma once
#include <QImage>
#include <QList>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/print/ras_printer.h"
#include "engine/bitmap.h"
#include "engine/raster.h"

namespace tv::testing {

class ScriptedPrint : public tv::app::PrintQuestions {
 public:
  bool AcceptPrinter = true;
  bool AcceptPreview = true;
  // Sets up the printer the "dialog" chose (output file or queue, resolution).
  std::function<void(QPrinter&)> SetUp;
  tv::app::PrintChoice Answer;
  tv::app::PrintPage Shown;
  int Previews = 0;
  // The questions in the order they were asked ("preview", "printer").
  QStringList Asked;
  bool ChoosePrinter(QPrinter& printer) override {
    Asked << QStringLiteral("printer");
    if (SetUp) SetUp(printer);
    return AcceptPrinter;
  }
  bool Preview(const Bitmap&, const tv::app::PrintPage& page,
               tv::app::PrintChoice& choice) override {
    ++Previews;
    Asked << QStringLiteral("preview");
    Shown = page;
    choice = Answer;
    return AcceptPreview;
  }
};

inline tv::app::PrintChoice Choice(PrintSize size, int percent = 70, int overlap = 0) {
  tv::app::PrintChoice c;
  c.Layout.Size = size;
  c.Layout.Percent = percent;
  c.Layout.Overlap = overlap;
  return c;
}

// Left part (x < split) red, the rest green.
inline Bitmap TwoColourPicture(int w, int h, int split) {
  Bitmap b(w, h);
  FillBitmapColor(b, 0x00FF00);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < std::min(split, w); ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = 0, p[1] = 0, p[2] = 255;
    }
  return b;
}

// The pages of `pdf` at `dpi`, without anti-aliasing, as page-N.png in `dir`.
inline QList<QImage> Rasterise(const QString& pdf, const QString& dir, int dpi) {
  QProcess::execute("/usr/bin/pdftoppm", {"-r", QString::number(dpi), "-aa", "no", "-aaVector",
                                          "no", "-png", pdf, dir + "/page"});
  QList<QImage> pages;
  for (int i = 1;; ++i) {
    QImage img(dir + QStringLiteral("/page-%1.png").arg(i));
    if (img.isNull()) break;
    pages << img.convertToFormat(QImage::Format_RGB32);
  }
  return pages;
}

enum Ink { White, Red, Green, Black };

inline bool Is(const QImage& page, int x, int y, Ink ink) {
  const QColor c = page.pixelColor(x, y);
  const auto near = [&](int r, int g, int b) {
    return std::abs(c.red() - r) < 48 && std::abs(c.green() - g) < 48 &&
           std::abs(c.blue() - b) < 48;
  };
  switch (ink) {
    case White:
      return near(255, 255, 255);
    case Red:
      return near(255, 0, 0);
    case Green:
      return near(0, 255, 0);
    case Black:
      return near(0, 0, 0);
  }
  return false;
}

struct Probe {
  int page, x, y;
  Ink ink;
};

// Empty when every probe holds, else the first that does not.
inline QString FailedProbe(const QList<QImage>& pages, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    if (p.page >= pages.size()) return QStringLiteral("page %1 is missing").arg(p.page + 1);
    if (!Is(pages[p.page], p.x, p.y, p.ink))
      return QStringLiteral("page %1 at (%2, %3): %4 wanted %5")
          .arg(p.page + 1)
          .arg(p.x)
          .arg(p.y)
          .arg(pages[p.page].pixelColor(p.x, p.y).name())
          .arg(p.ink);
  }
  return {};
}

}  // namespace tv::testing
