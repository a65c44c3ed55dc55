// Resize (mode 4): dragging down enlarges the outline, up shrinks it, keeping the proportions; the
// release asks for the size.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TResizeTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TResizeTool(TToolController& c) : TTool(c, kInfo) {}
  bool Down(const ToolEvent&, bool inside) override { return inside; }
  bool Drag(const ToolEvent& down, const ToolEvent& up) override;
};

}  // namespace tv::app
