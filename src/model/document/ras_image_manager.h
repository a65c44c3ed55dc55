// TRasImageManager: creates, copies, measures and frees layer records and
// lists; the project and raster file readers and writers and the command
// line are further methods of it (in their own source files) and share its
// events and the Busy flag.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "engine/settings_store.h"
#include "model/io/file_result.h"

namespace tv {

// A picture's transparency (from LoadRaster) becomes the layer's mask; an
// empty `alpha` (an opaque file) leaves the layer as it is. Masks given
// later (a batch -Msk after the input) replace it as any mask does.
void TakeAlphaMask(TRasImage& layer, Bitmap& alpha);

class TRasImageManager {
 public:
  // (Caption, MainText, SubText, MainPos, SubPos), positions 0..100.
  using TRasProgressEvent =
      std::function<void(const std::string& caption, const std::string& mainText,
                         const std::string& subText, uint8_t mainPos, uint8_t subPos)>;
  using TRasCompletedEvent = std::function<void(const std::string& text, int32_t elapsedMs)>;
  using TRasListEvent = std::function<void(TRasImageList& list, int count)>;
  // The hourglass: true when a long operation starts, false when it ends.
  using TWaitCursorEvent = std::function<void(bool waiting)>;

  TRasImageManager();

  // Record life.
  void InitRasImage(TRasImage& rec) const;
  std::unique_ptr<TRasImage> NewRasImage() const;
  std::unique_ptr<TRasImage> CreateBlankImage(const std::string& path, bool colourIsTransparent,
                                              TColor colour, int32_t height, int32_t width) const;
  std::unique_ptr<TRasImage> CreateImageFromBitmap(const std::string& path,
                                                   const Bitmap* bmp) const;
  std::unique_ptr<TRasImage> DuplicateImage(const TRasImage& source) const;
  void CopyImageProperties(const TRasImage& source, TRasImage& dest) const;
  void CopyImage(const TRasImage& source, TRasImage& dest) const;
  void AssignImage(const TRasImage& source, TRasImage& dest) const;
  void ClearImage(TRasImage& rec) const;
  void FreeImageBitmaps(TRasImage& rec) const;

  // Lists.
  int AddImage(TRasImageList& list, std::unique_ptr<TRasImage> rec) const;
  void FreeImageList(TRasImageList& list) const;
  bool IsListEmpty(const TRasImageList* list) const;
  bool IsImageEmpty(const TRasImage& rec) const;

  // Measuring and hit testing; sizes come from the image bitmap.
  bool GetImageRect(const TRasImageList* list, int index, TRect& rect) const;
  bool GetImagesBounds(const TRasImageList* list, TRect& rect) const;
  PRasImage FindWidestImage(const TRasImageList* list, int32_t& width) const;
  PRasImage FindTallestImage(const TRasImageList* list, int32_t& height) const;
  bool ImageContainsPoint(const TRasImage& rec, TPoint p, TRect& rect) const;
  int FindImageAt(const TRasImageList* list, TPoint p, bool& found) const;

  // Reports a step of a long operation when ShowProgress is set and bound.
  void ReportProgress(const std::string& caption, const std::string& mainText,
                      const std::string& subText, uint8_t mainPos, uint8_t subPos) const;
  void ReportCompleted(const std::string& text, int32_t elapsedMs) const;
  void SetWaitCursor(bool waiting) const;

  // ---- Project, raster and folder files (ris_file.cpp, riz_file.cpp,
  // raster_import.cpp). The Boolean forms keep the failure's text in
  // LastError; the FileResult forms return it.
  // Answers a yes/no question of the archive code (true = yes). Unbound: no.
  using TQuestionEvent = std::function<bool(const std::string& question)>;
  // Asks for a password (true with the answer, false when none was given). Unbound: none.
  using TPasswordEvent = std::function<bool(const std::string& prompt, std::string& password)>;

