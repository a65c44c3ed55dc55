#include "app/tools/fill_tool.h"

#include "app/frame/ras_frame.h"
#include "app/tools/tool_controller.h"
#include "engine/flood_fill.h"

namespace tv::app {

const ToolInfo TFillTool::kInfo{.Id = tmFill,
                                .ActionId = "acFillPaint",
                                .Caption = "Fill Paint",
                                .Name = "Fill",
                                .Icon = ":/icons/tollvane-tool-fill.svg",
                                .Cursor = ":/icons/cursor-fill.svg",
                                .Hint = "Shift+Left:ForeColr/+  Ctrl+Left:BackColor/-",
                                .Page = ToolPage::ActiveLayer,
                                .Paint = true,
                                .Outline = OutlineKind::BrushCircleOnLayerPage,
                                .InDrawMenu = true};

bool TFillTool::Click(const ToolEvent& e) {
  Bitmap* target = c_.TargetBitmap();
  if (!target) return false;
  const TRasFrame& f = c_.Frame();
  const TColor colour = e.Increase ? f.FDrawForeColor : f.FDrawBackColor;
  return FloodFill(*target, e.Layer.X, e.Layer.Y, colour, Tolerance(f.FDrawStrength));
}

}  // namespace tv::app
