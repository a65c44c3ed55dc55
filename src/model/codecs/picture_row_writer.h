// Writes a flattened picture while its last rows are still being painted:
// rows are handed over top to bottom as they become final, and JPEG, BMP,
// PNG and TIFF files are encoded as they come. The file is the one SaveRaster writes,
// byte for byte, and the save is atomic like it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "model/codecs/raster_manager.h"
#include "model/io/file_result.h"

namespace tv {

class PictureRowWriter {
 public:
  virtual ~PictureRowWriter() = default;
  // A writer for .jpg, .bmp, .png, .tif and .tiff paths (any case);
  // nullptr for every other extension (write those with SaveRaster once
  // the picture is complete). Fails with SaveRaster's texts when the file
  // cannot be created.
  static std::unique_ptr<PictureRowWriter> Open(const std::string& path, int32_t width,
                                                int32_t height, const PictureWriteOptions& options,
                                                FileResult& result);

  // Rows [y0, y1) of the 24-bit picture are final; calls come in row order.
  // The rows' padding bytes may be cleared. Errors are kept for Finish.
  virtual void WriteRows(Bitmap& picture, int32_t y0, int32_t y1) = 0;
  // After the last row: completes the file and puts it in place.
  virtual FileResult Finish() = 0;
};

}  // namespace tv
