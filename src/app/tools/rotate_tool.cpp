#include "app/tools/rotate_tool.h"

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/polygon_math.h"
#include "engine/transformer.h"

namespace tv::app {

void RotateLayer(TRasImage& layer, int32_t angle) {
  if (layer.TransparentColor == clNone) layer.TransparentColor = 0xFF00FF;
  TRasTransformer transformer;
  transformer.RotateBackColor = layer.TransparentColor;
  if (layer.Image) transformer.RotateInPlace(layer.Image.get(), angle);
  if (layer.Mask && layer.Mask->HasPixels()) transformer.RotateInPlace(layer.Mask.get(), angle);
  layer.Angle = static_cast<int16_t>((layer.Angle + angle) % 360);
  // The picture's rectangle turned by the accumulated angle; its bounding
  // box is what is kept of the grown bitmap. Corners are pixel centres, so
  // the box holds (max - min + 1) pixels.
  std::vector<TPoint> corners{
      {0, 0}, {layer.Width - 1, 0}, {layer.Width - 1, layer.Height - 1}, {0, layer.Height - 1}};
  TPolygonOperate::RotatePolygon(corners, layer.Width / 2, layer.Height / 2,
                                 static_cast<int16_t>(-layer.Angle));
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  if (!TPolygonOperate::PolygonBounds(corners, l, t, r, b)) return;
  const int32_t bw = r - l + 1, bh = b - t + 1;
  for (Bitmap* bmp : {layer.Image.get(), layer.Mask.get()}) {
    if (!bmp || !bmp->HasPixels()) continue;
    transformer.CropBitmap(bmp, std::max((bmp->Width() - bw) / 2, 0),
                           std::max((bmp->Height() - bh) / 2, 0), bw, bh);
  }
}

bool TRotateTool::Drag(const ToolEvent& down, const ToolEvent& up) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
  if (!layer || !layer->Image || !layer->Image->HasPixels()) return false;
  TwoValueRequest r;
  r.Title = Tr("Settings Degree");
  r.Caption1 = Tr("Degree");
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
  RotateLayer(*layer, v->first % 360);
  ctx.SetStatusText(3, TrFormat("Degree:%1", static_cast<int>(layer->Angle)));
  return true;
}

}  // namespace tv::app
