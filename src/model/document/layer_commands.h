// The layer and mask commands of the editor as operations on a layer list:
// create, duplicate, delete, clear, collapse, reorder, show and hide layers,
// create and discard masks, load and save one layer's image or mask. The
// editor asks its questions first and passes the answers in; each operation
// returns whether the list changed and which layer is active afterwards.
//
// "Checked" layers are the layers whose Visible flag is set: the layers
// panel's check boxes are those flags.
#pragma once
#include <cstdint>
#include <string>

#include "engine/colour.h"
#include "engine/ras_image.h"

namespace tv {

class TRasImageManager;

struct LayerCommandResult {
  bool Changed = false;
  int ActiveIndex = -1;  // the layer to make active; -1 with an empty list
  std::string Error;     // set when a file or picture operation failed
};

// Which layers a command with a scope question acts on (AskLayerScope).
enum class LayerScope { Active = 0, Checked = 1 };

struct CanvasSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

bool ValidLayerIndex(const TRasImageList& list, int index);
int CheckedLayerCount(const TRasImageList& list);
int CheckedLayersWithoutMask(const TRasImageList& list);
int CheckedLayersWithMask(const TRasImageList& list);
bool LayerHasMask(const TRasImage& layer);

// New Image: 800 x 600 for an empty project, else the work canvas.
CanvasSize DefaultNewImageSize(const TRasImageList& list, CanvasSize workCanvas);
// A blank layer "new_<count>" filled with the fill colour, which is also its
// transparent colour. Inserted at the active index (above the active layer,
// taking its place as active); into an empty list it is appended and the
// work canvas takes its size. Refused for a size that is not positive.
LayerCommandResult NewImage(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                            int32_t width, int32_t height, TColor fill, CanvasSize& workCanvas);
// The drop variant: a blank layer of the active layer's size at the active index.
LayerCommandResult NewImageLikeActive(const TRasImageManager& m, TRasImageList& list,
                                      int activeIndex, TColor fill, CanvasSize& workCanvas);

// A white (fully opaque) mask of the image's size: for the active layer
// (replacing any mask it had) or for every checked layer that has none.
LayerCommandResult NewMask(TRasImageList& list, int activeIndex, LayerScope scope);

// A copy named "<Name>_<count before adding>"; none for an empty image.
std::unique_ptr<TRasImage> DuplicateLayer(const TRasImageManager& m, const TRasImageList& list,
                                          const TRasImage& layer);
// Copies of the active layer, or of every checked layer, each just above its
// original; the active layer's copy becomes active.
LayerCommandResult DuplicateLayers(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                                   LayerScope scope);
// The drop variant: the copy goes directly above the active layer and is active.
LayerCommandResult DuplicateActiveInPlace(const TRasImageManager& m, TRasImageList& list,
                                          int activeIndex);

// Removes the active layer or every checked layer; when the active index is
// then at or past the last layer, the last layer becomes active. With
// removed, the layers taken out go there instead of being freed (the undo
// history keeps them); so for TrashImageAt and CollapseLayers.
LayerCommandResult TrashImages(const TRasImageManager& m, TRasImageList& list, int activeIndex,
                               LayerScope scope, TRasImageList* removed = nullptr);
// The drop variant: removes the dragged layer; min(count - 1, dragIndex) is active.
LayerCommandResult TrashImageAt(const TRasImageManager& m, TRasImageList& list, int dragIndex,
                                TRasImageList* removed = nullptr);
// Discards the mask of the active layer or of every checked layer.
LayerCommandResult TrashMasks(TRasImageList& list, int activeIndex, LayerScope scope);

// Fills the active layer's image with the colour (undo is the caller's).
LayerCommandResult ClearLayerImage(TRasImageList& list, int activeIndex, TColor fill);

// Layers a collapse would merge: the checked ones or all.
int CollapseCount(const TRasImageList& list, bool checkedOnly);
// Flattens the checked (or all) layers at the work-canvas size onto the fill
// colour, removes them and puts the merged layer on top, named
// "Collapsed<N>-<left after removal - N>", at (0, 0), active. Nothing unless
// more than one layer takes part. When the picture cannot be made (a work
// canvas of no size) no layer is removed.
LayerCommandResult CollapseLayers(const TRasImageManager& m, TRasImageList& list, bool checkedOnly,
                                  CanvasSize workCanvas, TColor fill,
                                  TRasImageList* removed = nullptr);

// Moves a layer from one index to another; the others keep their order.
bool MoveLayer(TRasImageList& list, int from, int to);
enum class LayerMove { ToFirst, ToLast, Up, Down };
// The moved layer stays active; nothing with fewer than two layers, no
// active layer, or at the end it would move past.
LayerCommandResult MoveActiveLayer(TRasImageList& list, int activeIndex, LayerMove move);

// Only the layer shown: every other layer hidden.
LayerCommandResult ShowThisOnly(TRasImageList& list, int index);
LayerCommandResult SetAllVisible(TRasImageList& list, bool visible, int activeIndex);

// The work canvas from the active layer's image, or the bounding size of all
// layers (|right - left| x |bottom - top|, 0 x 0 without layers).
bool CanvasFromLayer(const TRasImageList& list, int activeIndex, CanvasSize& workCanvas);
CanvasSize CanvasFromAllLayers(const TRasImageManager& m, const TRasImageList& list);

// Reads a picture and stretches it into the active layer's image at its
// present size; the layer is unchanged when the file cannot be read.
LayerCommandResult LoadLayerImage(TRasImageList& list, int activeIndex, const std::string& path);
LayerCommandResult LoadLayerMask(TRasImageManager& m, TRasImageList& list, int activeIndex,
                                 const std::string& path);
// Writes the layer's own image (or mask), untouched by opacity, mask or position.
LayerCommandResult SaveLayerImage(const TRasImageList& list, int activeIndex,
                                  const std::string& path);
LayerCommandResult SaveLayerMask(const TRasImageList& list, int activeIndex,
                                 const std::string& path);

}  // namespace tv
