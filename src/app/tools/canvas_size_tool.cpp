/*
 * Turns a rubber-band drag into a new work canvas. While dragging, Move shows the rectangle's size
 * converted from view to canvas pixels. On release, Drag asks for width and height, offering the
 * dragged size, and hands them with the drag's top-left corner to SetCanvasArea. The context's
 * work canvas changes only when that call reports no error.
 */
#include "app/tools/canvas_size_tool.h"

#include <algorithm>

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/view_control.h"
#include "model/document/layer_geometry.h"

namespace tv::app {

const ToolInfo TCanvasSizeTool::kInfo{.Id = tmCanvasSize,
                                      .ActionId = "acDefineCanvasSize",
                                      .Caption = "Define Canvas Size",
                                      .Name = "Define Canvas Size",
                                      .Icon = ":/icons/tollvane-tool-canvas-size.svg",
                                      .Cursor = ":/icons/cursor-canvas-size.svg",
                                      .Hint = "Left Drag",
                                      .RubberBand = true,
                                      .Bar = ToolBarPlace::BeforePaint};

void TCanvasSizeTool::Move(const ToolEvent& e) {
  const TViewRec& v = c_.Host().MainView();
  const TRasViewControler& vc = ViewController();
  const TPoint down = c_.DownView();
  // The absolute differences keep the size positive when the drag goes left or up.
  c_.Ctx().SetStatusText(3, TrFormat("Size: %1 x %2",
                                     static_cast<int>(vc.ViewLenToCanvas(
                                         v, static_cast<uint32_t>(std::abs(e.View.X - down.X)))),
                                     static_cast<int>(vc.ViewLenToCanvas(
                                         v, static_cast<uint32_t>(std::abs(e.View.Y - down.Y))))));
}

bool TCanvasSizeTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  // The XOR rectangle is drawn again before the dialog opens.
  c_.XorRect(down.View, up.View);
  // Taking the smaller coordinates gives the top-left corner in any drag direction. For example,
  // down (50, 80) and up (10, 20) give corner (10, 20) and size 40 x 60.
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
    // InDialog stays set only while this dialog is open.
    const DialogScope open(c_.InDialog);
    v = ctx.Dialogs().InputTwoValues(r);
  }
  // The box is repainted whether the dialog was confirmed or cancelled.
  if (c_.Box()) c_.Box()->Paint();
  // A cancel leaves the layers and the canvas untouched.
  if (!v) return false;
  // The dragged corner becomes the canvas origin.
  CanvasSize canvas{ctx.WorkCanvas().wWidth, ctx.WorkCanvas().wHeight};
  const LayerGeometryResult done =
      SetCanvasArea(ctx.Layers(), {left, top}, v->first, v->second, canvas);
  if (!done.Error.empty()) {
    const DialogScope open(c_.InDialog);
    ctx.Dialogs().ShowError(r.Title, TrFormat("The canvas size %1 x %2 is not possible: %3.",
                                              v->first, v->second, done.Error.c_str()));
    return false;
  }
  // Only a result without an error reaches this line.
  ctx.SetWorkCanvas({canvas.Width, canvas.Height});
  return true;
}

}  // namespace tv::app
