#include "engine/stack_painter.h"

#include "engine/painter.h"

namespace tv {

bool StackPaintsLayer(const TRasImage* layer, const StackPaintOptions& options) {
  return layer && (!options.visibleOnly || layer->Visible);
}

void PaintStackLayer(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                     Bitmap& dest) {
  if (!StackPaintsLayer(&layer, options)) return;
  // The layer painter keeps no state that painting reads.
  const TRasPainter painter;
  painter.PaintRasImage(view, layer, true, options.useAlpha,
                        options.clip ? &*options.clip : nullptr, dest);
}

bool PaintLayerStack(const TViewRec& view, const TRasImageList& layers,
                     const StackPaintOptions& options, Bitmap& dest) {
  for (size_t i = layers.size(); i-- > 0;) {
    const TRasImage* layer = layers[i].get();
    if (!StackPaintsLayer(layer, options)) continue;
    if (options.cancel && options.cancel()) return false;
    PaintStackLayer(view, *layer, options, dest);
  }
  return true;
}

}  // namespace tv
