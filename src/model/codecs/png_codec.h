// PNG through libpng: every colour type and depth read as 8-bit blue, green,
// red rows (16-bit samples scaled with rounding, alpha dropped).
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

bool LooksLikePng(const uint8_t* head, size_t n);
FileResult ReadPng(const uint8_t* data, size_t size, Bitmap& out, const std::string& path);

}  // namespace tv
