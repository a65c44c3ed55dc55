/*
 * Works out the editor's file commands apart from the editor: the process-wide recent-files list
 * with its listeners, the picture of the current page, the names the export and save dialogs
 * settle on, and the loading paths for Open, drop and scan. RenderCurrentPage, CanExport and
 * ExportSuffix all read the same PageState, so its page, tab and active index decide the picture,
 * whether export is allowed, and the suffix. OpenProjectFiles and DropFiles send every load
 * through LoadOverBudget. It clears and reads the decode budget's refused need around each attempt
 * and puts back a raised budget when it returns.
 */
#include "model/document/file_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// An empty path is false without a stat call. Directories and other non-regular entries count as
// absent.
bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Null when ValidLayerIndex rejects the index, so callers handle -1 (no active layer) and an
// out-of-range index alike by one null check.
const TRasImage* ActiveLayerOf(const TRasImageList& list, int index) {
  return ValidLayerIndex(list, index) ? list[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace

// ---- recent files

bool RecentFiles::FileExists(const std::string& path) const {
  // An installed Exists hook replaces the file-system test entirely, so Add and Prune can be
  // driven without real files.
  return Exists ? Exists(path) : IsPlainFile(path);
}

void RecentFiles::Add(const std::string& path) {
  // A path whose file is missing is ignored, leaving the list unchanged.
  if (!FileExists(path)) return;
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const std::string& e) { return SameText(e, path); });
  // Already first: nothing to do. The second test stops begin() == end() on an empty list from
  // counting as a match.
  if (it == entries_.begin() && it != entries_.end()) return;
  if (it != entries_.end()) {
    // Swapped with the first entry: [A, B, C] with Add(C) gives [C, B, A], and A takes C's old
    // place.
    std::iter_swap(entries_.begin(), it);
  } else {
    entries_.insert(entries_.begin(), path);
  }
  // Only an insertion can grow the list. With ten entries, an eleventh new path pushes the last
  // entry out.
  if (entries_.size() > kMaxRecent) entries_.resize(kMaxRecent);
}

void RecentFiles::Prune() {
  // Listeners are told even when nothing was removed.
  std::erase_if(entries_, [this](const std::string& e) { return !FileExists(e); });
  // A listener may remove itself; call over a copy.
  const auto listeners = listeners_;
  for (const auto& [id, l] : listeners)
    if (l) l();
}

// Entries are taken as given, with no existence test, and listeners are not told. Empty strings
// and repeats under SameText are skipped, keeping the first spelling. Reading stops at kMaxRecent
// unique entries.
void RecentFiles::Assign(const std::vector<std::string>& entries) {
  entries_.clear();
  for (const std::string& e : entries) {
    if (e.empty()) continue;
    if (std::any_of(entries_.begin(), entries_.end(),
                    [&](const std::string& x) { return SameText(x, e); }))
      continue;
    entries_.push_back(e);
    if (entries_.size() == kMaxRecent) break;
  }
}

// Ids start at 1 and only grow, so an id is not reused within one list. The returned id is what
// RemoveListener takes.
int RecentFiles::AddListener(Listener l) {
  listeners_.emplace_back(nextListener_, std::move(l));
  return nextListener_++;
}

