// TRasManager: reads any supported raster file into a 24-bit bitmap and
// writes a bitmap as BMP, JPEG or GIF. Readers are chosen by content in a
// fixed order (BMP, JPEG, PNG, GIF, TIFF, then the GraphicsMagick coders);
// the extension decides only when no reader recognises the content.
// Writers are chosen by extension. Saves are atomic.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/bitmap.h"
#include "engine/settings_store.h"
#include "model/io/file_result.h"

namespace tv {

// Thread-safe; the forms the layer manager and the batch mode use. The
// picture comes upright and in sRGB (orientation tags and colour profiles
// applied); its transparency goes to `alphaMask` when one is given (alpha
// on all three channels, left empty for an opaque file).
FileResult LoadRaster(const std::string& path, Bitmap& out, Bitmap* alphaMask = nullptr);
FileResult SaveRaster(const std::string& path, const Bitmap& bitmap);
// Reads a picture held in memory; `path` names it in errors and its
// extension is the last resort for choosing a reader.
FileResult DecodeRaster(const uint8_t* data, size_t size, const std::string& path, Bitmap& out,
                        Bitmap* alphaMask = nullptr);
// Name of the reader that recognises the content ("" when none).
std::string RasterReaderFor(const uint8_t* head, size_t n);

inline constexpr int kJpegQuality = 90;

class TRasManager {
 public:
  using TWaitCursorEvent = std::function<void(bool waiting)>;

  bool LoadRasterFile(const std::string& path, Bitmap* bitmap);
  bool SaveRasterFile(const std::string& path, const Bitmap* bitmap);
  bool IsEmptyBitmap(const Bitmap* bitmap) const { return tv::IsEmptyBitmap(bitmap); }

  // Section "TRasManager": "mRasManager" (kept for compatibility, unused),
  // "FMaxMegaPixels", the largest picture any reader accepts, and
  // "FDecodeBudgetMB", what one command or load may decode in total (0:
  // half the physical memory).
  void LoadSettings(SettingsStore& s);
  void SaveSettings(SettingsStore& s);

  int32_t mRasManager = 0;
  int64_t FDecodeBudgetMB = 0;
  std::string LastError;
  TWaitCursorEvent OnWaitCursor;
};

}  // namespace tv
