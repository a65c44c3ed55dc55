// The brush library: a list of layer records, one per brush (Name, Image,
// Mask, AverageColor, Width, Height), kept between runs in the brush folder
// as a RIS file of kind 1.
//
//   std::string folder = BrushFolder();
//   BrushLibraryLoad r = LoadBrushLibrary(manager, folder, brushes);
//   ... brushes[r.Selected] ...
//   SaveBrushLibrary(manager, folder, brushes);   // at exit
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "engine/ras_image.h"
#include "model/file_result.h"

namespace tv {

class TRasImageManager;

inline constexpr int32_t kMaxBrushSize = 300;          // longest side kept, pixels
inline constexpr const char* kBuiltInBrushName = "RasBrush01";
inline constexpr const char* kPreferredBrushName = "Circle01";
inline constexpr const char* kBrushLibraryFileName = "Brushes.ris";
inline constexpr uint8_t kBrushLibraryKind = 1;

// AppPath + "Brushes/" when that folder can be created and written, else
// WorkFolder + "Brushes/" (the settings file's rule); always the latter in
// an installed tree. Created when missing; a work folder without any file
// gets a copy of the brushes shipped in DataPath + "Brushes/".
std::string BrushFolder();

// The built-in brush "RasBrush01": 64 x 64, grey on black, a soft spot
// brightest in its centre with four smaller spots in an arc above it.
Bitmap MakeBuiltInBrush();

// Scales the bitmap down in place so that it fits maxSize: by maxSize/width
// when wider, else by maxSize/height when taller. Only one factor is applied,
// so a brush wider than maxSize keeps its proportions even when its height
// stays above maxSize (400 x 1000 -> 300 x 750).
void LimitBitmapSize(Bitmap& bmp, int32_t maxSize = kMaxBrushSize);
// The image and then the mask, each when it has pixels; Width and Height
// follow the image.
void LimitBrushSize(TRasImage& brush, int32_t maxSize = kMaxBrushSize);

// Appends a brush made from the bitmap (24-bit copy), named after the path's
// file name without extension; nothing for an empty bitmap. Returns whether
// a brush was added.
bool AddBrush(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
              const std::string& path);
// The same with a copy of the mask and the name given.
bool AddBrushWithMask(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
                      const Bitmap* mask, const std::string& name);

// Index of the first brush of that name, ignoring case; -1 when none.
int FindBrushByName(const TRasImageList& brushes, const std::string& name);

struct BrushLibraryLoad {
  int Selected = 0;       // "Circle01" when present, else 0
  bool FromFile = false;  // the library file was read
  bool FromFolder = false;
  bool BuiltIn = false;   // nothing else was found
  std::string Error;      // why the library file could not be read ("" when fine)
};

// Empties the list, then: the library file when it exists; only when that
// read fails, every picture in the folder (in name order); when the list is
// still empty, the built-in brush. A damaged file keeps the brushes read
// before the damage.
BrushLibraryLoad LoadBrushLibrary(TRasImageManager& m, const std::string& folder,
                                  TRasImageList& brushes);
// Writes folder + "Brushes.ris" (kind 1) when the list is not empty; an empty
// list leaves the file alone. The save is atomic. keepUnreadFile: the file
// could not be read at load time (the list came from a fall-back), so it is
// first renamed to "Brushes.ris.unread" instead of being lost.
FileResult SaveBrushLibrary(TRasImageManager& m, const std::string& folder,
                            const TRasImageList& brushes, bool keepUnreadFile = false);

}  // namespace tv
