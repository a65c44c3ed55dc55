// Set Transparent Color (mode 5): a click makes the clicked colour the layer's transparent colour.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TTransparentTool : public TTool {
 public:
  using TTool::TTool;
  bool Click(const ToolEvent& e) override;
};

}  // namespace tv::app
