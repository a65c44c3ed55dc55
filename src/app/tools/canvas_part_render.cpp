/*
 * Redraws one rectangle of the main canvas into the paint box's render bitmap instead of the whole
 * canvas. It turns away displays it cannot handle and clips the rectangle. It shifts the view so
 * the part's corner becomes its origin, composites the layer stack into a scratch bitmap and
 * copies the rows back in place.
 */
#include "app/tools/canvas_part_render.h"

#include <algorithm>
#include <cstring>

#include "app/context/editor_context.h"
#include "app/tools/tool_host.h"
#include "app/widgets/paintbox_render.h"
#include "engine/painter.h"
#include "engine/stack_painter.h"
#include "engine/view_control.h"

namespace tv::app {

bool RenderMainPart(const EditorContext& ctx, const ToolHost& host, TRect r) {
  TBasePaintboxRender* box = host.MainBox();
  const TDisplaySettings& d = host.Display();
  if (!box->HasRenderBitmap() || host.Locked() || ctx.Layers().empty()) return false;
  if (d.DisplayMode != kDisplayRealImage || d.DarkOutside) return false;
  const TWorkCanvas& wc = ctx.WorkCanvas();
  if (d.WorkCanvasOn && (wc.wWidth <= 0 || wc.wHeight <= 0)) return false;
  Bitmap& rb = box->RenderBitmap();
  // A render bitmap whose size lags behind the box would place rows wrongly, so this case also
  // falls back to a full render.
  if (rb.Width() != box->width() || rb.Height() != box->height()) return false;
  r = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, rb.Width()),
       std::min(r.Bottom, rb.Height())};
  // A rectangle that clips to nothing counts as done.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return true;
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  TViewRec v = host.MainView();
  // For a part at (100, 40), the centre moves by (-100, -40), so the pixel a full render puts at
  // viewport (100, 40) lands at the part's (0, 0).
  v.ViewCenterX -= r.Left;
  v.ViewCenterY -= r.Top;
  v.ViewWidth = w;
  v.ViewHeight = h;
  // The same steps as the frame's full render of the main canvas.
  TRasPainter& painter = ctx.Painter();
  // Kept per thread and reused, so repeated calls do not allocate a new scratch bitmap each time.
  thread_local Bitmap part;
  part.SetSize(w, h);
  painter.FillColor(part, box->BackGroundColor());
  if (d.WorkCanvasOn) {
    const TRect wr = ViewController().CanvasRectToView(v, 0, 0, wc.wWidth, wc.wHeight);
    painter.DrawRectangle(part, wr, PenMode::Copy, true, d.CanvasFillColor);
  }
  StackPaintOptions options;
  if (d.OnlyInside) options.clip = TRect{0, 0, wc.wWidth, wc.wHeight};
  options.useAlpha = d.AlphaOn;
  options.levels = const_cast<ToolHost&>(host).ScreenLevels();
  PaintLayerStack(v, ctx.Layers(), options, part);
  // Rows are copied at 3 bytes per pixel, starting at column r.Left of each render row.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(rb.ScanLine(r.Top + y) + 3 * static_cast<size_t>(r.Left), part.ScanLine(y),
                3 * static_cast<size_t>(w));
  return true;
}

}  // namespace tv::app
