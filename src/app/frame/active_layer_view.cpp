#include "app/frame/active_layer_view.h"

#include <memory>
#include <utility>

#include "app/i18n/tr.h"
#include "app/widgets/bitmap_view.h"
#include "engine/painter.h"
#include "engine/processor.h"

namespace tv::app {

namespace {

constexpr TColor kRed = 0x0000FF;
// The lightening of the mask in the preview: black parts stay faintly visible.
constexpr int16_t kMaskLift = 32;
// The opacity of the raw mask over the work canvas.
constexpr uint8_t kMaskOpacity = 230;

void PaintMaskTab(TRasPainter& painter, const TViewRec& view, TRasImage& layer, bool previewMask,
                  const QFont& font, Bitmap& b) {
  if (!IsEmptyBitmap(layer.Mask.get())) {
    if (!previewMask) {
      painter.PaintBitmap_AlphaBlend(view, layer.Mask.get(), nullptr, layer.Top, layer.Left,
                                     kMaskOpacity, clNone, nullptr, b);
      return;
    }
    if (IsEmptyBitmap(layer.Image.get())) return;
    Bitmap lifted;
    if (!TRasProcessor().AddRGB(layer.Mask.get(), &lifted, kMaskLift, kMaskLift, kMaskLift)) return;
    painter.PaintBitmap_AlphaBitmap(view, *layer.Image, nullptr, layer.Top, layer.Left, lifted, b);
    return;
  }
  if (previewMask && layer.Image) painter.PaintBitmap(view, *layer.Image, layer.Top, layer.Left, b);
  const TRect r = ViewController().CanvasRectToView(view, ImageRect(layer));
  painter.DrawRectangle(b, r, PenMode::Copy, false, kRed);
  painter.DrawCross(b, r, PenMode::Copy, kRed);
  PaintText(b, b.Width() / 2 + 20, b.Height() / 2 - 20,
            TrFormat("[ %1 ] No Mask Data!", layer.Name), kRed, font);
}

}  // namespace

void PaintActiveLayerTab(TRasPainter& painter, const TViewRec& view, TRasImage& layer, int tab,
                         bool previewMask, const QFont& font, Bitmap& b) {
  switch (tab) {
    case atMask:
      PaintMaskTab(painter, view, layer, previewMask, font, b);
      return;
    case atRed:
    case atGreen:
    case atBlue: {
      auto channel = std::make_unique<Bitmap>();
      if (!TRasProcessor().ExtractChannel(layer.Image.get(), channel.get(), tab - atRed)) return;
      // The layer shows the one-channel copy for this paint only; the
      // record's other fields (place, opacity, mask, transparent colour)
      // apply as they are.
      struct PutBack {
        std::unique_ptr<Bitmap>& a;
        std::unique_ptr<Bitmap>& b;
        ~PutBack() { a.swap(b); }
      };
      layer.Image.swap(channel);
      const PutBack putBack{layer.Image, channel};
      painter.PaintRasImage(view, layer, previewMask, previewMask, nullptr, b);
      return;
    }
    default:
      painter.PaintRasImage(view, layer, previewMask, previewMask, nullptr, b);
      return;
  }
}

}  // namespace tv::app
