/*
 * Wraps 24-bit Bitmaps as QImages that point at the bitmap's own pixels, so QPainter draws text
 * straight into them. An empty bitmap or any other format gives a null image, and the text
 * painters then return without drawing.
 */
#include "app/widgets/bitmap_view.h"

#include <QPainter>

namespace tv::app {

QImage BitmapView(Bitmap& bmp) {
  // The stride is passed through so padded rows are addressed correctly; the image is usable only
  // while bmp keeps these pixels.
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
  // drawText takes a baseline point, so adding the ascent makes y the top of the text.
  p.drawText(QPoint(x, y + fm.ascent()), text);
}

}  // namespace tv::app

namespace tv::app {

void PaintOutlinedText(Bitmap& bmp, int x, int y, const QString& text, TColor colour,
                       const QFont& font) {
  if (text.isEmpty()) return;
  QImage view = BitmapView(bmp);
  if (view.isNull()) return;
  // A one-pixel outline in the opposite lightness keeps the text's own
  // colour readable over any picture.
  const QColor c = ToQColor(colour);
  const QColor outline = c.lightness() >= 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
  QPainter p(&view);
  p.setFont(font);
  const QPoint at(x, y + QFontMetrics(font).ascent());
  p.setPen(outline);
  // Eight copies shifted one pixel in every direction form the outline, and the text in its own
  // colour is then drawn over them.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) p.drawText(at + QPoint(dx, dy), text);
  p.setPen(c);
  p.drawText(at, text);
}

}  // namespace tv::app
