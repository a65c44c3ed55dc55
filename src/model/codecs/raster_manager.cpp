/*
 * Routes whole-picture reads and writes. LoadRaster reads the file into memory. DecodeRaster asks
 * ReadAny for a reader, tried first by content across kReaders and GraphicsMagick and then by
 * extension, and FinishPicture applies what the reader collected. SaveRaster checks the extension,
 * opens an AtomicFile, lets EncodeRaster choose the encoder by extension, and commits only on
 * success. The saved write options are process-wide atomics. TRasManager wraps load and save with
 * a wait-cursor callback, records the result's message in LastError, and maps its settings keys
 * onto these globals.
 */
#include "model/codecs/raster_manager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "model/codecs/bmp_codec.h"
#include "model/codecs/gif_codec.h"
#include "model/codecs/jpeg_codec.h"
#include "model/codecs/lossless_encoders.h"
#include "model/codecs/magick_codec.h"
#include "model/codecs/picture_extras.h"
#include "model/codecs/png_codec.h"
#include "model/codecs/tiff_codec.h"
#include "model/io/atomic_file.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/image_limits.h"
#include "model/io/paths.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// Adapts the BMP reader, which takes a source and an offset, to the table's signature; it collects
// no extras.
FileResult ReadBmpMemory(const uint8_t* d, size_t n, Bitmap& out, const std::string& path,
                         PictureExtras*) {
  MemorySource src(d, n);
  return ReadBmp(src, 0, out, path);
}

struct Reader {
  const char* name;
  bool (*recognises)(const uint8_t*, size_t);
  FileResult (*read)(const uint8_t*, size_t, Bitmap&, const std::string&, PictureExtras*);
  const char* extensions;  // for the last resort, space separated
};

// Registration order is the order of the content test.
constexpr Reader kReaders[] = {
    {"BMP", LooksLikeBmp, ReadBmpMemory, "bmp rle"},
    {"JPEG", LooksLikeJpeg, ReadJpeg, "jpg jpeg jpe jfif"},
    {"PNG", LooksLikePng, ReadPng, "png"},
    {"GIF", LooksLikeGif, ReadGif, "gif"},
    {"TIFF", LooksLikeTiff, ReadTiff, "tif tiff fax"},
};

// Both sides are padded with spaces so that only whole words match, and the extension's leading
// dot is dropped. Example: ".jpe" finds " jpe " in " jpg jpeg jpe jfif ", but ".jp" finds nothing.
// An empty string or "." is rejected.
bool HasExtension(const char* list, const std::string& ext) {
  if (ext.size() < 2) return false;
  std::string l = " ", word = " ";
  l.append(list).append(" ");
  word.append(ext, 1, std::string::npos).append(" ");
  return l.find(word) != std::string::npos;
}

// Shows the wait cursor for the scope's lifetime and hides it on every exit path. It holds a
// reference, so the event must outlive the scope.
class CursorScope {
 public:
  explicit CursorScope(const TRasManager::TWaitCursorEvent& e) : e_(e) {
    if (e_) e_(true);
  }
  ~CursorScope() {
    if (e_) e_(false);
  }

 private:
  const TRasManager::TWaitCursorEvent& e_;
};

}  // namespace

