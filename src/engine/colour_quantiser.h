// Colour reduction for palette formats (GIF). A picture with no more colours
// than the palette holds keeps them exactly; otherwise Wu's variance-
// minimising box split gives a first palette, k-means rounds over a
// 6-bit-per-channel histogram refine it, and every pixel takes its nearest
// palette colour (squared RGB distance, ties to the lower index): the
// result is deterministic and the error per pixel is as small as the
// palette allows. DiffuseToPalette maps a picture onto a palette with
// Floyd-Steinberg error diffusion instead, which trades a larger error per
// pixel for smooth gradients without bands.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv {

struct QuantisedImage {
  std::vector<PixelBGR> Palette;  // at most the requested number of colours
  std::vector<uint8_t> Indices;   // one per pixel, rows top to bottom
  bool Exact = false;             // the palette holds every colour of the picture
};

// b must be 24-bit; maxColours is clamped to 1..256. An exact palette lists
// the colours in the order they first appear.
QuantisedImage QuantiseColours(const Bitmap& b, int maxColours = 256);

// The palette indices of b (24-bit) with Floyd-Steinberg error diffusion:
// rows alternate direction (left to right first), the error is spread 7/16
// ahead, 3/16, 5/16 and 1/16 to the row below, in integers, and each pixel
// plus its carried error, clamped to 0..255, takes its nearest palette
// colour (squared RGB distance, ties to the lower index). palette: 1..256.
std::vector<uint8_t> DiffuseToPalette(const Bitmap& b, const std::vector<PixelBGR>& palette);
// The same with every nearest colour found by a full scan of the palette:
// the reference the faster search must match.
std::vector<uint8_t> DiffuseToPaletteByFullScan(const Bitmap& b,
                                                const std::vector<PixelBGR>& palette);

}  // namespace tv
