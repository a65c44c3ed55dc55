// Rotate (mode 3): the drag's height turns the outline (a third of a degree
// per pixel); the release asks for the angle and turns the active layer.
#pragma once
#include <cstdint>

#include "app/tools/tool.h"
#include "engine/ras_image.h"

namespace tv::app {

class TRotateTool : public TTool {
 public:
  using TTool::TTool;
  bool Down(const ToolEvent&, bool inside) override { return inside; }
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

// Turns the layer's image and mask by angle degrees (filling with its
// transparent colour, magenta when it has none), adds the angle to Angle and
// trims both to the bounding box of the layer's stored size turned by Angle.
void RotateLayer(TRasImage& layer, int32_t angle);

}  // namespace tv::app
