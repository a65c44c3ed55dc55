// A JPEG decoded at a fraction of its size through libjpeg's DCT scaling,
// for pictures only wanted small (the brush folder's): the full-size
// picture is never allocated. Output sizes are libjpeg's, ceil(side * n / 8).
//
//   const int n = SmallestJpegScale(width, height, 300);
//   ReadJpegScaled(data, size, n, bitmap, path);
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

// The eighths (1..8) to decode a width x height picture at so that the side
// a brush is fitted by (the width when over maxSide, else the height) stays
// above maxSide: the later fit then scales by the same side as from the full
// picture. 8 when the picture is no larger than maxSide.
int SmallestJpegScale(int32_t width, int32_t height, int32_t maxSide);

// The picture scaled by eighths / 8 (1..8) as 24-bit BGR rows. Reserves the
// reduced picture (and a progressive file's coefficients) in the decode
// budget; refuses what the full-size reader refuses.
FileResult ReadJpegScaled(const uint8_t* data, size_t size, int eighths, Bitmap& out,
                          const std::string& path);

}  // namespace tv
