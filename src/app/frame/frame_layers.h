// The layers panel of the editor frame and the layer and mask commands
// (frame_layers.cpp): the hooks the frame calls when its layers or its
// active layer change.
#pragma once

namespace tv::app {

class TRasFrame;

// The thumbnails follow the layer list (after adds, removals, moves, pixels).
void RefreshLayersPanel(TRasFrame& frame);
// The panel's selection follows the active layer.
void SelectInLayersPanel(TRasFrame& frame, int index);

}  // namespace tv::app
