// Move (mode 1): Shift + left drag inside the active layer moves it.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TMoveTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TMoveTool(TToolController& c) : TTool(c, kInfo) {}
  bool Down(const ToolEvent&, bool inside) override { return inside; }
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
