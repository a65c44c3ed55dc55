// JPEG through libjpeg-turbo: decoded straight into the bitmap's 24-bit rows
// (blue, green, red output), encoded from them at a given quality.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras;

bool LooksLikeJpeg(const uint8_t* head, size_t n);
// With `extras`, collects the EXIF orientation and, for RGB and grey
// pictures, the ICC profile for FinishPicture; a CMYK picture is converted
// through its profile here.
FileResult ReadJpeg(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                    PictureExtras* extras = nullptr);
// ReadJpeg that reports, from the decoding thread, how many rows from the
// top are complete (after the bitmap has its final size), so that another
// thread may use them while the rest is decoded. A failed read leaves the
// bitmap's buffer in place for the caller to release once no one reads it.
// A picture that FinishPicture will still turn or convert publishes no rows.
using JpegRowsDone = std::function<void(int32_t rows)>;
FileResult ReadJpegRows(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                        const JpegRowsDone* rowsDone, PictureExtras* extras = nullptr);
// Four-channel rows (C, M, Y, K as the library gives them) to blue, green,
// red, for pictures without a usable profile; `inverted` for Adobe's
// writers (an APP14 marker). Shared with the reduced decode.
void CmykRowToBgr(const uint8_t* in, uint8_t* out, int32_t w, bool inverted);
// Writes at the stream's position; every other setting is the library's default.
FileResult WriteJpeg(FILE* f, const Bitmap& b, int quality, const std::string& path);

}  // namespace tv
