// Raster files as layers and masks, and whole folders of them.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/average_color.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/stopwatch.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// Never imported as layers or masks (projects have their own readers).
constexpr const char* kExcludedExtensions[] = {
    ".cht", ".chs", ".fav", ".ini", ".exe", ".txt", ".wav", ".ai", ".ppt", ".htm", ".html",
    ".pdf", ".doc", ".xls", ".wmv", ".avi", ".mpg", ".rm",  ".db", ".ris", ".riz", ".strt"};

}  // namespace

// A check by extension only: a path whose extension from LowerExtension equals one of
// kExcludedExtensions is refused, and any other path, including one with no extension, passes and
// is left to the decoder to accept or refuse.
bool TRasImageManager::IsAcceptedFile(const std::string& path) const {
  const std::string ext = LowerExtension(path);
  return std::none_of(std::begin(kExcludedExtensions), std::end(kExcludedExtensions),
                      [&](const char* e) { return ext == e; });
}

// 0 stands for a failed stat and for anything that is not a regular file, such as a folder, so
// callers cannot tell those apart from an empty file. A 5 GiB file reports 2147483647.
int32_t TRasImageManager::GetFileSize(const std::string& path) const {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The record holds 32 bits; larger files report the largest value.
  return static_cast<int32_t>(std::min<int64_t>(st.st_size, INT32_MAX));
}

// The cheap checks come first: readability, then extension, and only after them the hourglass and
// decode budget. A failure returns before anything reaches the list. On success the new layer goes
// last, or at index 0 when append is false.
FileResult TRasImageManager::ImportImage(const std::string& path, TRasImageList& list,
                                         bool append) {
  const char* op = "Import picture";
  if (const std::string why = WhyNotReadableFile(path); !why.empty())
    return FileResult::Fail(FileErrorText(op, path, why));
  if (!IsAcceptedFile(path))
    return FileResult::Fail(FileErrorText(op, path, "files of this type are never imported"));
  WaitCursorScope cursor(*this);
  DecodeBudgetScope budget;
  Bitmap image, alpha;
  if (FileResult r = LoadRaster(path, image, &alpha); !r) return r;
  ImportDecodedImage(path, image, alpha, list, append);
  return {};
}

// The pictures are taken by swapping, so afterwards `image` and `alpha` hold whatever the new
// record's bitmaps held. DescribePictureLayer must follow the swap, because it reads the size from
// layer->Image.
void TRasImageManager::ImportDecodedImage(const std::string& path, Bitmap& image, Bitmap& alpha,
                                          TRasImageList& list, bool append) {
  auto layer = NewRasImage();
  layer->Image->Swap(image);
  DescribePictureLayer(*layer, path);
  TakeAlphaMask(*layer, alpha);
  // An empty list gets the layer by push_back either way, so index 0 is the same place for both
  // choices.
  if (append || list.empty())
    list.push_back(std::move(layer));
  else
    list.insert(list.begin(), std::move(layer));
}

void TakeAlphaMask(TRasImage& layer, Bitmap& alpha) {
  if (!alpha.HasPixels()) return;  // an opaque picture keeps the layer's mask
  if (!layer.Mask) layer.Mask = std::make_unique<Bitmap>();
  // The swap leaves `alpha` holding the mask bitmap the layer had, or a fresh empty one.
  layer.Mask->Swap(alpha);
}

void TRasImageManager::DescribePictureLayer(TRasImage& layer, const std::string& path) const {
  // The format is set before the size and mean colour are read, so both describe the 24-bit pixels
  // the layer keeps.
  layer.Image->SetPixelFormat(PixelFormat::Bit24);
  layer.FileName = path;
  layer.FileSize = GetFileSize(path);
  layer.Name = FileBaseName(path);
  layer.Width = layer.Image->Width();
  layer.Height = layer.Image->Height();
  // The layer's mean colour (status bar, Rectangle mode, the layer tab); a
  // loaded project keeps the stored value instead. Left, Top, Alpha,
  // Visible and TransparentColor keep their initial values.
  GetAverageColor(*layer.Image, layer.AverageColor);
}

