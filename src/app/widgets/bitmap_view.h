// Zero-copy views of the engine's 24-bit bitmaps for Qt: the rows are
// padded to 4 bytes, which is what QImage asks of Format_BGR888 data.
#pragma once
#include <QFont>
#include <QImage>
#include <QString>

#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv::app {

// A QImage over the bitmap's pixels (no copy); null for an empty or
// non-24-bit bitmap. Valid while the bitmap keeps its size.
QImage BitmapView(Bitmap& bmp);
QImage BitmapView(const Bitmap& bmp);

QColor ToQColor(TColor c);

// Text with its top-left corner at (x, y), in colour, over a transparent
// background (the painter's PaintText).
void PaintText(Bitmap& bmp, int x, int y, const QString& text, TColor colour, const QFont& font);
// The same with a one-pixel outline of the opposite lightness around each
// glyph, so that the text reads over any background.
void PaintOutlinedText(Bitmap& bmp, int x, int y, const QString& text, TColor colour,
                       const QFont& font);

}  // namespace tv::app
