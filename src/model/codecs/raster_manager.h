// TRasManager: reads any supported raster file into a 24-bit bitmap and
// writes a bitmap as BMP, JPEG, GIF, PNG or TIFF. Readers are chosen by content in a
// fixed order (BMP, JPEG, PNG, GIF, TIFF, then the GraphicsMagick coders);
// the extension decides only when no reader recognises the content.
// Writers are chosen by extension. Saves are atomic.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/settings_store.h"
#include "model/io/file_result.h"

namespace tv {

inline constexpr int kJpegQuality = 90;

// How pictures are encoded where the format leaves a choice.
struct PictureWriteOptions {
  int JpegQuality = kJpegQuality;  // 1..100
  // GIF: Floyd-Steinberg error diffusion when the picture has more colours
  // than the palette holds (a picture that fits is written exactly either way).
  bool GifDither = true;
};

// The options the user chose in the editor (saved with the settings); the
// batch mode takes only the dithering from them, its quality from -Quality.
PictureWriteOptions SavedWriteOptions();
void SetSavedWriteOptions(const PictureWriteOptions& options);

// Thread-safe; the forms the layer manager and the batch mode use. The
// picture comes upright and in sRGB (orientation tags and colour profiles
// applied); its transparency goes to `alphaMask` when one is given (alpha
// on all three channels, left empty for an opaque file).
FileResult LoadRaster(const std::string& path, Bitmap& out, Bitmap* alphaMask = nullptr);
// Writes by extension (.bmp, .jpg, .gif, .png, .tif, .tiff); with the saved
// options unless others are given.
FileResult SaveRaster(const std::string& path, const Bitmap& bitmap);
FileResult SaveRaster(const std::string& path, const Bitmap& bitmap,
                      const PictureWriteOptions& options);
// Encodes in the format named by an extension into `f` (a regular file
// opened for writing and reading, at its start); `path` names it in errors.
FileResult EncodeRaster(FILE* f, const std::string& ext, const Bitmap& bitmap,
                        const PictureWriteOptions& options, const std::string& path);
bool IsWrittenExtension(const std::string& ext);
// Reads a picture held in memory; `path` names it in errors and its
// extension is the last resort for choosing a reader.
FileResult DecodeRaster(const uint8_t* data, size_t size, const std::string& path, Bitmap& out,
                        Bitmap* alphaMask = nullptr);
// Every extension (lower case, no dot) a reader of this build takes: the own
// readers' first, then the GraphicsMagick coders the library can read.
std::vector<std::string> ReadableExtensions();
// Name of the reader that recognises the content ("" when none).
std::string RasterReaderFor(const uint8_t* head, size_t n);

class TRasManager {
 public:
  using TWaitCursorEvent = std::function<void(bool waiting)>;

  bool LoadRasterFile(const std::string& path, Bitmap* bitmap);
  bool SaveRasterFile(const std::string& path, const Bitmap* bitmap);
  bool IsEmptyBitmap(const Bitmap* bitmap) const { return tv::IsEmptyBitmap(bitmap); }

  // Section "TRasManager": "mRasManager" (kept for compatibility, unused),
  // "FMaxMegaPixels", the largest picture any reader accepts, and
  // "FDecodeBudgetMB", what one command or load may decode in total (0:
  // half the physical memory), "FJpegQuality" and "FGifDither" (the saved
  // write options).
  void LoadSettings(SettingsStore& s);
  void SaveSettings(SettingsStore& s);

  int32_t mRasManager = 0;
  int64_t FDecodeBudgetMB = 0;
  std::string LastError;
  TWaitCursorEvent OnWaitCursor;
};

}  // namespace tv
