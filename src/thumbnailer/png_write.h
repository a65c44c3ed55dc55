// Writes a 24-bit bitmap as an 8-bit RGB PNG file through libpng.
#pragma once
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

// The file appears whole or not at all: written beside the target, then
// renamed over it.
FileResult WritePngFile(const std::string& path, const Bitmap& bitmap);

// Truncates and writes the file itself, keeping its identity: a caller that
// made the file and holds it open (a thumbnail service) reads what was
// written through its own descriptor. On a failure a file made here is
// removed and one that existed is left empty. A path that is not a regular
// file (a pipe, /dev/stdout) is written as it is, never truncated or removed.
FileResult WritePngInPlace(const std::string& path, const Bitmap& bitmap);

}  // namespace tv
