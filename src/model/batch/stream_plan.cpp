/*
 * Reads a command line into a StreamPlan of layer slots and answers the streamed run's questions
 * about it between painting passes. PlanCommandLine walks the arguments once. Projects, and inputs
 * that are missing or excluded, are loaded at once and held. Accepted picture files, including
 * each folder's files, become deferred slots sized from their headers, and each mask records how
 * many slots came before it. Pictures whose header gave no size are decoded in parallel once
 * parsing ends. Each pass then calls ClearPassResults, sizes its canvas with Bounds, takes what
 * its decodes found with AdoptDecodedSizes, and ReportPassResults merges every failure by argument
 * position.
 */
#include "model/batch/stream_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "engine/checked.h"
#include "engine/diagnostics.h"
#include "engine/parallel.h"
#include "model/batch/command_line_scan.h"
#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// True only when stat succeeds and the path is a regular file, so directories and missing paths
// give false.
bool IsPlainFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first call copies r, so bounds' starting value never enters the min/max; first stays true if
// nothing is ever included, which Bounds turns into false.
void Include(TRect& bounds, bool& first, const TRect& r) {
  if (first) {
    bounds = r;
    first = false;
    return;
  }
  bounds.Left = std::min(bounds.Left, r.Left);
  bounds.Top = std::min(bounds.Top, r.Top);
  bounds.Right = std::max(bounds.Right, r.Right);
  bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
}

// A layer at (10, 5) with w = 100 and h = 50 gives {10, 5, 110, 55}.
TRect Placed(const TRasImage& layer, int32_t w, int32_t h) {
  return {layer.Left, layer.Top, CheckedAdd(layer.Left, w), CheckedAdd(layer.Top, h)};
}

// Layers loaded while the command line is read (projects, inputs that are
// missing or excluded) are held whole, as the parse holds them.
void AddHeld(StreamPlan& plan, TRasImageList& loaded, size_t arg) {
  // Null entries are skipped; the rest are moved out with ok set and deferred left false, so they
  // are painted without a decode. The list is cleared because its entries are now moved-from.
  for (auto& layer : loaded) {
    if (!layer) continue;
    StreamSlot s;
    s.layer = std::move(layer);
    s.arg = arg;
    s.ok = true;
    plan.slots.push_back(std::move(s));
  }
  loaded.clear();
}

// The layer is an empty image until its decode; alpha is applied now. sized records whether
// ProbePictureSize filled width and height, and unsized slots are decoded by DecodeUnsized. A
// folder of -1 marks a direct input.
StreamSlot Deferred(TRasImageManager& manager, const std::string& path, size_t arg,
                    std::optional<uint8_t> alpha, long folder) {
  StreamSlot slot;
  slot.layer = manager.NewRasImage();
  if (alpha) slot.layer->Alpha = *alpha;
  slot.deferred = true;
  slot.sized = ProbePictureSize(path, slot.width, slot.height);
  slot.path = path;
  slot.arg = arg;
  slot.folder = folder;
  return slot;
}

}  // namespace