// The first occurrence of each extension is kept, so the program's own readers come before the
// GraphicsMagick ones. An empty piece between two spaces is skipped by the end > start test.
std::vector<std::string> ReadableExtensions() {
  std::vector<std::string> out;
  const auto add = [&out](const std::string& ext) {
    if (std::find(out.begin(), out.end(), ext) == out.end()) out.push_back(ext);
  };
  for (const Reader& r : kReaders) {
    const std::string list = r.extensions;
    for (size_t start = 0; start < list.size();) {
      const size_t space = list.find(' ', start);
      const size_t end = space == std::string::npos ? list.size() : space;
      if (end > start) add(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& ext : MagickReadExtensions()) add(ext);
  return out;
}

// Uses the same order as ReadAny, so the name matches the reader that would actually decode the
// content.
std::string RasterReaderFor(const uint8_t* head, size_t n) {
  for (const Reader& r : kReaders)
    if (r.recognises(head, n)) return r.name;
  const std::string magick = MagickFormatOf(head, n);
  return magick.empty() ? "" : "GraphicsMagick " + magick;
}

namespace {

// Content wins over the extension: a ".png" file holding JPEG data is read as JPEG.
FileResult ReadAny(const uint8_t* data, size_t size, const std::string& path, Bitmap& out,
                   PictureExtras* extras) {
  for (const Reader& r : kReaders)
    if (r.recognises(data, size)) return r.read(data, size, out, path, extras);
  if (const std::string f = MagickFormatOf(data, size); !f.empty())
    return ReadWithMagick(data, size, f, out, path, extras);
  // No reader knows the content: the extension picks one.
  const std::string ext = LowerExtension(path);
  for (const Reader& r : kReaders)
    if (HasExtension(r.extensions, ext)) return r.read(data, size, out, path, extras);
  if (const std::string f = MagickFormatForExtension(ext); !f.empty())
    return ReadWithMagick(data, size, f, out, path, extras);
  // Released so that the caller is left with no earlier picture in out.
  out.Release();
  return FileResult::Fail(
      FileErrorText("Load picture", path, "the picture format is not supported"));
}

}  // namespace

// Readers do alpha work only when a mask was asked for. On a failed read the mask is also
// released; on success FinishPicture applies orientation, profile and alpha.
FileResult DecodeRaster(const uint8_t* data, size_t size, const std::string& path, Bitmap& out,
                        Bitmap* alphaMask) {
  PictureExtras extras;
  extras.wantAlpha = alphaMask != nullptr;
  if (FileResult r = ReadAny(data, size, path, out, &extras); !r) {
    if (alphaMask) alphaMask->Release();
    return r;
  }
  return FinishPicture(extras, out, alphaMask, path);
}

// The whole file is read into memory first, because every reader decodes from a buffer.
FileResult LoadRaster(const std::string& path, Bitmap& out, Bitmap* alphaMask) {
  std::string why = WhyNotReadableFile(path);
  if (!why.empty()) return FileResult::Fail(FileErrorText("Load picture", path, why));
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data, why))
    return FileResult::Fail(FileErrorText("Load picture", path, why));
  return DecodeRaster(data.data(), data.size(), path, out, alphaMask);
}

namespace {

// Atomics, so editor and batch code can read and set the options without a lock.
std::atomic<int> gJpegQuality{kJpegQuality};
std::atomic<bool> gGifDither{true};

}  // namespace

PictureWriteOptions SavedWriteOptions() { return {gJpegQuality.load(), gGifDither.load()}; }

void SetSavedWriteOptions(const PictureWriteOptions& options) {
  // Example: 0 is stored as 1, and 120 as 100.
  gJpegQuality = std::clamp(options.JpegQuality, 1, 100);
  gGifDither = options.GifDither;
}

bool IsWrittenExtension(const std::string& ext) {
  return SameText(ext, ".bmp") || SameText(ext, ".jpg") || SameText(ext, ".gif") ||
         IsLosslessExtension(ext);
}

// WriteBmp writes through the descriptor from offset 0, so the stream is flushed first. Quality is
// clamped again because options can arrive here without passing through SetSavedWriteOptions. For
// PNG and TIFF, As24Bit supplies a 24-bit bitmap, which goes to the encoder in one WriteRows call.
FileResult EncodeRaster(FILE* f, const std::string& ext, const Bitmap& bitmap,
                        const PictureWriteOptions& options, const std::string& path) {
  if (SameText(ext, ".bmp")) {
    std::fflush(f);
    return WriteBmp(fileno(f), 0, bitmap, path);
  }
  if (SameText(ext, ".jpg"))
    return WriteJpeg(f, bitmap, std::clamp(options.JpegQuality, 1, 100), path);
  if (SameText(ext, ".gif")) return WriteGif(f, bitmap, path, options.GifDither);
  Bitmap converted;
  const Bitmap& b = As24Bit(bitmap, converted);
  std::unique_ptr<RowEncoder> encoder = MakeLosslessEncoder(ext, f, b.Width(), b.Height());
  if (!encoder)
    return FileResult::Fail(FileErrorText("Save picture", path, "the format is not written"));
  encoder->WriteRows(b, 0, b.Height());
  return encoder->Finish(path);
}

// Reads the saved options at call time, so a later SetSavedWriteOptions affects the next save.
FileResult SaveRaster(const std::string& path, const Bitmap& bitmap) {
  return SaveRaster(path, bitmap, SavedWriteOptions());
}

