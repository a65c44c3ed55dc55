// Set Transparent Color (mode 5): a click makes the clicked colour the layer's transparent colour.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TTransparentTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TTransparentTool(TToolController& c) : TTool(c, kInfo) {}
  bool Click(const ToolEvent& e) override;
};

}  // namespace tv::app