void RecentFiles::RemoveListener(int id) {
  // An unknown or already removed id is a no-op.
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

RecentFiles& ProcessRecentFiles() {
  // A function-local static: built on the first call and shared by every caller after that.
  static RecentFiles files;
  return files;
}

// ---- the current page

bool RenderCurrentPage(const TRasImageList& list, const PageState& state, Bitmap& out) {
  // No layers: false before any page case, with out untouched.
  if (list.empty()) return false;
  // false is passed as allLayers, so hidden layers are left out of the flattened page.
  if (state.Page == FramePage::AllLayers)
    return FlattenLayers(&out, &list, state.WorkCanvas.Width, state.WorkCanvas.Height,
                         state.CanvasFillColor, false);
  const TRasImage* layer = ActiveLayerOf(list, state.ActiveIndex);
  if (!layer) return false;
  if (state.Tab == ActLyrTab::Mask) {
    // The mask is copied as it is and then widened to 24-bit, so a mask export has the same format
    // as the other tabs.
    if (IsEmptyBitmap(layer->Mask.get())) return false;
    out.Assign(*layer->Mask);
    out.SetPixelFormat(PixelFormat::Bit24);
    return true;
  }
  if (IsEmptyBitmap(layer->Image.get())) return false;
  const int32_t w = layer->Image->Width(), h = layer->Image->Height();
  // Built aside and swapped into out only at the end, so out stays untouched on every false return
  // above.
  Bitmap picture(w, h, PixelFormat::Bit24);
  // 1:1, so that the exported layer is its own picture pixel for pixel; a
  // view fitted on (0, 0, w - 1, h - 1) would scale by (w - 1) / w.
  TViewRec view;
  MakeIdentityView(view, w, h);
  TRasPainter painter;
  painter.FillCanvas(picture, w, h, state.CanvasFillColor);
  std::optional<uint8_t> opacity;
  // Opacity and mask apply only in the preview. Otherwise the layer is painted fully opaque, with
  // only its transparent colour keyed out.
  if (state.PreviewMask) opacity = layer->Alpha;
  painter.PaintBitmap_AlphaBlend(view, layer->Image.get(), nullptr, 0, 0, opacity,
                                 layer->TransparentColor,
                                 state.PreviewMask ? layer->Mask.get() : nullptr, picture);
  // For the channel tabs, the channel index is the tab's distance from Red: Red 0, Green 1, Blue
  // 2.
  if (state.Tab != ActLyrTab::Image) {
    TRasProcessor processor;
    processor.ExtractChannel(&picture,
                             static_cast<int>(state.Tab) - static_cast<int>(ActLyrTab::Red));
  }
  out.Swap(picture);
  return true;
}

// ---- names

std::string ExportSuffix(const PageState& state) {
  if (state.Page == FramePage::AllLayers) return "";
  switch (state.Tab) {
    case ActLyrTab::Image:
      return "_Act";
    case ActLyrTab::Mask:
      return "_Msk";
    case ActLyrTab::Red:
      return "_Red";
    case ActLyrTab::Green:
      return "_Green";
    case ActLyrTab::Blue:
      return "_Blue";
  }
  // Reached only by a Tab value outside the enumerators.
  return "";
}

bool CanExport(const TRasImageList& list, const PageState& state) {
  const TRasImage* layer = ActiveLayerOf(list, state.ActiveIndex);
  if (!layer) return false;
  // Only the Mask tab of the Active Layer page checks the mask. Every other case, All Layers
  // included, still needs an active layer with image pixels.
  if (state.Page == FramePage::ActiveLayer && state.Tab == ActLyrTab::Mask)
    return !IsEmptyBitmap(layer->Mask.get());
  return !IsEmptyBitmap(layer->Image.get());
}

std::string ProposedExportName(const std::string& folder, const std::string& layerName,
                               const std::string& suffix) {
  std::string name = layerName;
  // Everything from ExtensionStart on is removed, so "sky.png" with "_Act" becomes "sky_Act".
  name.erase(ExtensionStart(name));
  name += suffix;
  if (folder.empty()) return name;
  // A slash is added only when the folder lacks a trailing one.
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ExportFileName(const std::string& chosen, int filterIndex) {
  const std::string ext = LowerExtension(chosen);
  static const char* const kExt[] = {".bmp", ".jpg", ".gif", ".png", ".tif"};
  // The test uses the lowercased extension, so "A.PNG" is kept as typed. ".tiff" is accepted even
  // though no filter appends it.
  if (std::find(std::begin(kExt), std::end(kExt), ext) != std::end(kExt) || ext == ".tiff")
    return chosen;
  // The filter index is clamped to 1..5 before picking. "scan.jpeg" with filter 4 becomes
  // "scan.jpeg.png", and index 0 gives ".bmp".
  return chosen + kExt[std::clamp(filterIndex, 1, 5) - 1];
}

std::string ProjectSaveName(const std::string& chosen, int filterIndex) {
  // Any index other than 2 forces ".ris".
  const std::string forced = filterIndex == 2 ? ".riz" : ".ris";
  const std::string ext = LowerExtension(chosen);
  if (ext == forced) return chosen;
  // The other project extension, in any case, is swapped: "a.RIS" under filter 2 gives "a.riz".
  // "a.txt" falls through and becomes "a.txt.ris".
  if (ext == ".ris" || ext == ".riz") return chosen.substr(0, ExtensionStart(chosen)) + forced;
  return chosen + forced;
}

std::vector<std::string> DialogFilters(const std::string& pipeFilter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // Split on every bar: "Pictures|*.bmp;*.png" gives "Pictures" and "*.bmp;*.png". An empty
    // string yields one empty part and so no filters.
    const size_t bar = pipeFilter.find('|', start);
    parts.push_back(
        pipeFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> filters;
  // Parts pair up as text, then patterns. An odd trailing part has no pattern and is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // Only leading spaces are trimmed from the text, and the patterns' semicolons become spaces:
    // "Pictures (*.bmp *.png)".
    std::string text = parts[i];
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    filters.push_back(text + " (" + patterns + ")");
  }
  return filters;
}

ProjectKind ProjectKindOf(const std::string& path, bool zipIsProject) {
  const std::string ext = LowerExtension(path);
  if (ext == ".ris") return ProjectKind::Ris;
  if (ext == ".riz" || (zipIsProject && ext == ".zip")) return ProjectKind::Riz;
  return ProjectKind::Other;
}

// ---- loading

std::string MemoryAmountText(uint64_t bytes) {
  constexpr uint64_t kGB = uint64_t{1} << 30;
  if (bytes < 10 * kGB) {
    // tenths is the amount in tenths of a GB, rounded up. Exactly 1.5 GB gives 15 and "1.5 GB"; a
    // single byte gives "0.1 GB".
    const uint64_t tenths = (bytes * 10 + kGB - 1) / kGB;  // no overflow below 10 GB
    // Near 10 GB the rounding can reach 100 tenths. Those fall through to whole gigabytes, so 9.95
    // GB shows "10 GB".
    if (tenths < 100)
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
  }
  // Whole gigabytes, rounded up: 12 GB plus one byte shows "13 GB".
  return std::to_string(bytes / kGB + (bytes % kGB != 0)) + " GB";
}

FileResult LoadOverBudget(const TRasImageManager& m, TRasImageList& list, const std::string& path,
                          const std::function<FileResult()>& load, const LoadAnywayQuestion& ask) {
  // Without a question, no layers are tracked and the budget is never changed.
  if (!ask) return load();
  // The layers present before, by address, so the layers a refused load added can be told apart
  // later.
  std::set<const TRasImage*> before;
  for (const auto& l : list) before.insert(l.get());
  const uint64_t budget = DecodeBudget();
  // On every return the destructor puts back the budget if it was raised. A saved value equal to
  // DefaultDecodeBudget() is passed on as 0 instead.
  struct Restore {
    uint64_t budget;
    bool raised = false;
    ~Restore() {
      if (raised) SetDecodeBudget(budget == DefaultDecodeBudget() ? 0 : budget);
    }
  } restore{budget};
  uint64_t offered = 0;
  for (;;) {
    // Cleared before each attempt, so LastRefusedDecodeNeed reports only this run.
    ForgetRefusedDecodeNeed();
    FileResult r = load();
    const uint64_t need = LastRefusedDecodeNeed();
    // Only a refusal of the budget is asked about, and only a need that grew:
    // the same need twice would be a refusal the budget cannot settle.
    if (r || need <= offered || need <= DecodeBudget()) return r;
    // A zero reading skips the physical-memory test, and the question is still asked.
    const uint64_t physical = PhysicalMemoryBytes();
    if (physical && need > physical) return r;
    // A refused project keeps the layers read before the refusal: they go,
    // so that No leaves the list as it was and Yes does not load them twice.
    TRasImageList added;
    // Moving the layers out leaves null slots, which are erased next, so the earlier layers keep
    // their order.
    for (auto& l : list)
      if (!before.count(l.get())) added.push_back(std::move(l));
    std::erase(list, nullptr);
    m.FreeImageList(added);
    // On no, r, the budget failure, is returned as it is.
    if (!ask(path, need)) return r;
    // For example, with a 1 GB budget and a 3 GB need, yes gives the next run 3 GB. A later need
    // of 3 GB again returns; a need of 5 GB asks again.
    offered = need;
    restore.raised = true;
    SetDecodeBudget(need);
  }
}

void ReleaseAll(const TRasImageManager& m, TRasImageList& list,
                std::initializer_list<TRasImage*> records) {
  // The list is freed before the records.
  m.FreeImageList(list);
  for (TRasImage* r : records)
    if (r) m.ClearImage(*r);
}

OpenOutcome OpenProjectFiles(TRasImageManager& m, TRasImageList& list,
                             const std::vector<std::string>& paths, bool release,
                             RecentFiles* recent, const LoadAnywayQuestion& ask) {
  OpenOutcome out;
  // Taken before the release, so a list emptied by release still counts as not empty, and the
  // canvas is then not resized.
  out.WasEmpty = list.empty();
  if (!out.WasEmpty && release) m.FreeImageList(list);
  for (const std::string& path : paths) {
    // zipIsProject is true, so Open treats ".zip" as a project; DropFiles passes false.
    const ProjectKind kind = ProjectKindOf(path, true);
    if (kind == ProjectKind::Other) continue;
    const FileResult r = LoadOverBudget(
        m, list, path,
        [&] { return kind == ProjectKind::Ris ? m.LoadRis(path, list) : m.LoadRiz(path, list); },
        ask);
    if (r) {
      ++out.Loaded;
      if (recent) recent->Add(path);  // only what opened is offered again
    } else if (out.Error.empty()) {
      out.Error = r.Message();
    }
  }
  if (out.WasEmpty) {
    // Computed even when nothing loaded, from whatever the list then holds.
    out.WorkCanvas = CanvasFromAllLayers(m, list);
    out.CanvasChanged = true;
  }
  return out;
}

DropOutcome DropFiles(TRasImageManager& m, TRasImageList& list,
                      const std::vector<std::string>& paths, const LoadAnywayQuestion& ask) {
  DropOutcome out;
  for (const std::string& path : paths) {
    FileResult r;
    const bool project = ProjectKindOf(path, false) != ProjectKind::Other;
    if (project) {
      // Cleared here because LoadOverBudget skips this step when ask is empty, and the test below
      // must read only this project's refusal.
      ForgetRefusedDecodeNeed();
      r = LoadOverBudget(
          m, list, path, [&] { return m.LoadProject(path, list); }, ask);
    }
    // Not a project (or not a readable one): a picture on top. A project
    // refused for its size was readable: the answer to the question stands.
    if (!project || (!r && !LastRefusedDecodeNeed()))
      r = LoadOverBudget(
          m, list, path, [&] { return m.ImportImage(path, list, false); }, ask);
    // Each path counts once, whether taken as a project or as a picture. Only the first failure's
    // message is kept.
    if (r)
      ++out.Taken;
    else if (out.Error.empty())
      out.Error = r.Message();
  }
  // The active index becomes the last index of the list after all drops, which need not be a layer
  // added by the last path.
  if (out.Taken > 0) out.ActiveIndex = static_cast<int>(list.size()) - 1;
  return out;
}

bool AddAcquiredImage(const TRasImageManager& m, TRasImageList& list, const Bitmap& bitmap) {
  if (IsEmptyBitmap(bitmap)) return false;
  // Named from the count before the push: with three layers the new one is "New_3", even if that
  // name is already in use.
  auto layer = m.CreateImageFromBitmap("New_" + std::to_string(list.size()), &bitmap);
  // A null from the manager leaves the list unchanged.
  if (!layer) return false;
  list.push_back(std::move(layer));
  return true;
}

}  // namespace tv
