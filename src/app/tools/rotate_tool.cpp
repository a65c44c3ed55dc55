/*
 * Finishes a rotate gesture. The drag's vertical travel proposes an angle in a degree dialog, and
 * the chosen angle turns the active layer. A cancelled dialog or a failed turn repaints the box
 * and reports no change. A success shows the layer's angle in status panel 3.
 */
#include "app/tools/rotate_tool.h"

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "model/document/layer_geometry.h"

namespace tv::app {

const ToolInfo TRotateTool::kInfo{.Id = tmRotate,
                                  .ActionId = "acRotate",
                                  .Caption = "Rotate",
                                  .Name = "Rotate",
                                  .Icon = ":/icons/tollvane-tool-rotate.svg",
                                  .Cursor = ":/icons/cursor-rotate.svg",
                                  .Hint = "Left Drag",
                                  .Page = ToolPage::ActiveLayer,
                                  .LeavesWorkCanvas = true,
                                  .Outline = OutlineKind::TurnedLayerRect,
                                  .Bar = ToolBarPlace::BeforePaint};

bool TRotateTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
  if (!layer || !layer->Image || !layer->Image->HasPixels()) return false;
  TwoValueRequest r;
  r.Title = Tr("Settings Degree");
  r.Caption1 = Tr("Degree");
  // Upward travel gives positive degrees, at one per three pixels, wrapped below a full turn. Down
  // at y 400 and up at y 100 proposes 100; 1200 pixels up gives 400 % 360 = 40.
  r.Value1 = ((down.View.Y - up.View.Y) / 3) % 360;
  std::optional<std::pair<int, int>> v;
  {
    const DialogScope open(c_.InDialog);
    v = ctx.Dialogs().InputTwoValues(r);
  }
  if (!v) {
    if (c_.Box()) c_.Box()->Paint();
    return false;
  }
  // The typed value is wrapped the same way. Because C++ % keeps the sign, -370 becomes -10.
  const int angle = v->first % 360;
  const LayerGeometryResult done = RotateLayer(*layer, angle);
  if (!done.Error.empty()) {
    if (c_.Box()) c_.Box()->Paint();
    const DialogScope open(c_.InDialog);
    ctx.Dialogs().ShowError(r.Title, TrFormat("The layer cannot be turned by %1 degrees: %2.",
                                              angle, done.Error.c_str()));
    return false;
  }
  // The status reads the layer's own Angle field after the turn, truncated to an int.
  ctx.SetStatusText(3, TrFormat("Degree:%1", static_cast<int>(layer->Angle)));
  return true;
}

}  // namespace tv::app
