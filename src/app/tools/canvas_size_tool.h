// Define Canvas Size (mode 6): the dragged rectangle becomes the work canvas; its corner becomes
// the origin.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TCanvasSizeTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TCanvasSizeTool(TToolController& c) : TTool(c, kInfo) {}
  // The dragged size in canvas pixels, on status panel 3.
  void Move(const ToolEvent& e) override;
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
