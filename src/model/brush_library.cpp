/*
 * Builds, loads and saves the brush list kept between runs. LoadBrushLibrary empties the list and
 * reads the library file through the manager's RIS reader. When that read fails, it appends every
 * picture in the folder that loads. When the list is still empty, it adds a generated brush. Each
 * added brush goes through FillBrushRecord, which copies the pixels at 24 bits, shrinks them to
 * the size limit and then records the average colour and size. SaveBrushLibrary writes the list
 * back, and can first set an unreadable file aside; BrushFolder picks the folder both use.
 */
#include "model/brush_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/average_color.h"
#include "engine/service.h"
#include "engine/transformer.h"
#include "model/app_info.h"
#include "model/ras_image_manager.h"
#include "model/raster_manager.h"

namespace tv {

namespace {

// An empty folder becomes "/", so the folder plus a file name always forms a path.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The folder is created first, so one that cannot be created fails the stat; it must also be a
// directory this process may write.
bool WritableFolder(const std::string& folder) {
  ForceFolder(folder);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK) == 0;
}

// A soft round spot added onto the picture: value peak * (1 - d / r)^1.5,
// brightest at the centre, black at the rim; overlaps keep the brighter value.
void SoftSpot(Bitmap& b, double cx, double cy, double r, double peak) {
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      // Distances are measured from pixel centres. For r = 20 and d = 10, v = 255 * 0.5^1.5 ≈
      // 90.2, which is stored as 90.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d >= r) continue;
      const double v = peak * std::pow(1.0 - d / r, 1.5);
      const auto g = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      // Writes three bytes per pixel, so the bitmap must be 24-bit, as MakeBuiltInBrush makes it.
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = std::max(row[x * 3 + c], g);
    }
  }
}

// Bytes go to tolower as unsigned char so that values above 127 stay valid arguments; strings of
// different lengths never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The order matters: copy, convert to 24 bits, shrink, and only then take the average colour and
// size, so both describe the shrunk image. A mask without pixels leaves the mask as InitRasImage
// set it.
void FillBrushRecord(const TRasImageManager& m, TRasImage& rec, const Bitmap& bmp,
                     const Bitmap* mask) {
  m.InitRasImage(rec);
  rec.Image->Assign(bmp);
  rec.Image->SetPixelFormat(PixelFormat::Bit24);
  if (mask && mask->HasPixels()) {
    rec.Mask->Assign(*mask);
    rec.Mask->SetPixelFormat(PixelFormat::Bit24);
  }
  LimitBrushSize(rec);
  GetAverageColor(*rec.Image, rec.AverageColor);
  rec.Width = rec.Image->Width();
  rec.Height = rec.Image->Height();
}

}  // namespace

std::string BrushFolder() {
  // Outside an installed layout, the folder beside the program wins when it is writable; otherwise
  // the work folder is created and seeding from the shipped brushes is run on each call.
  if (!InstalledLayout()) {
    const std::string beside = AppPath() + "Brushes/";
    if (WritableFolder(beside)) return beside;
  }
  const std::string work = WorkFolder() + "Brushes/";
  ForceFolder(work);
  SeedFolderFrom(DataPath() + "Brushes/", work);
  return work;
}

Bitmap MakeBuiltInBrush() {
  Bitmap b(64, 64, PixelFormat::Bit24);
  // Rows start black because SoftSpot only raises values.
  for (int32_t y = 0; y < b.Height(); ++y) std::fill_n(b.ScanLine(y), b.Width() * 3, uint8_t{0});
  // The main spot sits low; four small ones follow an arc above it.
  SoftSpot(b, 32, 40, 20, 255);
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < 4; ++i) {
    // Steps of 140/3 degrees. For i = 0 the angle is 200°, giving a centre near (7.6, 27.1); sines
    // from 200° to 340° are negative, so the spots lie above the main one, which sits at y = 40.
    const double a = kPi * (200 + i * 140.0 / 3) / 180.0;  // 200..340 degrees
    SoftSpot(b, 32 + 26 * std::cos(a), 36 + 26 * std::sin(a), 5.5, 200);
  }
  return b;
}

void LimitBitmapSize(Bitmap& bmp, int32_t maxSize) {
  if (!bmp.HasPixels() || maxSize <= 0) return;
  // Only one side sets the factor: 400 x 1000 at 300 gives 0.75, and 200 x 500 gives 0.6.
  double factor = 0;
  if (bmp.Width() > maxSize)
    factor = static_cast<double>(maxSize) / bmp.Width();
  else if (bmp.Height() > maxSize)
    factor = static_cast<double>(maxSize) / bmp.Height();
  // Both sides already fit, so no transformer is fetched.
  if (factor == 0) return;
  ServiceRef<TRasTransformer> transformer;
  transformer->ScaleInPlace(&bmp, factor);
}

