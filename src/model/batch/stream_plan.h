// What a streamed batch run will paint: the command line read into layer
// slots in stack order (index 0 on top), without decoding the pictures
// whose size their header gives. Masks wait for the decodes: a mask goes
// onto the last input before it that could be read, which is known only
// once the inputs between have been decoded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "model/batch/command_line.h"

namespace tv {

class TRasImageManager;

struct StreamSlot {
  std::unique_ptr<TRasImage> layer;  // a deferred input's pixels arrive with its decode
  bool deferred = false;             // decoded while the canvas is painted
  bool sized = false;                // its header gave the size below
  bool knownFailed = false;          // its decode failed in an earlier pass
  std::string path;
  int32_t width = 0, height = 0;  // from the header, or from an earlier decode
  size_t arg = 0;                 // position on the command line
  long folder = -1;               // the folder it was listed from (index into folders)
  // Results of the current pass.
  bool ok = false;  // the layer is there to paint
  int32_t decodedWidth = 0, decodedHeight = 0;
  std::string failure;

  bool NeedsDecode() const { return deferred && !knownFailed; }
  void Fail(std::string text) {
    ok = false;
    failure = std::move(text);
  }
};

struct StreamMask {
  size_t arg = 0;
  std::string path;
  size_t slotsBefore = 0;  // inputs before it on the command line
  std::string failure;     // of the current pass
};

struct StreamFolder {
  size_t arg = 0;
  std::string path;
};

struct StreamPlan {
  std::vector<StreamSlot> slots;
  std::vector<StreamMask> masks;
  // A folder's pictures are slots of their own; the folder is reported as a
  // whole, as its import reports it: only when none of them could be read.
  std::vector<StreamFolder> folders;
  std::vector<std::pair<size_t, std::string>> parseFailures;  // (position, text)

  // Decodes (on every core) the inputs whose header gave no size; they are
  // then held like the layers of a project.
  void DecodeUnsized(TRasImageManager& manager);
  // The bounds of the layers: as the headers predict them, or as decoded.
  bool Bounds(TRect& rect, bool decoded) const;
  void ClearPassResults();
  // Takes the decoded sizes as the prediction and marks failed decodes.
  void AdoptDecodedSizes();
  // The first layer below k that is there to paint (slots.size() if none).
  size_t NextGoodBelow(size_t k) const;
  // Loads onto slot k, in command-line order, the masks that have
  // slotsBefore in [from, to]: those whose last readable input before them is k.
  void LoadMasks(TRasImageManager& manager, size_t k, size_t from, size_t to);
  // Appends every failure in command-line order and shows the failed masks.
  void ReportPassResults(std::vector<std::string>& failures,
                         const CommandLineMessageSink& show) const;
};

// ParseCommandLine's reading of the arguments, into a plan instead of a
// layer list: the same switches, values, texts and failures.
CommandLineState PlanCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                 StreamPlan& plan, const CommandLineMessageSink& show);

}  // namespace tv
