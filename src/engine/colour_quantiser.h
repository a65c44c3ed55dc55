// Colour reduction for palette formats (GIF). A picture with no more colours
// than the palette holds keeps them exactly; otherwise Wu's variance-
// minimising box split gives a first palette, k-means rounds over a
// 6-bit-per-channel histogram refine it, and every pixel takes its nearest
// palette colour (squared RGB distance, ties to the lower index). No
// dithering: the result is deterministic and the error per pixel is as small
// as the palette allows.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv {

struct QuantisedImage {
  std::vector<PixelBGR> Palette;  // at most the requested number of colours
  std::vector<uint8_t> Indices;   // one per pixel, rows top to bottom
};

// b must be 24-bit; maxColours is clamped to 1..256. An exact palette lists
// the colours in the order they first appear.
QuantisedImage QuantiseColours(const Bitmap& b, int maxColours = 256);

}  // namespace tv
