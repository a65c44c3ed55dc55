#include "app/tools/fill_tool.h"

#include "app/frame/ras_frame.h"
#include "app/tools/tool_controller.h"
#include "engine/flood_fill.h"

namespace tv::app {

bool TFillTool::Click(const ToolEvent& e) {
  Bitmap* target = c_.TargetBitmap();
  if (!target) return false;
  const TRasFrame& f = c_.Frame();
  const TColor colour = e.Increase ? f.FDrawForeColor : f.FDrawBackColor;
  return FloodFill(*target, e.Layer.X, e.Layer.Y, colour, Tolerance(f.FDrawStrength));
}

}  // namespace tv::app
