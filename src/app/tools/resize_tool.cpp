/*
 * Finishes a resize gesture. The factor left by the scaled outline during the drag sets the
 * starting width and height in a dialog. The answer resizes the active layer, either stretched or
 * keeping the ratio. A cancelled dialog or a failed resize repaints the box and reports no change.
 */
#include "app/tools/resize_tool.h"

#include <cmath>

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "model/document/layer_geometry.h"

namespace tv::app {

const ToolInfo TResizeTool::kInfo{.Id = tmResize,
                                  .ActionId = "acResize",
                                  .Caption = "Resize",
                                  .Name = "Resize",
                                  .Icon = ":/icons/tollvane-tool-resize.svg",
                                  .Cursor = ":/icons/cursor-resize.svg",
                                  .Hint = "Left Drag",
                                  .Page = ToolPage::ActiveLayer,
                                  .LeavesWorkCanvas = true,
                                  .Outline = OutlineKind::ScaledLayerRect,
                                  .Bar = ToolBarPlace::BeforePaint};

bool TResizeTool::Drag(const ToolEvent&, const ToolEvent&) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
  // ResizeFactor is the value the last outline move left. It stays 0 when the pointer never moved
  // and is -1 when the outline collapsed.
  const double f = c_.ResizeFactor();
  // A factor of zero or below ends the gesture before any dialog.
  if (!layer || f <= 0 || !layer->Image || !layer->Image->HasPixels()) return false;
  const int32_t iw = layer->Image->Width(), ih = layer->Image->Height();
  TwoValueRequest r;
  r.Title = Tr("Settings Size");
  r.Caption1 = Tr("Width");
  r.Caption2 = Tr("Height");
  // The offer is the image size times f, rounded: 640 x 480 at f = 1.5 proposes 960 x 720.
  r.Value1 = static_cast<int>(std::nearbyint(iw * f));
  r.Value2 = static_cast<int>(std::nearbyint(ih * f));
  r.RatioMode = true;
  r.RatioChecked = true;
  std::optional<std::pair<int, int>> v;
  bool keepRatio = false;
  {
    // InDialog stays set while the dialog is open, so MouseUp ignores releases that arrive
    // meanwhile.
    const DialogScope open(c_.InDialog);
    v = ctx.Dialogs().InputTwoValues(r);
    if (v && v->first > 0 && v->second > 0) {
      // The ratio box couples the two numbers; numbers out of the picture's
      // ratio mean it was unticked, which the original asks about.
      const bool inRatio = std::lround(static_cast<double>(v->first) * ih / iw) == v->second ||
                           std::lround(static_cast<double>(v->second) * iw / ih) == v->first;
      // A pair is in ratio when either side, derived from the other through the image's
      // proportions and rounded, matches. For a 640 x 480 image, 800 x 600 passes (800 * 480 / 640
      // = 600) and 800 x 500 does not. Non-positive answers skip this question.
      if (!inRatio)
        keepRatio = ctx.Dialogs().Confirm(Tr("Resize"),
                                          Tr("Do you want to Remain Image Width/Hight ratio?"));
    }
  }
  if (!v) {
    if (c_.Box()) c_.Box()->Paint();
    return false;
  }
  // KeepRatio is used only when the numbers left the ratio and the user confirmed. Otherwise the
  // layer is stretched to the exact numbers.
  const LayerGeometryResult done =
      ResizeLayer(*layer, v->first, v->second,
                  keepRatio ? ResizeFit::KeepRatio : ResizeFit::Stretch, ctx.Painter());
  if (!done.Error.empty()) {
    if (c_.Box()) c_.Box()->Paint();
    const DialogScope open(c_.InDialog);
    ctx.Dialogs().ShowError(r.Title, TrFormat("The size %1 x %2 is not possible: %3.", v->first,
                                              v->second, done.Error.c_str()));
    return false;
  }
  return true;
}

}  // namespace tv::app
