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
#include <map>
#include <set>
#include <string>

#include "engine/bitmap.h"
#include "engine/ras_image.h"
#include "model/io/file_result.h"

namespace tv {

class TRasImageManager;

inline constexpr int32_t kMaxBrushSize = 300;  // longest side kept, pixels
// The most a folder picture may decode to (24-bit pixels, 4096 x 4096): a
// brush keeps 300 pixels on a side, and the folder is read unattended.
inline constexpr uint64_t kMaxBrushPictureBytes = uint64_t{4096} * 4096 * 3;
inline constexpr const char* kBuiltInBrushName = "RasBrush01";
inline constexpr const char* kPreferredBrushName = "Circle01";
inline constexpr const char* kBrushLibraryFileName = "Brushes.ris";
inline constexpr uint8_t kBrushLibraryKind = 1;

// AppPath + "Brushes/" when that folder can be created and written, else
// WorkFolder + "Brushes/" (the settings file's rule); always the latter in
// an installed tree. Created when missing; a work folder without any file
// gets a copy of the brushes shipped in DataPath + "Brushes/".
std::string BrushFolder();

// The built-in brush "RasBrush01": 64 x 64, a solid white disc on black
// filling the square, its rim smoothed over one pixel; a stroke with it is
// plainly visible on any picture.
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
  int Selected = 0;         // "Circle01" when present, else 0
  bool FromFile = false;    // the library file was read
  bool FromFolder = false;  // at least one of the folder's pictures joined
  bool BuiltIn = false;     // nothing else was found
  std::string Error;        // why the library file could not be read ("" when fine)
};

// The library as the editor keeps it while the brush folder changes under it.
// Three kinds of brush live in one list:
//   - the library file's brushes (Brushes.ris), in the file's order;
//   - brushes made or loaded during the run (not yet in the file);
//   - the folder's pictures, one brush per readable picture whose name no
//     brush before it carries (ignoring case): on a clash the library file
//     wins, so a stored brush never changes because a picture appeared.
// At exit the file gets the first two kinds only: a picture stays a brush for
// as long as it lies in the folder, and an edited picture shows its new look.
//
//   BrushLibrarySync sync;
//   sync.Load(m, folder, brushes);           // start-up
//   if (sync.Refresh(m, folder, brushes).Changed) ... // after a folder change
//   sync.Save(m, folder, brushes);           // exit
class BrushLibrarySync {
 public:
  // Empties the list, then: the library file when it exists (a damaged file
  // keeps the brushes read before the damage), the folder's pictures in name
  // order, and the built-in brush when the list is still empty.
  BrushLibraryLoad Load(TRasImageManager& m, const std::string& folder, TRasImageList& brushes);

  struct RefreshResult {
    bool Changed = false;     // the list is different
    bool FileReread = false;  // the library file had changed and was read again
    std::string Error;        // why a re-read library file could not be read
  };
  // Applies what changed in the folder since the last Load or Refresh. When
  // the library file changed (rewritten, replaced, deleted), its brushes are
  // read again and the run's own brushes kept; otherwise only the pictures
  // that came, went or changed are applied, so a picture's brush deleted by
  // the user stays away until the picture itself changes. The built-in brush
  // that stood in for an empty library steps aside when brushes arrive.
  RefreshResult Refresh(TRasImageManager& m, const std::string& folder, TRasImageList& brushes);

  // Writes the library file without the folder's pictures. Nothing of the
  // library's own creates no file, and sets an existing one aside as
  // "Brushes.ris.old" (its brushes were all deleted). A file that could not
  // be read at load time is first set aside as "Brushes.ris.unread".
  FileResult Save(TRasImageManager& m, const std::string& folder, TRasImageList& brushes);

  // The brush is one of the folder's pictures (not stored in the file).
  bool IsFolderPicture(const TRasImage& brush) const;
  // The list was replaced as a whole (Load Brushes): every brush in it now
  // belongs to the run; the folder's pictures join again at the next change.
  void Forget();
  bool LibraryUnread() const { return unread_; }

 private:
  struct Stamp {
    int64_t Size = -1;  // -1: missing
    int64_t MTimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Picture {
    Stamp At;
    uint64_t Uid = 0;  // the brush made from it; 0: not added (clash or unreadable)
    bool Unreadable = false;
  };
  static Stamp StampOf(const std::string& path);
  void ReadFile(TRasImageManager& m, const std::string& file, TRasImageList& brushes,
                std::string& error);
  // Every picture of the folder: path -> stamp, in name order.
  std::map<std::string, Stamp> ScanFolder(const TRasImageManager& m, const std::string& dir) const;
  // Adds the picture when its name is free; records the outcome.
  bool AddPicture(const TRasImageManager& m, const std::string& path, const Stamp& at,
                  TRasImageList& brushes);

  Stamp file_;
  std::set<uint64_t> fileUids_;
  std::map<std::string, Picture> pictures_;
  // While the library file is read again: the pictures' brushes, by path.
  std::map<std::string, std::pair<Stamp, std::unique_ptr<TRasImage>>> kept_;
  uint64_t standIn_ = 0;  // the built-in brush standing in for an empty library
  bool unread_ = false;
};

// One-shot forms: Load of a fresh BrushLibrarySync, and a plain save.
BrushLibraryLoad LoadBrushLibrary(TRasImageManager& m, const std::string& folder,
                                  TRasImageList& brushes);
// Writes folder + "Brushes.ris" (kind 1) when the list is not empty; an empty
// list leaves the file alone. The save is atomic. keepUnreadFile: the file
// could not be read at load time (the list came from a fall-back), so it is
// first renamed to "Brushes.ris.unread" instead of being lost.
FileResult SaveBrushLibrary(TRasImageManager& m, const std::string& folder,
                            const TRasImageList& brushes, bool keepUnreadFile = false);

}  // namespace tv
