// The paint tools (modes 7 to 12): spray, saturation, brightness, contrast,
// blur and eraser. Each effective pointer move stamps the brush into the
// target bitmap (the layer's image, or its mask) at the pointer, in the
// layer's own pixels, and re-renders the part of the canvas it touched.
#pragma once
#include "app/tools/tool.h"
#include "engine/geometry.h"

namespace tv::app {

class TPaintTool : public TTool {
 public:
  static const ToolInfo kSpray, kSaturation, kBrightness, kContrast, kBlur, kEraser;
  // info: one of the six above.
  TPaintTool(TToolController& c, const ToolInfo& info) : TTool(c, info) {}
  // Spray and the colour effects need a button down inside the layer.
  bool Down(const ToolEvent&, bool inside) override;
  void Move(const ToolEvent& e) override;
  bool Click(const ToolEvent& e) override;
  bool Drag(const ToolEvent&, const ToolEvent&) override { return true; }

  // One stamp at the event's layer point. True when pixels changed; touched
  // is then the canvas rectangle of the stamp.
  bool Stamp(const ToolEvent& e, TRect& touched);
};

}  // namespace tv::app
