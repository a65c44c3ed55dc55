// Define Canvas Size (mode 6): the dragged rectangle becomes the work canvas; its corner becomes
// the origin.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TCanvasSizeTool : public TTool {
 public:
  using TTool::TTool;
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
