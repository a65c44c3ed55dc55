// TIFF through libtiff's RGBA interface (every photometric kind, strips or
// tiles), converted to 24-bit rows.
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras;

bool LooksLikeTiff(const uint8_t* head, size_t n);
// The pixels as stored; with `extras`, collects the alpha (when wanted), the
// Orientation tag and the ICC profile for FinishPicture.
FileResult ReadTiff(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                    PictureExtras* extras = nullptr);

}  // namespace tv
