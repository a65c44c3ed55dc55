/*
 * Moves the active layer by a drag. The tool arms only when the button goes down inside the layer.
 * The release shifts the layer by the canvas distance between the down and up points.
 */
#include "app/tools/move_tool.h"

#include "app/context/editor_context.h"
#include "app/tools/tool_controller.h"
#include "model/document/layer_geometry.h"

namespace tv::app {

const ToolInfo TMoveTool::kInfo{.Id = tmMove,
                                .ActionId = "acMove",
                                .Caption = "Move",
                                .Name = "Move",
                                .Icon = ":/icons/tollvane-tool-move.svg",
                                .Cursor = ":/icons/cursor-move.svg",
                                .Hint = "Left Drag",
                                .LeavesWorkCanvas = true,
                                .Outline = OutlineKind::LayerRect,
                                .Bar = ToolBarPlace::BeforePaint};

bool TMoveTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  const PRasImage layer = c_.Ctx().ActiveLayer();
  // The gesture is refused when it began outside the layer or the layer has no pixels.
  if (!c_.LayerHit() || !layer || !layer->Image || !layer->Image->HasPixels()) return false;
  // Only a translation with no error counts as a change. For example, down at canvas (10, 10) and
  // up at (25, 4) moves the layer by (15, -6).
  return TranslateLayer(*layer, up.Canvas.X - down.Canvas.X, up.Canvas.Y - down.Canvas.Y)
      .Error.empty();
}

}  // namespace tv::app
