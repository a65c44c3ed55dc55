// The remaining raster formats through GraphicsMagick, limited to a fixed
// list of picture coders: nothing that runs outside programs, fetches
// addresses or reads further files named inside the data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras;

// The allowed coder that recognises the content, "" when none does.
std::string MagickFormatOf(const uint8_t* head, size_t n);
// The allowed coder for a lower-case extension with its dot, "" when none.
std::string MagickFormatForExtension(const std::string& ext);
// The extensions (lower case, no dot) of the allowed coders the library can
// read; none without the library.
std::vector<std::string> MagickReadExtensions();
// With `extras`, a picture with transparency hands it to extras->alpha when wanted.
FileResult ReadWithMagick(const uint8_t* data, size_t size, const std::string& format, Bitmap& out,
                          const std::string& path, PictureExtras* extras = nullptr);

}  // namespace tv
