// JPEG through libjpeg-turbo: decoded straight into the bitmap's 24-bit rows
// (blue, green, red output), encoded from them at a given quality.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/bitmap.h"
#include "model/file_result.h"

namespace tv {

bool LooksLikeJpeg(const uint8_t* head, size_t n);
FileResult ReadJpeg(const uint8_t* data, size_t size, Bitmap& out, const std::string& path);
// Writes at the stream's position; every other setting is the library's default.
FileResult WriteJpeg(FILE* f, const Bitmap& b, int quality, const std::string& path);

}  // namespace tv
