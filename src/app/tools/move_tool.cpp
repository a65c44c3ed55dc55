#include "app/tools/move_tool.h"

#include "app/frame/ras_frame.h"
#include "app/tools/tool_controller.h"

namespace tv::app {

bool TMoveTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  const PRasImage layer = c_.Ctx().ActiveLayer();
  if (!c_.LayerHit() || !layer || !layer->Image || !layer->Image->HasPixels()) return false;
  layer->Left += up.Canvas.X - down.Canvas.X;
  layer->Top += up.Canvas.Y - down.Canvas.Y;
  return true;
}

}  // namespace tv::app
