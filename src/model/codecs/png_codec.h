// PNG through libpng: every colour type and depth read as 8-bit blue, green,
// red rows (16-bit samples scaled with rounding, alpha dropped).
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras;

bool LooksLikePng(const uint8_t* head, size_t n);
// With `extras`, collects the alpha (when wanted), the eXIf orientation and
// the iCCP profile for FinishPicture.
FileResult ReadPng(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                   PictureExtras* extras = nullptr);

}  // namespace tv
