#include "model/document/flatten.h"

#include "engine/painter.h"
#include "engine/stack_painter.h"
#include "model/document/ras_image_manager.h"
#include "model/io/image_limits.h"

namespace tv {

bool FlattenLayers(Bitmap* bmp, const TRasImageList* list, int32_t width, int32_t height,
                   TColor fillColour, bool allLayers) {
  if (!bmp || !list || list->empty() || width <= 0 || height <= 0) return false;
  // The canvas obeys the limits of any picture.
  if (!CheckImageSize(width, height).empty()) return false;
  bmp->SetPixelFormat(PixelFormat::Bit24);
  bmp->SetSize(width, height);
  // A 1:1 view: a fitted window would scale the canvas by (w - 1) / w and
  // shift the picture by a pixel.
  TViewRec view;
  MakeIdentityView(view, width, height);
  TRasPainter painter;
  painter.FillCanvas(*bmp, width, height, fillColour);
  StackPaintOptions options;
  options.visibleOnly = !allLayers;
  PaintLayerStack(view, *list, options, *bmp);
  return true;
}

}  // namespace tv
