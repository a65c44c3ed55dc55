/*
 * Carries out the layer commands on a project's layer list: creating, duplicating, removing,
 * masking, clearing, collapsing, reordering, showing and hiding layers, sizing the work canvas,
 * and loading and saving a layer's picture or mask. Most commands take the list and the active
 * index, change the list in place and return a LayerCommandResult: whether anything changed, the
 * index that should be active afterwards, and an error text. Index 0 is the top of the list, where
 * new, collapsed and duplicated layers are put relative to their neighbours. Commands that take
 * layers out hand them to a `removed` list when one is given, such as the undo history's KeepList,
 * and free them through the manager otherwise.
 */
#include "model/document/layer_commands.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/raster.h"
#include "engine/transformer.h"
#include "model/codecs/raster_manager.h"
#include "model/document/flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/io/image_limits.h"
#include "model/project/ras_image_record.h"

namespace tv {

namespace {

// Gives the size as int so it can be compared with the signed layer indices used throughout.
int Count(const TRasImageList& list) { return static_cast<int>(list.size()); }

// Reports no change; the active index passes through as given, except that an empty list always
// yields -1.
LayerCommandResult Unchanged(const TRasImageList& list, int activeIndex) {
  return {false, list.empty() ? -1 : activeIndex, {}};
}

// A failed command changes nothing and keeps the active index, so the caller only has to show the
// message.
LayerCommandResult Failed(int activeIndex, std::string error) {
  return {false, activeIndex, std::move(error)};
}

// White: a new mask shows the whole layer, and painting on it takes away.
void GiveOpaqueMask(TRasImage& layer) {
  // An existing mask bitmap is reused and refilled, so calling this on a masked layer resets its
  // mask to white. The mask takes the size of the image, which must exist.
  if (!layer.Mask) layer.Mask = std::make_unique<Bitmap>();
  layer.Mask->SetPixelFormat(PixelFormat::Bit24);
  layer.Mask->SetSize(layer.Image->Width(), layer.Image->Height());
  FillBitmapColor(*layer.Mask, clWhite);
}

// Only the mask's contents are released; the Bitmap object stays attached to the layer.
void ReleaseMask(TRasImage& layer) {
  if (layer.Mask) layer.Mask->Release();
}

}  // namespace

// A valid index must also name a non-null entry, so callers may dereference it without checking
// again.
bool ValidLayerIndex(const TRasImageList& list, int index) {
  return index >= 0 && index < Count(list) && list[static_cast<size_t>(index)];
}

bool LayerHasMask(const TRasImage& layer) { return !IsEmptyBitmap(layer.Mask.get()); }

// "Checked" means Visible; null entries are never counted.
int CheckedLayerCount(const TRasImageList& list) {
  return static_cast<int>(
      std::count_if(list.begin(), list.end(), [](const auto& l) { return l && l->Visible; }));
}

int CheckedLayersWithoutMask(const TRasImageList& list) {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const auto& l) {
    return l && l->Visible && !LayerHasMask(*l);
  }));
}

int CheckedLayersWithMask(const TRasImageList& list) {
  return static_cast<int>(std::count_if(
      list.begin(), list.end(), [](const auto& l) { return l && l->Visible && LayerHasMask(*l); }));
}

// The first layer of an empty project defaults to 800 x 600; otherwise a new layer matches the
// current work canvas.
CanvasSize DefaultNewImageSize(const TRasImageList& list, CanvasSize workCanvas) {
  if (list.empty()) return {800, 600};
  return workCanvas;
}

namespace {

// Shared by NewImage and NewImageLikeActive. The size is checked before anything is created, so a
// refused size leaves the list untouched.
LayerCommandResult InsertBlank(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                               int32_t width, int32_t height, TColor fill, CanvasSize& workCanvas) {
  // The limits of every picture: a layer past them could not be saved and read back.
  if (const std::string why = CheckImageSize(width, height); !why.empty())
    return Failed(activeIndex, "New Image: the size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " is not possible: " + why + ".");
  // The name uses the size before insertion: with two layers present the new one is "new_2".
  // CreateBlankImage takes the height before the width.
  auto layer = m.CreateBlankImage("new_" + std::to_string(list.size()), true, fill, height, width);
  // The first layer also sets the work canvas to its own size and becomes active at index 0.
  if (list.empty()) {
    list.push_back(std::move(layer));
    workCanvas = {width, height};
    return {true, 0, {}};
  }
  // Above the active layer; with none active, on top.
  const int at = ValidLayerIndex(list, activeIndex) ? activeIndex : 0;
  // Inserting at the active index pushes the old active layer down one, and the new layer takes
  // its place as active: with [A,B,C] and C active, the result is [A,B,new,C] with index 2 active.
  list.insert(list.begin() + at, std::move(layer));
  return {true, at, {}};
}

}  // namespace

LayerCommandResult NewImage(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                            int32_t width, int32_t height, TColor fill, CanvasSize& workCanvas) {
  return InsertBlank(m, list, activeIndex, width, height, fill, workCanvas);
}

LayerCommandResult NewImageLikeActive(const TRasImageManager& m, TRasImageList& list,
                                      int activeIndex, TColor fill, CanvasSize& workCanvas) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  const TRasImage& active = *list[static_cast<size_t>(activeIndex)];
  // Takes the size from the active layer's Width and Height fields.
  return InsertBlank(m, list, activeIndex, active.Width, active.Height, fill, workCanvas);
}