  bool SaveRisFile(const std::string& path, const TRasImageList& list, uint8_t kind);
  bool LoadRisFile(const std::string& path, TRasImageList& list);
  bool LoadProjectFile(const std::string& path, TRasImageList& list);
  bool SaveProjectFile(const std::string& path, const TRasImageList& list);
  bool SaveRizFile(const std::string& path, const TRasImageList& list, uint8_t kind);
  bool LoadRizFile(const std::string& path, TRasImageList& list);
  FileResult SaveRis(const std::string& path, const TRasImageList& list, uint8_t kind);
  FileResult LoadRis(const std::string& path, TRasImageList& list);
  // Reads the RIS file `file`, naming it `shownAs` in errors (a RIZ load
  // reads a temporary file but names the archive).
  FileResult LoadRisAs(const std::string& file, const std::string& shownAs, TRasImageList& list);
  FileResult LoadProject(const std::string& path, TRasImageList& list);
  FileResult SaveProject(const std::string& path, const TRasImageList& list);
  FileResult SaveRiz(const std::string& path, const TRasImageList& list, uint8_t kind);
  // With the password the project was opened with (not the session's), so
  // that saving a file back keeps its protection.
  FileResult SaveRizWithPassword(const std::string& path, const TRasImageList& list, uint8_t kind,
                                 const std::string& password);
  FileResult LoadRiz(const std::string& path, TRasImageList& list);

  bool IsAcceptedFile(const std::string& path) const;
  int32_t GetFileSize(const std::string& path) const;
  bool ImportImageFile(const std::string& path, TRasImageList& list, bool append);
  bool AppendImageFile(const std::string& path, TRasImageList& list);
  // A project (".ris", ".riz", any case) or a picture, chosen by the path's
  // extension, added after the list's records.
  FileResult LoadProjectOrPicture(const std::string& path, TRasImageList& list);
  bool LoadProjectOrPictureFile(const std::string& path, TRasImageList& list);
  bool LoadMaskFile(const std::string& path, TRasImage& layer);
  bool ImportFolder(const std::string& folder, TRasImageList& list);
  FileResult ImportImage(const std::string& path, TRasImageList& list, bool append);
  // The layer ImportImage makes, from a picture already decoded from path
  // (and its transparency, if any): both bitmaps are taken.
  void ImportDecodedImage(const std::string& path, Bitmap& image, Bitmap& alpha,
                          TRasImageList& list, bool append);
  // A layer for the picture decoded from `path` into layer.Image: 24-bit
  // pixels, file name, size and name, dimensions and mean colour. Every
  // import ends here, whichever way it decoded.
  void DescribePictureLayer(TRasImage& layer, const std::string& path) const;
  FileResult LoadMask(const std::string& path, TRasImage& layer);
  // Files of the folder that could not be read are listed in `skipped`
  // (one message each) when it is given; the import goes on without them.
  FileResult ImportFolderFiles(const std::string& folder, TRasImageList& list,
                               std::vector<std::string>* skipped = nullptr);

  std::string LastError;
  TQuestionEvent OnQuestion;
  TPasswordEvent OnPassword;
  // ---- end of the file section

  std::string AppName;
  std::string AppPath;
  TRasProgressEvent OnProgress;
  TRasCompletedEvent OnCompleted;
  TRasListEvent OnListChanged;
  TWaitCursorEvent OnWaitCursor;
  bool ShowProgress = true;
  // Set while a project file is read or a folder imported; clearing it from
  // outside stops a running project read after the current record.
  bool Busy = false;
};

// Shows the hourglass for a scope, restored on every way out.
class WaitCursorScope {
 public:
  explicit WaitCursorScope(const TRasImageManager& m) : m_(m) { m_.SetWaitCursor(true); }
  ~WaitCursorScope() { m_.SetWaitCursor(false); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

 private:
  const TRasImageManager& m_;
};

// A list that owns its records for a scope: they are freed on every way out.
class ScopedImageListFree {
 public:
  ScopedImageListFree(const TRasImageManager& m, TRasImageList& list) : m_(m), list_(list) {}
  ~ScopedImageListFree() { m_.FreeImageList(list_); }
  ScopedImageListFree(const ScopedImageListFree&) = delete;
  ScopedImageListFree& operator=(const ScopedImageListFree&) = delete;

 private:
  const TRasImageManager& m_;
  TRasImageList& list_;
};

}  // namespace tv
