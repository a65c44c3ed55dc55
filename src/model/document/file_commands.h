// What the editor's file commands decide, without the editor: the recent
// files list, the picture of the current page for export, copy, print and
// mail, the names the export and save dialogs propose and settle on, and the
// loading steps of Open, the drop target and the scanner import.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"
#include "model/document/layer_commands.h"
#include "model/io/file_result.h"
#include "model/io/paths.h"

namespace tv {

class TRasImageManager;

// ---- recent files

// Full paths, most recent first, at most kMaxRecent; one list per process.
class RecentFiles {
 public:
  static constexpr size_t kMaxRecent = 10;
  using Listener = std::function<void()>;
  using ExistsFn = std::function<bool(const std::string&)>;

  // Only existing files are added. A path already listed at i > 0 swaps
  // places with the first entry (the others keep theirs); a new path goes
  // first; entries past the tenth are dropped.
  void Add(const std::string& path);
  // Removes entries whose file is gone, then tells every listener.
  void Prune();
  void Clear() { entries_.clear(); }
  // Replaces the entries (from the settings file), keeping the limit.
  void Assign(const std::vector<std::string>& entries);
  const std::vector<std::string>& Entries() const { return entries_; }

  int AddListener(Listener l);
  void RemoveListener(int id);

  // The existence test; the default asks the file system for a plain file.
  ExistsFn Exists;

 private:
  bool FileExists(const std::string& path) const;
  std::vector<std::string> entries_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

// The one list of the process.
RecentFiles& ProcessRecentFiles();

// ---- the current page as a picture

enum class FramePage { AllLayers = 0, ActiveLayer = 1 };
enum class ActLyrTab { Image = 0, Mask = 1, Red = 2, Green = 3, Blue = 4 };

struct PageState {
  FramePage Page = FramePage::AllLayers;
  ActLyrTab Tab = ActLyrTab::Image;
  int ActiveIndex = -1;
  CanvasSize WorkCanvas;
  TColor CanvasFillColor = clWhite;
  bool PreviewMask = false;  // "Preview Mask Result": the active layer with its opacity and mask
};

// "All Layers": the visible layers flattened on the work canvas. "Active
// Layer": the layer alone, 1:1 at its own size on the fill colour (its own
// picture pixel for pixel), its mask for the "Mask" tab, one channel for
// "Red", "Green", "Blue". False, with out untouched, when there is nothing.
bool RenderCurrentPage(const TRasImageList& list, const PageState& state, Bitmap& out);

// ---- names of the dialogs

// "", "_Act", "_Msk", "_Red", "_Green", "_Blue".
std::string ExportSuffix(const PageState& state);
// Export needs an active layer whose image (for "Mask" its mask) has pixels.
bool CanExport(const TRasImageList& list, const PageState& state);
// folder + "/" + the layer name with its extension part replaced by the suffix.
std::string ProposedExportName(const std::string& folder, const std::string& layerName,
                               const std::string& suffix);
// A name typed without ".bmp", ".jpg", ".gif", ".png", ".tif" or ".tiff"
// (any case) gets the extension of the selected filter (1 ".bmp", 2 ".jpg",
// 3 ".gif", 4 ".png", 5 ".tif") appended, so that no part of the typed name
// is lost.
std::string ExportFileName(const std::string& chosen, int filterIndex);
// Save Project: filter 1 forces ".ris", filter 2 ".riz"; the other project
// extension is replaced, any other is kept and the forced one appended.
std::string ProjectSaveName(const std::string& chosen, int filterIndex);

// Dialog filters written "Text|*.a;*.b|Text2|*.c" as one "Text (*.a *.b)"
// entry per pair, the form the platform's file dialogs take.
std::vector<std::string> DialogFilters(const std::string& pipeFilter);

enum class ProjectKind { Ris, Riz, Other };
// ".ris"; ".riz" and (when zipIsProject) ".zip"; anything else.
ProjectKind ProjectKindOf(const std::string& path, bool zipIsProject);

// ---- loading

// Asked when the decode budget refused a load: the file and the bytes the
// load needs. True runs it again with the budget raised to that.
using LoadAnywayQuestion = std::function<bool(const std::string& path, uint64_t needBytes)>;

// "2.4 GB": bytes in GB of 2^30, rounded up, one decimal below 10 GB and
// whole gigabytes from there ("12 GB"), so the number never understates.
std::string MemoryAmountText(uint64_t bytes);

// Runs `load`, which adds layers to `list`. Without `ask` that is all.
// With it, a load the decode budget refused takes back the layers it had
// added and asks; on yes it runs again with the budget raised to the need
// for that run only, and asks again should a later picture need still more.
// A need beyond the machine's physical memory is not offered: the failure
// stands, as it does on no.
FileResult LoadOverBudget(const TRasImageManager& m, TRasImageList& list, const std::string& path,
                          const std::function<FileResult()>& load, const LoadAnywayQuestion& ask);

// Frees every layer and empties the given single records (undo, redo, the
// brush source).
void ReleaseAll(const TRasImageManager& m, TRasImageList& list,
                std::initializer_list<TRasImage*> records);

struct OpenOutcome {
  bool WasEmpty = false;
  int Loaded = 0;         // files that loaded
  std::string Error;      // the first failure's message
  CanvasSize WorkCanvas;  // set from the layers when the list was empty
  bool CanvasChanged = false;
};
// Open Project after its question: releases the layers when asked to (else
// the loaded layers go below the present ones), loads each ".ris", ".riz" or
// ".zip" in order (other files are skipped), adds each that loaded to the
// recent list and, when the list was empty before, sizes the canvas to the layers.
// A load the decode budget refuses is offered to `ask` (LoadOverBudget).
OpenOutcome OpenProjectFiles(TRasImageManager& m, TRasImageList& list,
                             const std::vector<std::string>& paths, bool release,
                             RecentFiles* recent, const LoadAnywayQuestion& ask = {});

struct DropOutcome {
  int Taken = 0;
  int ActiveIndex = -1;  // the last layer of the list when something was taken
  std::string Error;
};
// Dropped files: a project loads, anything else is imported on top. Paths of
// any length. A load the decode budget refuses is offered to `ask`.
DropOutcome DropFiles(TRasImageManager& m, TRasImageList& list,
                      const std::vector<std::string>& paths, const LoadAnywayQuestion& ask = {});

// An acquired (scanned) picture becomes "New_<count>" at the bottom.
bool AddAcquiredImage(const TRasImageManager& m, TRasImageList& list, const Bitmap& bitmap);

}  // namespace tv
