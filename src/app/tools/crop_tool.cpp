#include "app/tools/crop_tool.h"

#include <algorithm>

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/transformer.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

bool TCropTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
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
    toNew = yes && ctx.Dialogs().Confirm(Tr("Crop"), TrFormat("Crop [ %1 ] to New Layer?", name));
  }
  if (c_.Box()) c_.Box()->Paint();
  if (!yes) return false;
  if (!layer->Image || !layer->Image->HasPixels()) return false;
  // Only the part of the rectangle over the layer is kept: a rectangle that
  // starts left of or above the layer must not shift the picture.
  const TRect lr = ImageRect(*layer);
  const TRect k{std::max(c.Left, lr.Left), std::max(c.Top, lr.Top), std::min(c.Right, lr.Right),
                std::min(c.Bottom, lr.Bottom)};
  if (k.Right <= k.Left || k.Bottom <= k.Top) return false;
  PRasImage t = layer;
  if (toNew) {
    TRasImageList& list = ctx.Layers();
    auto copy = ctx.Manager().DuplicateImage(*layer);
    copy->Name =
        layer->Name + QString::asprintf("_%d", static_cast<int>(list.size())).toStdString();
    t = copy.get();
    list.insert(list.begin(), std::move(copy));
    ctx.SetActiveLayer(0);
  }
  TRasTransformer transformer;
  const int32_t x = k.Left - t->Left, y = k.Top - t->Top;
  const int32_t w = k.Right - k.Left, h = k.Bottom - k.Top;
  transformer.CropBitmap(t->Image.get(), x, y, w, h);
  if (t->Mask && t->Mask->HasPixels()) transformer.CropBitmap(t->Mask.get(), x, y, w, h);
  t->Left += x;
  t->Top += y;
  t->Width = t->Image->Width();
  t->Height = t->Image->Height();
  return true;
}

}  // namespace tv::app
