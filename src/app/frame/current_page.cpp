/*
 * Turns what the frame is showing into a PageState and renders it. CurrentPageState reads the
 * page, tab, active layer, canvas size, fill colour and preview flag from TRasFrame. The Render
 * functions pass that state to the engine's tv::RenderCurrentPage under a wait cursor.
 * RenderLayerAlone paints a single layer on a canvas of the layer's own size.
 */
#include "app/frame/current_page.h"

#include <algorithm>

#include "app/frame/ras_frame.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

bool RenderLayerAlone(TRasImage& layer, TColor background, bool useMask, bool useAlpha,
                      Bitmap& out) {
  // An empty image returns false before out is touched.
  if (!layer.Image || !layer.Image->HasPixels()) return false;
  const int32_t w = layer.Image->Width(), h = layer.Image->Height();
  // A stand-in record at (0, 0) borrows the layer's bitmaps for the paint
  // (no pixel copy); they go back on every way out.
  TRasImage at0;
  at0.Alpha = layer.Alpha;
  at0.TransparentColor = layer.TransparentColor;
  at0.Image.swap(layer.Image);
  at0.Mask.swap(layer.Mask);
  // The destructor swaps the bitmaps back on every exit, including when painting throws, so the
  // layer never stays without its image or mask.
  struct GiveBack {
    TRasImage& a;
    TRasImage& b;
    ~GiveBack() {
      a.Image.swap(b.Image);
      a.Mask.swap(b.Mask);
    }
  } giveBack{at0, layer};
  out.SetPixelFormat(PixelFormat::Bit24);
  // The canvas takes the image's size, so out always matches the layer pixel for pixel.
  out.SetSize(w, h);
  TViewRec view;
  MakeIdentityView(view, w, h);
  TRasPainter painter;
  painter.FillCanvas(out, w, h, background);
  painter.PaintRasImage(view, at0, useMask, useAlpha, nullptr, out);
  return true;
}

PageState CurrentPageState(const TRasFrame& f) {
  PageState s;
  s.Page = f.CurrentPage() == kPageActiveLayer ? FramePage::ActiveLayer : FramePage::AllLayers;
  // The tab is clamped to 0..4, so a stray index such as 7 reads as 4.
  s.Tab = static_cast<ActLyrTab>(std::clamp(f.ActiveTab(), 0, 4));
  s.ActiveIndex = f.ActiveLayerIndex();
  s.WorkCanvas = {f.WorkCanvas().wWidth, f.WorkCanvas().wHeight};
  s.CanvasFillColor = f.CanvasFillColor();
  s.PreviewMask = f.PreviewMaskResult();
  return s;
}

bool RenderCurrentPage(TRasFrame& frame, Bitmap& out) {
  WaitCursorScope cursor(frame.Manager());
  return tv::RenderCurrentPage(frame.Layers(), CurrentPageState(frame), out);
}

bool RenderWholePicture(TRasFrame& frame, Bitmap& out) {
  PageState s = CurrentPageState(frame);
  // Only the page is forced; tab and preview flag are still read but the whole-canvas render is
  // asked for.
  s.Page = FramePage::AllLayers;
  WaitCursorScope cursor(frame.Manager());
  return tv::RenderCurrentPage(frame.Layers(), s, out);
}

PageState ActiveLayerPageState(const TRasFrame& frame) {
  PageState s = CurrentPageState(frame);
  // The tab is kept only when the Active Layer page is showing; from All Layers the Image tab is
  // used.
  if (s.Page == FramePage::AllLayers) s.Tab = ActLyrTab::Image;
  s.Page = FramePage::ActiveLayer;
  return s;
}

}  // namespace tv::app
