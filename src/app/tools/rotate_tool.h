// Rotate (mode 3): the drag's height turns the outline (a third of a degree
// per pixel); the release asks for the angle and turns the active layer.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TRotateTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TRotateTool(TToolController& c) : TTool(c, kInfo) {}
  bool Down(const ToolEvent&, bool inside) override { return inside; }
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
