// PNG (libpng, zlib level 3) and TIFF (libtiff, Deflate with the horizontal predictor)
// encoders of 24-bit pictures that take their rows in order, in bands: the
// whole-picture save and the streamed batch output feed the same encoder,
// so both write the same bytes. Both formats keep every pixel exactly.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

class RowEncoder {
 public:
  virtual ~RowEncoder() = default;
  // Rows [y0, y1) of a 24-bit picture of the size given to the encoder;
  // calls come in row order. Errors are kept for Finish.
  virtual void WriteRows(const Bitmap& picture, int32_t y0, int32_t y1) = 0;
  // After the last row: completes the data. `path` names the file in errors.
  virtual FileResult Finish(const std::string& path) = 0;
};

// The encoder for an extension (".png", ".tif" or ".tiff", any case), or
// nullptr for any other. It writes to `f` from its position (PNG) or, for
// TIFF, which seeks, from the start of the file under `f`, which must be a
// regular file opened for writing and reading.
std::unique_ptr<RowEncoder> MakeLosslessEncoder(const std::string& ext, FILE* f, int32_t width,
                                                int32_t height);
bool IsLosslessExtension(const std::string& ext);

}  // namespace tv
