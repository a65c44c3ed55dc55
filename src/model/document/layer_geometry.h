// The geometric operations on layers: move, turn (with its trim), crop,
// resize, and the canvas area every layer is moved into. Image and mask
// change together. A refused operation leaves the layer exactly as it was:
// sizes every picture reader refuses (image_limits.h) are refused here too,
// before any pixel is touched, since such a layer could not be saved and
// read back.
#pragma once
#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "model/document/layer_commands.h"

namespace tv {

class TRasPainter;

struct LayerGeometryResult {
  bool Changed = false;
  // Why the operation was refused; empty when there was simply nothing to do
  // (no picture, no overlap).
  std::string Error;
};

// Moves the layer by (dx, dy); nothing for a layer without a picture.
LayerGeometryResult TranslateLayer(TRasImage& layer, int32_t dx, int32_t dy);

// Turns image and mask by angle degrees (counter-clockwise on screen for a
// positive angle), filling the picture's uncovered corners with the layer's
// transparent colour (magenta, which then becomes its transparent colour,
// when it has none) and the mask's with black (a layer without a mask gets
// a white one first when the turn uncovers corners), adds angle to Angle (mod 360) and trims both
// to the bounding box of the stored Width x Height turned by the new Angle, centred in the turned
// picture. Left, Top, Width and Height stay: turning back gives the stored size again.
LayerGeometryResult RotateLayer(TRasImage& layer, int32_t angle);

// The part of a canvas rectangle (right and bottom exclusive) that lies over
// the layer's picture; empty (Right <= Left or Bottom <= Top) when none.
TRect CropArea(const TRasImage& layer, const TRect& canvasRect);
// Keeps the layer's pixels under the canvas rectangle where they are: image
// and mask are cut to CropArea, Left and Top move to its corner, Width and
// Height take the new size.
LayerGeometryResult CropLayer(TRasImage& layer, const TRect& canvasRect);

enum class ResizeFit {
  Stretch,    // nearest neighbour onto exactly width x height
  KeepRatio,  // the whole picture fitted inside width x height on the painter's background
};
// Image and mask to width x height; Width and Height take the new size.
LayerGeometryResult ResizeLayer(TRasImage& layer, int32_t width, int32_t height, ResizeFit fit,
                                TRasPainter& painter);

// The work canvas becomes width x height with its top-left corner at origin:
// every layer moves by -origin.
LayerGeometryResult SetCanvasArea(TRasImageList& list, TPoint origin, int32_t width, int32_t height,
                                  CanvasSize& canvas);

}  // namespace tv
