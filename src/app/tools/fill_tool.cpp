/*
 * Flood-fills the tool's target bitmap from the clicked layer position. It uses the foreground
 * colour when the event increases and the background colour otherwise, with a tolerance derived
 * from the strength.
 */
#include "app/tools/fill_tool.h"

#include "app/tools/tool_controller.h"
#include "engine/flood_fill.h"

namespace tv::app {

const ToolInfo TFillTool::kInfo{.Id = tmFill,
                                .ActionId = "acFillPaint",
                                .Caption = "Fill Paint",
                                .Name = "Fill",
                                .Icon = ":/icons/tollvane-tool-fill.svg",
                                .Cursor = ":/icons/cursor-fill.svg",
                                .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                .Page = ToolPage::ActiveLayer,
                                .Paint = true,
                                .Outline = OutlineKind::BrushCircleOnLayerPage,
                                .InDrawMenu = true};

bool TFillTool::Click(const ToolEvent& e) {
  Bitmap* target = c_.TargetBitmap();
  // With no target bitmap the click does nothing and returns false.
  if (!target) return false;
  const TToolSettings& s = c_.Settings();
  const TColor colour = e.Increase ? s.ForeColor : s.BackColor;
  // The tolerance is a quarter of the strength. For example, strength 100 gives 25, and 255 gives
  // 63.
  return FloodFill(*target, e.Layer.X, e.Layer.Y, colour, Tolerance(s.Strength));
}

}  // namespace tv::app
