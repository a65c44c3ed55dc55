#include "app/tools/canvas_size_tool.h"

#include <algorithm>

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"

namespace tv::app {

bool TCanvasSizeTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  c_.XorRect(down.View, up.View);
  const int32_t left = std::min(down.Canvas.X, up.Canvas.X);
  const int32_t top = std::min(down.Canvas.Y, up.Canvas.Y);
  TwoValueRequest r;
  r.Title = Tr("Settings Size");
  r.Caption1 = Tr("Width");
  r.Caption2 = Tr("Height");
  r.Value1 = std::abs(up.Canvas.X - down.Canvas.X);
  r.Value2 = std::abs(up.Canvas.Y - down.Canvas.Y);
  r.RatioMode = true;
  r.RatioChecked = true;
  std::optional<std::pair<int, int>> v;
  {
    const DialogScope open(c_.InDialog);
    v = ctx.Dialogs().InputTwoValues(r);
  }
  if (c_.Box()) c_.Box()->Paint();
  if (!v || v->first <= 0 || v->second <= 0) return false;
  ctx.SetWorkCanvas({v->first, v->second});
  // The dragged corner becomes the canvas origin.
  for (auto& layer : ctx.Layers()) {
    layer->Left -= left;
    layer->Top -= top;
  }
  return true;
}

}  // namespace tv::app
