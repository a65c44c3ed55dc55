// Writes a 24-bit bitmap as an 8-bit RGB PNG file through libpng; the file
// appears whole or not at all (written beside the target, then renamed).
#pragma once
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

FileResult WritePngFile(const std::string& path, const Bitmap& bitmap);

}  // namespace tv