// Every failure carries its argument index i, so ReportPassResults can sort failures into
// command-line order.
CommandLineState PlanCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                 StreamPlan& plan, const CommandLineMessageSink& show) {
  using cmdline::Step;
  CommandLineState state;
  state.WriteOptions = cmdline::StartingWriteOptions();
  bool outputGiven = false;
  bool outputPending = false;  // a -Out switch still waits for its value
  std::optional<uint8_t> alpha;
  cmdline::Scanner scan;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const Step s = scan.Next(arg);
    const auto fail = [&](std::string text) {
      plan.parseFailures.emplace_back(i, std::move(text));
    };
    // A switch arriving while -Out still waits means -Out got no value; this is reported at the
    // switch's position and the wait ends.
    if (s.kind == Step::Switch && outputPending) {
      fail(cmdline::OutputWithoutValueText());
      outputPending = false;
    }
    switch (s.kind) {
      case Step::Help:
        state.HelpShown = true;
        if (show) show(GetCommandLineHelp(AppName()), "");
        if (std::string why = cmdline::HelpInPathText(arg); !why.empty()) fail(std::move(why));
        break;
      case Step::Switch:
        if (cmdline::EqualsNoCase(arg, "-Close")) state.Close = true;
        if (cmdline::EqualsNoCase(arg, "-Out")) outputPending = true;
        break;
      case Step::AlphaValue:
        if (const auto v = cmdline::ParseAlphaValue(arg))
          alpha = *v;
        else
          fail(cmdline::BadAlphaText(arg));
        break;
      case Step::QualityValue:
      case Step::DitherValue:
      case Step::FormatValue:
        if (std::string why = cmdline::TakeOutputValue(s, state); !why.empty()) fail(why);
        break;
      case Step::Folder: {
        // ImportFolderFiles' steps, its pictures decoded with the others.
        state.LastFolder = s.path;
        // While the manager is busy, the folder adds no slots and gets no folders entry.
        if (manager.Busy) {
          fail(FileErrorText("Import folder", s.path,
                             "another project read or folder import is running"));
          break;
        }
        std::vector<std::string> files;
        ListFolderFiles(s.path, files);
        // The index is taken before the push, so each slot's folder field indexes plan.folders. A
        // folder with no accepted files still gets an entry, which ReportPassResults reports as
        // holding no pictures.
        const long folder = static_cast<long>(plan.folders.size());
        plan.folders.push_back({i, s.path});
        for (const std::string& f : files)
          if (manager.IsAcceptedFile(f))
            plan.slots.push_back(Deferred(manager, f, i, alpha, folder));
        break;
      }
      case Step::Project: {
        state.LastInputPath = s.path;
        TRasImageList loaded;
        if (FileResult r = manager.LoadProject(s.path, loaded); !r) fail(r.Message());
        AddHeld(plan, loaded, i);
        break;
      }
      case Step::Raster: {
        state.LastInputPath = s.path;
        // Only regular, accepted files are deferred; anything else goes through ImportImage, and
        // whatever it loads is held.
        if (!IsPlainFile(s.path) || !manager.IsAcceptedFile(s.path)) {
          // Missing or excluded: the import names the reason.
          TRasImageList loaded;
          FileResult r = manager.ImportImage(s.path, loaded, true);
          if (!r) fail(r.Message());
          if (alpha)
            for (auto& l : loaded) l->Alpha = *alpha;
          AddHeld(plan, loaded, i);
          break;
        }
        plan.slots.push_back(Deferred(manager, s.path, i, alpha, -1));
        break;
      }
      case Step::Mask:
        // slotsBefore is the slot count so far: after two inputs it is 2, so the mask belongs to
        // slot 1 if that slot is readable, else to an earlier readable one.
        plan.masks.push_back({i, s.path, plan.slots.size(), {}});
        break;
      case Step::Output:
        outputGiven = true;
        outputPending = false;
        state.OutputPath = s.path;
        break;
      case Step::Ignored:
        fail(cmdline::IgnoredArgumentText(arg, scan));
        break;
    }
  }
  // Failures found after the loop use args.size() as their position, so they sort after every
  // argument's failures.
  if (outputPending)
    plan.parseFailures.emplace_back(args.size(), cmdline::OutputWithoutValueText());
  if (const char* pending = scan.PendingSwitch())
    plan.parseFailures.emplace_back(args.size(), cmdline::MissingValueText(pending));
  // Only an Output step leaves an output path in the returned state.
  if (!outputGiven) state.OutputPath.clear();
  if (DebuggerAttached() && !state.HelpShown && show) show(GetCommandLineHelp(AppName()), "");
  // Runs last so that every slot, across all folders and inputs, exists before the unsized ones
  // are decoded.
  plan.DecodeUnsized(manager);
  return state;
}

void StreamPlan::DecodeUnsized(TRasImageManager& manager) {
  std::vector<size_t> todo;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].deferred && !slots[i].sized) todo.push_back(i);
  if (todo.empty()) return;
  std::atomic<size_t> next{0};
  ParallelTasks(std::min<int>(WorkerCount(), static_cast<int>(todo.size())), [&](int) {
    for (size_t t; (t = next.fetch_add(1)) < todo.size();) {
      StreamSlot& s = slots[todo[t]];
      TRasImage& layer = *s.layer;
      Bitmap alpha;
      if (FileResult r = LoadRaster(s.path, *layer.Image, &alpha); !r) {
        s.failure = r.Message();
        s.knownFailed = true;
        continue;
      }
      TakeAlphaMask(layer, alpha);
      layer.Image->SetPixelFormat(PixelFormat::Bit24);
      layer.FileName = s.path;
      layer.FileSize = manager.GetFileSize(s.path);
      layer.Name = FileBaseName(s.path);
      layer.Width = layer.Image->Width();
      layer.Height = layer.Image->Height();
      // From now on held like a project's layer.
      s.deferred = false;
      s.ok = true;
    }
  });
}

