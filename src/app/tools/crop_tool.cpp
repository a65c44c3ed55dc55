/*
 * Crops the active layer to a dragged rectangle after asking first. The rectangle is put in order
 * in canvas coordinates. A first confirmation decides whether to crop at all, and a second whether
 * to crop a copy instead. CropLayer does the work on whichever layer was chosen. A copy is put at
 * index 0 and made active only when its crop reports a change.
 */
#include "app/tools/crop_tool.h"

#include <algorithm>

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "model/document/layer_commands.h"
#include "model/document/layer_geometry.h"

namespace tv::app {

const ToolInfo TCropTool::kInfo{.Id = tmCrop,
                                .ActionId = "acCrop",
                                .Caption = "Crop",
                                .Name = "Crop",
                                .Icon = ":/icons/tollvane-tool-crop.svg",
                                .Cursor = ":/icons/cursor-crop.svg",
                                .Hint = "Left Drag",
                                .Page = ToolPage::ActiveLayer,
                                .RubberBand = true,
                                .Bar = ToolBarPlace::BeforePaint};

bool TCropTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
  // Without an active layer the drag ends at once, before any band or dialog.
  if (!layer) return false;
  c_.XorRect(down.View, up.View);
  const TRect c{std::min(down.Canvas.X, up.Canvas.X), std::min(down.Canvas.Y, up.Canvas.Y),
                std::max(down.Canvas.X, up.Canvas.X), std::max(down.Canvas.Y, up.Canvas.Y)};
  const QString name = QString::fromStdString(layer->Name);
  bool yes = false, toNew = false;
  {
    const DialogScope open(c_.InDialog);
    yes =
        ctx.Dialogs().Confirm(Tr("Crop"), TrFormat("Are you sure to Crop [ %1 ] (%2,%3) - (%4,%5)?",
                                                   name, c.Left, c.Top, c.Right, c.Bottom));
    // The second question is asked only after the first was confirmed.
    toNew = yes && ctx.Dialogs().Confirm(Tr("Crop"), TrFormat("Crop [ %1 ] to New Layer?", name));
  }
  if (c_.Box()) c_.Box()->Paint();
  if (!yes) return false;
  // This check comes after the dialogs, so a layer without pixels is asked about and then left
  // alone.
  if (!layer->Image || !layer->Image->HasPixels()) return false;
  // True when the layer was cropped; a refusal is shown.
  const auto cropped = [&](TRasImage& t) {
    const LayerGeometryResult r = CropLayer(t, c);
    if (!r.Error.empty()) {
      const DialogScope open(c_.InDialog);
      ctx.Dialogs().ShowError(Tr("Crop"),
                              TrFormat("The layer cannot be cropped: %1.", r.Error.c_str()));
    }
    return r.Changed;
  };
  // Only the part of the rectangle over the layer is kept (CropArea): a
  // rectangle that starts left of or above the layer does not shift it.
  if (!toNew) return cropped(*layer);
  TRasImageList& list = ctx.Layers();
  auto copy = DuplicateLayer(ctx.Manager(), list, *layer);
  // A copy that the crop did not change is dropped with the unique pointer, and the list is not
  // touched.
  if (!copy || !cropped(*copy)) return false;
  // The copy goes to the front of the list, index 0, which the next line makes active.
  list.insert(list.begin(), std::move(copy));
  ctx.SetActiveLayer(0);
  return true;
}

}  // namespace tv::app