FileResult TRasImageManager::LoadMask(const std::string& path, TRasImage& layer) {
  const char* op = "Load mask";
  if (const std::string why = WhyNotReadableFile(path); !why.empty())
    return FileResult::Fail(FileErrorText(op, path, why));
  if (!IsAcceptedFile(path))
    return FileResult::Fail(FileErrorText(op, path, "files of this type are never imported"));
  WaitCursorScope cursor(*this);
  DecodeBudgetScope budget;
  // Read beside the old mask and swap, so a failed read keeps it.
  Bitmap mask;
  // LoadRaster is called without an alpha bitmap, so any transparency the file has is not part of
  // the mask.
  if (FileResult r = LoadRaster(path, mask); !r) return r;
  // The mask is 24-bit before it is fitted, so each pixel below is 3 bytes. A layer without image
  // pixels takes the mask at the file's own size.
  mask.SetPixelFormat(PixelFormat::Bit24);
  if (!layer.Mask) layer.Mask = std::make_unique<Bitmap>();
  if (!IsEmptyBitmap(layer.Image.get())) {
    const int32_t w = layer.Image->Width(), h = layer.Image->Height();
    const int32_t oldW = mask.Width(), oldH = mask.Height();
    if (oldW != w || oldH != h) {
      // Cut or extended at the right and bottom, never scaled; added parts
      // are white, which lets the image show through unchanged.
      mask.SetSize(w, h);
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = mask.ScanLine(y);
        // Rows below the file's height are made white across their whole width. Shorter rows get
        // only their new right part filled, from byte 3*oldW on. For an image of 100x80 and a mask
        // of 60x100, rows 80 to 99 are cut, and bytes 180 to 299 of rows 0 to 79 are set to 255.
        // When w <= oldW, SetSize has already cut the extra columns and nothing is filled.
        if (y >= oldH)
          std::memset(row, 255, 3 * static_cast<size_t>(w));
        else if (w > oldW)
          std::memset(row + 3 * static_cast<size_t>(oldW), 255, 3 * static_cast<size_t>(w - oldW));
      }
    }
  }
  layer.Mask->Swap(mask);
  return {};
}

// Only one folder import or project read runs at a time; Busy is the guard. The files go through
// ImportImage one by one, each appended, so the list keeps the order ListFolderFiles gives. Files
// with an excluded extension are passed over silently and never appear in `skipped`.
// ReportCompleted fires whether or not anything was imported.
FileResult TRasImageManager::ImportFolderFiles(const std::string& folder, TRasImageList& list,
                                               std::vector<std::string>* skipped) {
  const char* op = "Import folder";
  if (!IsFolder(folder))
    return FileResult::Fail(FileErrorText(op, folder, "the folder does not exist"));
  if (Busy)
    return FileResult::Fail(
        FileErrorText(op, folder, "another project read or folder import is running"));
  const Stopwatch timer;
  WaitCursorScope cursor(*this);
  DecodeBudgetScope budget;
  Busy = true;
  std::vector<std::string> files;
  ListFolderFiles(folder, files);
  int imported = 0;
  std::string firstError;
  for (const std::string& f : files) {
    if (!IsAcceptedFile(f)) continue;
    // One unreadable file does not stop the others.
    if (FileResult r = ImportImage(f, list, true); r) {
      ++imported;
    } else {
      if (firstError.empty()) firstError = r.Message();
      if (skipped) skipped->push_back(r.Message());
    }
  }
  Busy = false;
  ReportCompleted("Load Images Completed.", timer.ElapsedMs());
  // For three accepted files where one fails, the result is success and `skipped` holds one
  // message. For a folder with no accepted file, firstError stays empty and the failure says the
  // folder holds no pictures.
  if (imported > 0) return {};
  return FileResult::Fail(FileErrorText(op, folder,
                                        firstError.empty()
                                            ? "the folder holds no pictures"
                                            : "no picture could be read; " + firstError));
}

bool TRasImageManager::ImportImageFile(const std::string& path, TRasImageList& list, bool append) {
  return KeepResult(LastError, ImportImage(path, list, append));
}
bool TRasImageManager::AppendImageFile(const std::string& path, TRasImageList& list) {
  return ImportImageFile(path, list, true);
}
FileResult TRasImageManager::LoadProjectOrPicture(const std::string& path, TRasImageList& list) {
  const std::string ext = LowerExtension(path);
  // Any other extension, ".ris" or ".riz" included, could not pass ImportImage's extension check,
  // so this test is the only way a project file is read here.
  if (ext == ".ris" || ext == ".riz") return LoadProject(path, list);
  return ImportImage(path, list, true);
}
bool TRasImageManager::LoadProjectOrPictureFile(const std::string& path, TRasImageList& list) {
  return KeepResult(LastError, LoadProjectOrPicture(path, list));
}
bool TRasImageManager::LoadMaskFile(const std::string& path, TRasImage& layer) {
  return KeepResult(LastError, LoadMask(path, layer));
}
bool TRasImageManager::ImportFolder(const std::string& folder, TRasImageList& list) {
  return KeepResult(LastError, ImportFolderFiles(folder, list));
}

}  // namespace tv
