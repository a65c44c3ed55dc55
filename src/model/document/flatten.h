// Flattening: the layer stack painted onto one 24-bit picture of the work
// canvas, 1:1 (bitmap pixel (x, y) shows canvas pixel (x, y)).
#pragma once
#include <cstdint>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"

namespace tv {

// Makes the bitmap 24-bit and width x height, fills it with the fill colour
// and paints the visible layers (every layer when allLayers) from the last
// index up to 0, with opacity, mask and transparent colour. False, with the
// bitmap untouched, when there is no bitmap, the list is empty or the size
// is not positive or over the picture limits (CheckImageSize).
bool FlattenLayers(Bitmap* bmp, const TRasImageList* list, int32_t width, int32_t height,
                   TColor fillColour, bool allLayers);

}  // namespace tv
