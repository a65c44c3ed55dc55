// Crop (mode 2): the dragged rectangle, after a confirmation, crops the active layer or a copy of
// it put on top.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TCropTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TCropTool(TToolController& c) : TTool(c, kInfo) {}
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