// Held slots count only when ok. Deferred slots use their decoded size in decoded mode and their
// header size otherwise, skipping known failures. When nothing is included, rect is untouched and
// the result is false.
bool StreamPlan::Bounds(TRect& rect, bool decoded) const {
  bool first = true;
  for (const StreamSlot& s : slots) {
    if (!s.layer) continue;
    if (!s.deferred) {
      if (s.ok) Include(rect, first, ImageRect(*s.layer));
    } else if (decoded) {
      if (s.ok) Include(rect, first, Placed(*s.layer, s.decodedWidth, s.decodedHeight));
    } else if (!s.knownFailed) {
      Include(rect, first, Placed(*s.layer, s.width, s.height));
    }
  }
  return !first;
}

// Held slots keep their ok flag; only slots still to decode lose the previous pass's results.
void StreamPlan::ClearPassResults() {
  for (StreamSlot& s : slots)
    if (s.NeedsDecode()) {
      s.ok = false;
      s.failure.clear();
      s.decodedWidth = s.decodedHeight = 0;
    }
  for (StreamMask& m : masks) m.failure.clear();
}

// If a header said 100 x 80 and the decode gave 120 x 80, the next pass sizes this slot as 120 x
// 80. Failed slots become knownFailed and drop out of later passes.
void StreamPlan::AdoptDecodedSizes() {
  for (StreamSlot& s : slots) {
    if (!s.NeedsDecode()) continue;
    if (s.ok) {
      s.width = s.decodedWidth;
      s.height = s.decodedHeight;
    } else {
      s.knownFailed = true;  // keeps its failure text
    }
  }
}

// Indices after k lie below it in the stack; slots.size() means none is readable.
size_t StreamPlan::NextGoodBelow(size_t k) const {
  for (size_t i = k + 1; i < slots.size(); ++i)
    if (slots[i].ok) return i;
  return slots.size();
}

// Both ends are inclusive. Masks are loaded onto slot k in vector order, which is command-line
// order, and each failure stays on its mask.
void StreamPlan::LoadMasks(TRasImageManager& manager, size_t k, size_t from, size_t to) {
  for (StreamMask& m : masks) {
    if (m.slotsBefore < from || m.slotsBefore > to) continue;
    if (FileResult r = manager.LoadMask(m.path, *slots[k].layer); !r) m.failure = r.Message();
  }
}

void StreamPlan::ReportPassResults(std::vector<std::string>& failures,
                                   const CommandLineMessageSink& show) const {
  std::vector<std::pair<size_t, std::string>> all = parseFailures;
  for (const StreamSlot& s : slots)
    if (!s.failure.empty() && s.folder < 0) all.emplace_back(s.arg, s.failure);
  for (size_t f = 0; f < folders.size(); ++f) {
    bool imported = false;
    std::string firstError;
    for (const StreamSlot& s : slots) {
      if (s.folder != static_cast<long>(f)) continue;
      // A folder counts as imported if any of its slots is ok; firstError keeps the first
      // non-empty failure among its slots.
      imported = imported || s.ok;
      if (firstError.empty()) firstError = s.failure;
    }
    if (imported) {
      // The pictures that were not read are reported one by one.
      for (const StreamSlot& s : slots)
        if (s.folder == static_cast<long>(f) && !s.failure.empty())
          all.emplace_back(folders[f].arg, s.failure);
    } else {
      all.emplace_back(
          folders[f].arg,
          FileErrorText("Import folder", folders[f].path,
                        firstError.empty() ? "the folder holds no pictures"
                                           : "no picture could be read; " + firstError));
    }
  }
  for (const StreamMask& m : masks) {
    if (!m.failure.empty()) all.emplace_back(m.arg, m.failure);
    // No input before it was read: there was no layer to take it.
    bool taken = false;
    // The mask was taken only if some slot listed before it is ok, so a mask can report both its
    // load failure and this text.
    for (size_t k = 0; k < m.slotsBefore && k < slots.size() && !taken; ++k) taken = slots[k].ok;
    if (!taken) all.emplace_back(m.arg, cmdline::MaskWithoutLayerText(m.path));
  }
  // stable_sort keeps the insertion order for equal positions: parse failures, then slots, folders
  // and masks.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : all) failures.push_back(f.second);
  if (show)
    for (const StreamMask& m : masks)
      if (!m.failure.empty()) show(m.path, m.failure);
}

}  // namespace tv
