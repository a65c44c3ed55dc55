// Free Mode (mode 0): no tool is armed; the plain buttons navigate. Esc
// chooses it.
#pragma once
#include "app/tools/tool.h"

namespace tv::app {

class TFreeTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TFreeTool(TToolController& c) : TTool(c, kInfo) {}
};

}  // namespace tv::app
