// The picture of what the user is looking at, for the clipboard and the
// brush commands: the flattened canvas on the All Layers page, the active
// layer alone on the Active Layer page.
#pragma once
#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"
#include "model/document/file_commands.h"

namespace tv::app {

class TRasFrame;

// The layer alone: a 24-bit Width x Height picture filled with the
// background, the image painted at (0, 0) with the transparent colour, and
// with its Alpha and mask when asked. False when the image is empty.
bool RenderLayerAlone(TRasImage& layer, TColor background, bool useMask, bool useAlpha,
                      Bitmap& out);
// The page, tab, active layer, canvas and "Preview Mask Result" the frame shows.
PageState CurrentPageState(const TRasFrame& frame);
// All Layers page: the visible layers on the work canvas in the canvas
// colour (false without layers or without a canvas). Active Layer page: the
// active layer alone in the canvas colour, with its mask and Alpha while
// "Preview Mask Result" is down; on the Red, Green and Blue tabs only that
// channel; on the Mask tab a copy of its mask (false without one).
bool RenderCurrentPage(TRasFrame& frame, Bitmap& out);
// What Export, Print and Copy take on every page: the visible layers
// flattened on the work canvas (false without layers or canvas).
bool RenderWholePicture(TRasFrame& frame, Bitmap& out);
// The active layer's commands: the Active Layer page's rendering, with the
// tab shown there (the Image tab while the All Layers page shows).
PageState ActiveLayerPageState(const TRasFrame& frame);

}  // namespace tv::app
