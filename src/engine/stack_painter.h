// The layer stack painted through a view: the editor's canvas, a part of it
// re-rendered after a stamp, a flattened picture and the batch mode's
// streamed output are all made by this one walk over the stack, so that what
// the editor shows is what an export writes.
#pragma once
#include <functional>
#include <optional>

#include "engine/bitmap.h"
#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "engine/view_control.h"

namespace tv {

class ReducedLevels;

// What the pictures of the stack differ by.
struct StackPaintOptions {
  // Canvas rectangle to paint inside (the painter's clip: its right and
  // bottom edges stay out); none paints whatever the view shows.
  std::optional<TRect> clip;
  // Each layer's opacity; off paints without it (a mask then blends at one
  // half, as the layer painter does without opacity).
  bool useAlpha = true;
  // Hidden layers stay out; off paints every layer.
  bool visibleOnly = true;
  // Asked before each layer that is painted; true stops the paint, with the
  // layers painted so far left in the destination.
  std::function<bool()> cancel;
  // For the screen only, never for a picture that is written: a view zoomed
  // out beyond about 1.4:1 samples the layers' reduced copies kept here
  // (reduced_levels.h), and a layer that an opaque layer above it covers
  // entirely is not painted (which changes no pixel).
  ReducedLevels* levels = nullptr;
};

// Whether a layer takes part in the stack's picture under these options.
bool StackPaintsLayer(const TRasImage* layer, const StackPaintOptions& options);

// The viewport rectangle (edges included) the layer's walk reaches under
// these options on dest; false when it reaches none.
bool LayerExtent(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                 const Bitmap& dest, TRect& extent);

// Paints one layer as the stack paints it: its image at (Left, Top) with its
// mask, its transparent colour and, by the options, its opacity and the
// clip. Nothing for a layer the options leave out. For callers whose layers
// come one at a time (the streamed flatten decodes a layer while the one
// below it is painted).
void PaintStackLayer(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                     Bitmap& dest);

// Paints the layers from the last index up to 0 (index 0 ends on top)
// through the view onto dest, which must be 24-bit and is sized to the
// viewport. Layers are only read. False when the cancel poll stopped it.
bool PaintLayerStack(const TViewRec& view, const TRasImageList& layers,
                     const StackPaintOptions& options, Bitmap& dest);

}  // namespace tv