LayerCommandResult NewMask(TRasImageList& list, int activeIndex, LayerScope scope) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  bool changed = false;
  if (scope == LayerScope::Active) {
    TRasImage& layer = *list[static_cast<size_t>(activeIndex)];
    // A layer with an empty image gets no mask, since the mask is sized from the image.
    if (!IsEmptyBitmap(layer.Image.get())) {
      GiveOpaqueMask(layer);
      changed = true;
    }
  } else {
    // Unlike the Active case, which resets any mask it finds, this case skips layers that already
    // have a mask.
    for (auto& layer : list) {
      if (!layer || !layer->Visible || LayerHasMask(*layer) || IsEmptyBitmap(layer->Image.get()))
        continue;
      GiveOpaqueMask(*layer);
      changed = true;
    }
  }
  return {changed, activeIndex, {}};
}

std::unique_ptr<TRasImage> DuplicateLayer(const TRasImageManager& m, const TRasImageList& list,
                                          const TRasImage& layer) {
  // A failed copy is returned as null without a name; the suffix is the list size, as in
  // InsertBlank.
  auto copy = m.DuplicateImage(layer);
  if (copy) copy->Name = TruncateShortString(layer.Name + "_" + std::to_string(list.size()));
  return copy;
}

LayerCommandResult DuplicateLayers(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                                   LayerScope scope) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  if (scope == LayerScope::Active) return DuplicateActiveInPlace(m, list, activeIndex);
  // Each copy goes just above its original; the copies are checked too, so
  // only the layers present before count. Names take the count in index order.
  const size_t n = list.size();
  // Copies are held parallel to the originals, so each one can be placed by its original's index.
  std::vector<std::unique_ptr<TRasImage>> copies(n);
  bool changed = false;
  // Suffixes continue from the list size: in a list of three with layers 0 and 2 visible, the
  // copies are named X_3 and Z_4. The final count is n plus the number of copies, which sizes
  // `out`.
  size_t count = n;
  for (size_t i = 0; i < n; ++i) {
    if (!list[i] || !list[i]->Visible) continue;
    if ((copies[i] = m.DuplicateImage(*list[i]))) {
      copies[i]->Name = TruncateShortString(list[i]->Name + "_" + std::to_string(count++));
      changed = true;
    }
  }
  int active = activeIndex;
  TRasImageList out;
  out.reserve(count);
  for (size_t i = 0; i < n; ++i) {
    // The active layer's copy becomes active; without one the layer stays so.
    if (static_cast<int>(i) == activeIndex) active = static_cast<int>(out.size());
    if (copies[i]) out.push_back(std::move(copies[i]));
    // Originals, including null entries, are moved into `out` in their old order.
    out.push_back(std::move(list[i]));
  }
  list = std::move(out);
  return {changed, active, {}};
}

LayerCommandResult DuplicateActiveInPlace(const TRasImageManager& m, TRasImageList& list,
                                          int activeIndex) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  auto copy = DuplicateLayer(m, list, *list[static_cast<size_t>(activeIndex)]);
  if (!copy) return Unchanged(list, activeIndex);
  // Inserting at the active index puts the copy above its original, and the returned index now
  // names the copy.
  list.insert(list.begin() + activeIndex, std::move(copy));
  return {true, activeIndex, {}};
}

