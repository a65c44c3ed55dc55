/*
 * Wraps a 24-bit Bitmap's pixels as a QImage without copying them, using the bitmap's stride and
 * BGR byte order, and draws text straight into the bitmap through that view.
 */
#include "app/bitmap_view.h"

#include <QPainter>

namespace tv::app {

// The image borrows the buffer, so it is valid only while bmp keeps the same pixels; any other
// format gives a null image.
QImage BitmapView(Bitmap& bmp) {
  if (!bmp.HasPixels() || bmp.GetPixelFormat() != PixelFormat::Bit24) return {};
  return QImage(bmp.Data(), bmp.Width(), bmp.Height(), static_cast<qsizetype>(bmp.Stride()),
                QImage::Format_BGR888);
}

QImage BitmapView(const Bitmap& bmp) {
  if (!bmp.HasPixels() || bmp.GetPixelFormat() != PixelFormat::Bit24) return {};
  // The const constructor makes a read-only image that never detaches into a copy.
  return QImage(bmp.Data(), bmp.Width(), bmp.Height(), static_cast<qsizetype>(bmp.Stride()),
                QImage::Format_BGR888);
}

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

void PaintText(Bitmap& bmp, int x, int y, const QString& text, TColor colour, const QFont& font) {
  if (text.isEmpty()) return;
  QImage view = BitmapView(bmp);
  if (view.isNull()) return;
  QPainter p(&view);
  p.setFont(font);
  p.setPen(ToQColor(colour));
  const QFontMetrics fm(font);
  // drawText places text on its baseline, so the ascent is added to make y the top of the text.
  p.drawText(QPoint(x, y + fm.ascent()), text);
}

}  // namespace tv::app
