// TIFF through libtiff's RGBA interface (every photometric kind, strips or
// tiles), converted to 24-bit rows.
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

bool LooksLikeTiff(const uint8_t* head, size_t n);
FileResult ReadTiff(const uint8_t* data, size_t size, Bitmap& out, const std::string& path);

}  // namespace tv