namespace {

// Takes a layer out of the list: into removed when given (the undo history
// keeps it), else freed.
void Discard(const TRasImageManager& m, TRasImageList& list, size_t i, TRasImageList* removed) {
  // With `removed`, ownership moves there and no bitmaps are freed. The erase shifts every later
  // entry up one, so callers that remove several layers walk from the end.
  if (removed)
    removed->push_back(std::move(list[i]));
  else
    m.FreeImageBitmaps(*list[i]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

LayerCommandResult TrashImages(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                               LayerScope scope, TRasImageList* removed) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  bool changed = false;
  if (scope == LayerScope::Active) {
    Discard(m, list, static_cast<size_t>(activeIndex), removed);
    changed = true;
  } else {
    // Walks backward, so each erase only shifts entries that have already been visited.
    for (size_t i = list.size(); i-- > 0;) {
      if (!list[i] || !list[i]->Visible) continue;
      Discard(m, list, i, removed);
      changed = true;
    }
  }
  int active = activeIndex;
  // Clamps the active index to the new end, which is -1 when the list is empty: removing the
  // active layer 2 of three leaves index 1 active.
  if (active >= Count(list) - 1) active = Count(list) - 1;
  return {changed, active, {}};
}

LayerCommandResult TrashImageAt(const TRasImageManager& m, TRasImageList& list, int dragIndex,
                                TRasImageList* removed) {
  if (!ValidLayerIndex(list, dragIndex)) return Unchanged(list, -1);
  Discard(m, list, static_cast<size_t>(dragIndex), removed);
  // The layer that moved into the freed place becomes active, or the new last layer if the dragged
  // one was last; an invalid index yields -1.
  return {true, list.empty() ? -1 : std::min(Count(list) - 1, dragIndex), {}};
}

LayerCommandResult TrashMasks(TRasImageList& list, int activeIndex, LayerScope scope) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  bool changed = false;
  for (int i = 0; i < Count(list); ++i) {
    TRasImage* layer = list[static_cast<size_t>(i)].get();
    // The Active scope matches by index alone; the other scope takes every visible layer.
    const bool inScope = scope == LayerScope::Active ? i == activeIndex : (layer && layer->Visible);
    if (!inScope || !layer || !LayerHasMask(*layer)) continue;
    ReleaseMask(*layer);
    changed = true;
  }
  return {changed, activeIndex, {}};
}

LayerCommandResult ClearLayerImage(TRasImageList& list, int activeIndex, TColor fill) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  TRasImage& layer = *list[static_cast<size_t>(activeIndex)];
  if (IsEmptyBitmap(layer.Image.get())) return Unchanged(list, activeIndex);
  // The image is converted to 24 bits before the fill; its size stays the same.
  layer.Image->SetPixelFormat(PixelFormat::Bit24);
  FillBitmapColor(*layer.Image, fill);
  return {true, activeIndex, {}};
}

int CollapseCount(const TRasImageList& list, bool checkedOnly) {
  return checkedOnly ? CheckedLayerCount(list) : Count(list);
}

LayerCommandResult CollapseLayers(const TRasImageManager& m, TRasImageList& list, bool checkedOnly,
                                  CanvasSize workCanvas, TColor fill, TRasImageList* removed) {
  const int n = CollapseCount(list, checkedOnly);
  // Zero or one layer to merge is not a collapse; nothing changes.
  if (n <= 1) return {false, list.empty() ? -1 : 0, {}};
  // Merge first: a failed flatten must not cost the layers it would replace.
  Bitmap merged;
  {
    WaitCursorScope cursor(m);
    // On failure the function returns before any layer is taken out, so the list stays whole.
    if (!FlattenLayers(&merged, &list, workCanvas.Width, workCanvas.Height, fill, !checkedOnly))
      return Failed(0, "Collapse: the work canvas has no size");
  }
  if (checkedOnly) {
    // Only visible layers go; hidden ones remain and end up below the merged layer.
    for (size_t i = list.size(); i-- > 0;) {
      if (!list[i] || !list[i]->Visible) continue;
      Discard(m, list, i, removed);
    }
  } else if (removed) {
    while (!list.empty()) Discard(m, list, list.size() - 1, removed);
  } else {
    // Without a `removed` list the manager frees the whole list at once.
    m.FreeImageList(list);
  }
  const int left = Count(list);
  const std::string name = "Collapsed" + std::to_string(n) + "-" + std::to_string(left - n);
  auto layer = m.CreateImageFromBitmap(name, &merged);
  // The merged layer has no source file and sits at the origin; it goes on top and becomes active.
  layer->FileName.clear();
  layer->Left = 0;
  layer->Top = 0;
  list.insert(list.begin(), std::move(layer));
  return {true, 0, {}};
}

