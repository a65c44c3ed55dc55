/*
 * Renders what the frame's current page shows into a 24-bit bitmap: on the active-layer page the
 * layer alone, its mask, or a channel chosen by the tab; on any other page all layers flattened
 * onto the work canvas. RenderLayerAlone paints one layer at its own size through an identity view
 * over a filled background.
 */
#include "app/current_page.h"

#include "app/ras_frame.h"
#include "app/tab_control_color.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/flatten.h"

namespace tv::app {

bool RenderLayerAlone(TRasImage& layer, TColor background, bool useMask, bool useAlpha,
                      Bitmap& out) {
  if (!layer.Image || !layer.Image->HasPixels()) return false;
  const int32_t w = layer.Image->Width(), h = layer.Image->Height();
  // A stand-in record at (0, 0) borrows the layer's bitmaps for the paint
  // (no pixel copy); they go back on every way out.
  TRasImage at0;
  at0.Alpha = layer.Alpha;
  at0.TransparentColor = layer.TransparentColor;
  at0.Image.swap(layer.Image);
  at0.Mask.swap(layer.Mask);
  // The destructor swaps the bitmaps back even if painting throws, so the layer never stays
  // without them.
  struct GiveBack {
    TRasImage& a;
    TRasImage& b;
    ~GiveBack() {
      a.Image.swap(b.Image);
      a.Mask.swap(b.Mask);
    }
  } giveBack{at0, layer};
  out.SetPixelFormat(PixelFormat::Bit24);
  out.SetSize(w, h);
  TViewRec view;
  MakeIdentityView(view, w, h);
  TRasPainter painter;
  painter.FillCanvas(out, w, h, background);
  painter.PaintRasImage(view, at0, useMask, useAlpha, nullptr, out);
  return true;
}

bool RenderCurrentPage(TRasFrame& frame, Bitmap& out) {
  if (frame.CurrentPage() == kPageActiveLayer) {
    PRasImage layer = frame.ActiveLayer();
    if (!layer) return false;
    // Tabs: Image, Mask, Red, Green, Blue.
    const auto* tabs = frame.findChild<TTabControlColor*>();
    const int tab = tabs ? tabs->currentIndex() : 0;
    // Tab 1 copies the mask itself; tabs 2 to 4 render the layer and pass channel tab - 2 to
    // ExtractChannel, e.g. tab 3 passes 1; other tabs give the plain layer.
    if (tab == 1) {
      if (!layer->Mask || !layer->Mask->HasPixels()) return false;
      out.Assign(*layer->Mask);
      out.SetPixelFormat(PixelFormat::Bit24);
      return true;
    }
    if (!RenderLayerAlone(*layer, frame.CanvasFillColor(), false, false, out)) return false;
    if (tab >= 2 && tab <= 4) TRasProcessor().ExtractChannel(&out, tab - 2);
    return true;
  }
  return FlattenLayers(&out, &frame.LayerList, frame.FWorkCanvas.wWidth, frame.FWorkCanvas.wHeight,
                       frame.CanvasFillColor(), false);
}

}  // namespace tv::app
