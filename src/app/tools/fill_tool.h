// Fill (mode 13): a click floods the contiguous region under it in the foreground colour (Ctrl:
// background), with a tolerance from the strength.
#pragma once
#include <cstdint>

#include "app/tools/tool.h"

namespace tv::app {

class TFillTool : public TTool {
 public:
  static const ToolInfo kInfo;
  explicit TFillTool(TToolController& c) : TTool(c, kInfo) {}
  bool Click(const ToolEvent& e) override;
  bool Drag(const ToolEvent&, const ToolEvent&) override { return false; }
  // Largest channel difference from the clicked colour that still joins the region.
  static uint8_t Tolerance(uint8_t strength) { return static_cast<uint8_t>(strength / 4); }
};

}  // namespace tv::app
