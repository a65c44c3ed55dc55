// Mean colour of a bitmap or of a window of it (the layer's AverageColor).
#pragma once
#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv {

// Rows cy-hh..cy+hh, columns cx-hw..cx+hw; pixels outside the bitmap are
// skipped; each channel's mean is rounded half to even; black when no pixel
// counted. Other pixel formats are converted for the call and back.
void WindowAverageColor(Bitmap& bmp, int32_t cx, int32_t cy, int32_t hw, int32_t hh, PixelBGR& out);
// The window centred on (w div 2, h div 2) with half sizes (w div 2, h div 2);
// nothing for an empty bitmap.
void GetAverageColor(Bitmap& bmp, PixelBGR& out);

}  // namespace tv