// The empty-picture and extension checks come before ForceFolder, so a rejected save creates no
// folders or files.
FileResult SaveRaster(const std::string& path, const Bitmap& bitmap,
                      const PictureWriteOptions& options) {
  const char* op = "Save picture";
  if (IsEmptyBitmap(bitmap))
    return FileResult::Fail(FileErrorText(op, path, "the picture is empty"));
  const std::string ext = LowerExtension(path);
  if (!IsWrittenExtension(ext))
    return FileResult::Fail(
        FileErrorText(op, path, "only .bmp, .jpg, .gif, .png and .tif files are written"));
  ForceFolder(FolderOf(path));
  AtomicFile file(path);
  if (!file.Open()) return FileResult::Fail(FileErrorText(op, path, file.ErrorText()));
  FileResult r = EncodeRaster(file.Stream(), ext, bitmap, options, path);
  if (r && !file.Commit()) r = FileResult::Fail(FileErrorText(op, path, file.ErrorText()));
  return r;  // a failed write leaves the previous file and no temporary one
}

// A null bitmap is rejected before the wait cursor is shown.
bool TRasManager::LoadRasterFile(const std::string& path, Bitmap* bitmap) {
  if (!bitmap) {
    LastError = FileErrorText("Load picture", path, "no bitmap given");
    return false;
  }
  CursorScope cursor(OnWaitCursor);
  const FileResult r = LoadRaster(path, *bitmap);
  LastError = r.Message();
  return r.Ok();
}

bool TRasManager::SaveRasterFile(const std::string& path, const Bitmap* bitmap) {
  if (tv::IsEmptyBitmap(bitmap)) {
    LastError = FileErrorText("Save picture", path, "the picture is empty");
    return false;
  }
  CursorScope cursor(OnWaitCursor);
  const FileResult r = SaveRaster(path, *bitmap);
  LastError = r.Message();
  return r.Ok();
}

// FMaxMegaPixels is in millions; a value outside 1..999,999 leaves the current limit unchanged. A
// budget outside 1..2^40-1 becomes 0, and megabytes are shifted into bytes, so 512 becomes
// 536,870,912. A quality outside 1..100 falls back to kJpegQuality, and any non-zero FGifDither
// means dithering.
void TRasManager::LoadSettings(SettingsStore& s) {
  mRasManager = static_cast<int32_t>(s.ReadInteger("TRasManager", "mRasManager", 0));
  const int64_t mega = s.ReadInteger("TRasManager", "FMaxMegaPixels",
                                     static_cast<int64_t>(kDefaultMaxImagePixels / 1'000'000));
  if (mega > 0 && mega < 1'000'000) SetMaxImagePixels(static_cast<uint64_t>(mega) * 1'000'000);
  // 0 (the default): half the physical memory.
  const int64_t budget = s.ReadInteger("TRasManager", "FDecodeBudgetMB", 0);
  FDecodeBudgetMB = budget > 0 && budget < (int64_t{1} << 40) ? budget : 0;
  SetDecodeBudget(static_cast<uint64_t>(FDecodeBudgetMB) << 20);
  const int64_t quality = s.ReadInteger("TRasManager", "FJpegQuality", kJpegQuality);
  SetSavedWriteOptions({quality >= 1 && quality <= 100 ? static_cast<int>(quality) : kJpegQuality,
                        s.ReadInteger("TRasManager", "FGifDither", 1) != 0});
}

void TRasManager::SaveSettings(SettingsStore& s) {
  s.WriteInteger("TRasManager", "mRasManager", mRasManager);
  // Division truncates, so a limit of 2,500,000 pixels is stored as 2.
  s.WriteInteger("TRasManager", "FMaxMegaPixels",
                 static_cast<int64_t>(MaxImagePixels() / 1'000'000));
  s.WriteInteger("TRasManager", "FDecodeBudgetMB", static_cast<int64_t>(FDecodeBudgetMB));
  const PictureWriteOptions w = SavedWriteOptions();
  s.WriteInteger("TRasManager", "FJpegQuality", w.JpegQuality);
  s.WriteInteger("TRasManager", "FGifDither", w.GifDither ? 1 : 0);
}

}  // namespace tv