bool MoveLayer(TRasImageList& list, int from, int to) {
  // `to` is an index into the list after `from` is taken out: moving 0 to 2 in [A,B,C] gives
  // [B,C,A].
  if (!ValidLayerIndex(list, from) || to < 0 || to >= Count(list) || from == to) return false;
  auto layer = std::move(list[static_cast<size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(layer));
  return true;
}

LayerCommandResult MoveActiveLayer(TRasImageList& list, int activeIndex, LayerMove move) {
  // With fewer than two layers there is nowhere to move.
  if (list.size() < 2 || !ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  const int last = Count(list) - 1;
  int to = activeIndex;
  switch (move) {
    case LayerMove::ToFirst:
      to = 0;
      break;
    case LayerMove::ToLast:
      to = last;
      break;
    case LayerMove::Up:
      to = activeIndex - 1;
      break;
    case LayerMove::Down:
      to = activeIndex + 1;
      break;
  }
  // Moving Up from 0, Down from the last index, or to the place the layer already holds changes
  // nothing.
  if (to < 0 || to > last || to == activeIndex) return Unchanged(list, activeIndex);
  MoveLayer(list, activeIndex, to);
  return {true, to, {}};
}

LayerCommandResult ShowThisOnly(TRasImageList& list, int index) {
  if (!ValidLayerIndex(list, index)) return Unchanged(list, index);
  for (auto& layer : list)
    if (layer) layer->Visible = false;
  // Always reports a change, even when only this layer was visible already.
  list[static_cast<size_t>(index)]->Visible = true;
  return {true, index, {}};
}

LayerCommandResult SetAllVisible(TRasImageList& list, bool visible, int activeIndex) {
  bool changed = false;
  for (auto& layer : list) {
    if (!layer || layer->Visible == visible) continue;
    layer->Visible = visible;
    changed = true;
  }
  // Reports a change only if at least one layer flipped.
  return {changed, list.empty() ? -1 : activeIndex, {}};
}

bool CanvasFromLayer(const TRasImageList& list, int activeIndex, CanvasSize& workCanvas) {
  // On false, workCanvas keeps its old value.
  if (!ValidLayerIndex(list, activeIndex)) return false;
  const TRasImage& layer = *list[static_cast<size_t>(activeIndex)];
  if (IsEmptyBitmap(layer.Image.get())) return false;
  workCanvas = {layer.Image->Width(), layer.Image->Height()};
  return true;
}

CanvasSize CanvasFromAllLayers(const TRasImageManager& m, const TRasImageList& list) {
  TRect r{};
  if (!m.GetImagesBounds(&list, r)) return {0, 0};
  // The differences are taken in 64 bits so that Right - Left cannot overflow before the absolute
  // value; failed bounds give 0 x 0.
  return {static_cast<int32_t>(std::llabs(int64_t{r.Right} - r.Left)),
          static_cast<int32_t>(std::llabs(int64_t{r.Bottom} - r.Top))};
}

LayerCommandResult LoadLayerImage(TRasImageList& list, int activeIndex, const std::string& path) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  TRasImage& layer = *list[static_cast<size_t>(activeIndex)];
  if (IsEmptyBitmap(layer.Image.get())) return Unchanged(list, activeIndex);
  Bitmap picture;
  if (FileResult r = LoadRaster(path, picture); !r) return Failed(activeIndex, r.Message());
  picture.SetPixelFormat(PixelFormat::Bit24);
  layer.Image->SetPixelFormat(PixelFormat::Bit24);
  TRasTransformer transformer;
  // The picture is stretched into the existing image, so the layer keeps its size; both bitmaps
  // are made 24-bit first.
  if (!transformer.StretchBitmap(&picture, layer.Image.get()))
    return Failed(activeIndex, "Load Image \"" + path + "\": the picture could not be fitted");
  return {true, activeIndex, {}};
}

LayerCommandResult LoadLayerMask(TRasImageManager& m, TRasImageList& list, int activeIndex,
                                 const std::string& path) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  // The manager's load error text is passed through unchanged.
  if (FileResult r = m.LoadMask(path, *list[static_cast<size_t>(activeIndex)]); !r)
    return Failed(activeIndex, r.Message());
  return {true, activeIndex, {}};
}

namespace {
LayerCommandResult SaveLayerBitmap(const TRasImageList& list, int activeIndex,
                                   const std::string& path, bool mask) {
  if (!ValidLayerIndex(list, activeIndex)) return Unchanged(list, activeIndex);
  const TRasImage& layer = *list[static_cast<size_t>(activeIndex)];
  const Bitmap* b = mask ? layer.Mask.get() : layer.Image.get();
  if (IsEmptyBitmap(b)) return Unchanged(list, activeIndex);
  if (FileResult r = SaveRaster(path, *b); !r) return Failed(activeIndex, r.Message());
  // A successful save reports no change, since the list itself is not altered; an empty bitmap is
  // not written at all.
  return {false, activeIndex, {}};
}
}  // namespace

LayerCommandResult SaveLayerImage(const TRasImageList& list, int activeIndex,
                                  const std::string& path) {
  return SaveLayerBitmap(list, activeIndex, path, false);
}

LayerCommandResult SaveLayerMask(const TRasImageList& list, int activeIndex,
                                 const std::string& path) {
  return SaveLayerBitmap(list, activeIndex, path, true);
}

}  // namespace tv
