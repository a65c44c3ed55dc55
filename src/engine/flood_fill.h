// Flood fill of the 4-connected region around a seed pixel whose colour lies
// within a tolerance of the seed's colour (every channel), on a 24-bit bitmap.
#pragma once
#include <cstdint>

#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv {

// True when a pixel changed. False for a seed outside the bitmap, an empty
// or non-24-bit bitmap, or a region that already has the colour.
bool FloodFill(Bitmap& bmp, int32_t x, int32_t y, TColor colour, uint8_t tolerance);

}  // namespace tv
