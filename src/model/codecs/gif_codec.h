// GIF through giflib: the first frame read on the logical screen (filled
// with the background colour), and 24-bit bitmaps written with an adaptive
// palette (exact when the picture has at most 256 colours, reduced by
// colour_quantiser.h otherwise, with error diffusion unless `dither` is off).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras;

bool LooksLikeGif(const uint8_t* head, size_t n);
// With `extras`, the transparent colour goes to extras->alpha when wanted.
FileResult ReadGif(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                   PictureExtras* extras = nullptr);
FileResult WriteGif(FILE* f, const Bitmap& b, const std::string& path, bool dither = true);

}  // namespace tv
