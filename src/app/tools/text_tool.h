// Text (mode 14): a click asks for a text, its font and size, and paints it anti-aliased in the
// foreground colour (Ctrl: background) with its top-left corner at the click.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TTextTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TTextTool(TToolController& c) : TTool(c, kInfo) {}
  bool Click(const ToolEvent& e) override;
  bool Drag(const ToolEvent&, const ToolEvent&) override { return false; }
};

}  // namespace tv::app