void LimitBrushSize(TRasImage& brush, int32_t maxSize) {
  if (brush.Image) LimitBitmapSize(*brush.Image, maxSize);
  if (brush.Mask) LimitBitmapSize(*brush.Mask, maxSize);
  // Width and Height are left as they were when the image is missing or empty.
  if (brush.Image && brush.Image->HasPixels()) {
    brush.Width = brush.Image->Width();
    brush.Height = brush.Image->Height();
  }
}

bool AddBrush(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
              const std::string& path) {
  if (IsEmptyBitmap(bmp)) return false;
  auto rec = m.NewRasImage();
  FillBrushRecord(m, *rec, *bmp, nullptr);
  rec->FileName = path;
  // The name is taken from the path, while AddBrushWithMask takes its name as given.
  rec->Name = FileBaseName(path);
  m.AddImage(brushes, std::move(rec));
  return true;
}

bool AddBrushWithMask(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
                      const Bitmap* mask, const std::string& name) {
  if (IsEmptyBitmap(bmp)) return false;
  auto rec = m.NewRasImage();
  FillBrushRecord(m, *rec, *bmp, mask);
  rec->Name = name;
  m.AddImage(brushes, std::move(rec));
  return true;
}

int FindBrushByName(const TRasImageList& brushes, const std::string& name) {
  // Null entries are skipped, and with duplicate names the lowest index wins.
  for (size_t i = 0; i < brushes.size(); ++i)
    if (brushes[i] && EqualNoCase(brushes[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

BrushLibraryLoad LoadBrushLibrary(TRasImageManager& m, const std::string& folder,
                                  TRasImageList& brushes) {
  BrushLibraryLoad r;
  // Records are freed through the manager before the list is cleared.
  m.FreeImageList(brushes);
  brushes.clear();
  const std::string dir = WithSlash(folder);
  const std::string file = dir + kBrushLibraryFileName;
  struct stat st;
  // A missing library file sets no Error and goes straight to the built-in check.
  if (stat(file.c_str(), &st) == 0) {
    if (FileResult read = m.LoadRis(file, brushes); read) {
      r.FromFile = true;
    } else {
      // The folder fallback appends after any brushes the failed read already left in the list.
      r.Error = read.Message();
      std::vector<std::string> files;
      ListFolderFiles(dir, files);
      std::sort(files.begin(), files.end());
      ServiceRef<TRasManager> raster;
      for (const std::string& f : files) {
        // The folder entry that equals the library file's path is not loaded as a picture.
        if (f == file) continue;
        Bitmap bmp;
        // Files that do not load as pictures, or that load empty, are passed over silently.
        if (raster->LoadRasterFile(f, &bmp) && AddBrush(m, brushes, &bmp, f)) r.FromFolder = true;
      }
    }
  }
  if (brushes.empty()) {
    const Bitmap builtIn = MakeBuiltInBrush();
    AddBrush(m, brushes, &builtIn, kBuiltInBrushName);
    r.BuiltIn = true;
  }
  const int preferred = FindBrushByName(brushes, kPreferredBrushName);
  // The built-in step above keeps the list from being empty, so index 0 exists when "Circle01" is
  // absent.
  r.Selected = preferred >= 0 ? preferred : 0;
  return r;
}

FileResult SaveBrushLibrary(TRasImageManager& m, const std::string& folder,
                            const TRasImageList& brushes, bool keepUnreadFile) {
  // An empty list returns a default FileResult without creating the folder or touching the file.
  if (brushes.empty()) return {};
  const std::string dir = WithSlash(folder);
  ForceFolder(dir);
  const std::string file = dir + kBrushLibraryFileName;
  struct stat st;
  // The rename happens only when the file exists; if it fails, the save is abandoned so the unread
  // file is not overwritten.
  if (keepUnreadFile && stat(file.c_str(), &st) == 0 &&
      std::rename(file.c_str(), (file + ".unread").c_str()) != 0)
    return FileResult::Fail(FileErrorText("Save brush library", file,
                                          "the unreadable library could not be set aside"));
  return m.SaveRis(file, brushes, kBrushLibraryKind);
}

}  // namespace tv
