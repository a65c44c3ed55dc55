// The pictures of the workspace: main canvas, its overlays, the navigator.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/frame/active_layer_view.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/bitmap_view.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/tab_control_color.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "engine/stack_painter.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

namespace {

// While a long render polls the queue, only the Esc key is taken from it.
// Other keys and pointer input are held back and posted again afterwards,
// so that no command starts in the middle of a render (a shortcut is
// claimed through its override event, so it cannot fire now). Events that
// are not input still run; a Render they ask for waits until the running
// one has returned (TBasePaintboxRender::Render).
class EscapeFilter : public QObject {
 public:
  bool escape = false;
  std::vector<std::pair<QPointer<QObject>, QEvent*>> held;

  bool eventFilter(QObject* target, QEvent* e) override {
    switch (e->type()) {
      case QEvent::ShortcutOverride:
        e->accept();
        return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          escape = true;
          return true;
        }
        [[fallthrough]];
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        held.emplace_back(target, e->clone());
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

int TRasFrame::CurrentPage() const { return pgRas->currentIndex(); }

void TRasFrame::SetCurrentPage(int page) { pgRas->setCurrentIndex(page); }

TBasePaintboxRender* TRasFrame::CurrentBox() const {
  return CurrentPage() == kPageActiveLayer ? pbRas1 : pbRas;
}

void TRasFrame::RenderCurrent() { CurrentBox()->Render(); }

bool TRasFrame::EscPending() {
  if (renderClock_.elapsed() < escPollAfterMs_) return false;
  return EscapePressed();
}

bool TRasFrame::EscapePressed() {
  EscapeFilter filter;
  qApp->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&filter);
  for (auto& [target, event] : filter.held) {
    if (target)
      QCoreApplication::postEvent(target, event);
    else
      delete event;
  }
  return filter.escape;
}

void TRasFrame::pbRasRender(TBasePaintboxRender*, Bitmap& b) {
  TRasPainter& painter = *painter_;
  const TRasViewControler& vc = ViewController();
  painter.FillColor(b, pbRas->BackGroundColor());
  renderAborted_ = false;
  if (Locked() || Layers().empty()) return;
  renderClock_.start();
  TRect w{};
  if (display_.WorkCanvasOn || display_.DarkOutside) {
    w = vc.CanvasRectToView(MainView(), 0, 0, WorkCanvas().wWidth, WorkCanvas().wHeight);
    painter.DrawRectangle(b, w, PenMode::Copy, true, display_.CanvasFillColor);
  }
  if (display_.DisplayMode == kDisplayRectangle) {
    for (size_t i = Layers().size(); i-- > 0;) {
      const TRasImage& layer = *Layers()[i];
      if (!layer.Visible) continue;
      const TRect r = vc.CanvasRectToView(MainView(), ImageRect(layer));
      const TColor c = PixelToColor(layer.AverageColor);
      painter.DrawRectangle(b, r, PenMode::Copy, false, c);
      const int32_t iw = layer.Image ? layer.Image->Width() : 0;
      const int32_t ih = layer.Image ? layer.Image->Height() : 0;
      PaintText(b, r.Left + 20, r.Bottom - 20, TrFormat("%1 ( %2 x %3 )", layer.Name, iw, ih), c,
                font());
    }
  } else {
    // The painter's clip leaves out its right and bottom edges; the whole work
    // canvas is shown so that the preview equals the exported picture.
    StackPaintOptions options;
    if (display_.OnlyInside) options.clip = TRect{0, 0, WorkCanvas().wWidth, WorkCanvas().wHeight};
    options.useAlpha = display_.AlphaOn;
    options.cancel = [this] { return EscPending(); };
    options.levels = &screenLevels_;
    if (!PaintLayerStack(MainView(), Layers(), options, b)) {
      renderAborted_ = true;
      return;
    }
  }
  // The navigator's frame follows when the overlays are drawn
  // (DrawMainOverlays); its picture stays as it is.
  if (display_.DarkOutside) {
    // Outside the work canvas the picture keeps 48/255 of its brightness.
    darkA_.Assign(b);
    darkM_.Assign(b);
    painter.FillCanvas(darkM_, darkM_.Width(), darkM_.Height(), 0x303030);
    painter.DrawRectangle(darkM_, w, PenMode::Copy, true, clWhite);
    processor_->MultiplyBitmap(&darkA_, &darkM_, &b);
  }
  UpdateStatus();
}

bool TRasFrame::RenderActiveLayerPart(const TRect& viewRect) {
  TBasePaintboxRender* box = pbRas1;
  const PRasImage layer = ActiveLayer();
  if (!box->HasRenderBitmap() || Locked() || Layers().empty() || !layer) return false;
  // Only the pictures made pixel by pixel through the view: the image, and
  // the raw mask. The channel tabs and the mask preview are made from whole
  // copies of the layer, and the "No Mask Data!" text sits at the box's middle.
  const int tab = tcActLyr->currentIndex();
  const bool maskShown = tab == atMask && !previewMask_ && !IsEmptyBitmap(layer->Mask.get());
  if (tab != atImage && !maskShown) return false;
  Bitmap& rb = box->RenderBitmap();
  if (rb.Width() != box->width() || rb.Height() != box->height()) return false;
  const TRect r{std::max(viewRect.Left, 0), std::max(viewRect.Top, 0),
                std::min(viewRect.Right, rb.Width()), std::min(viewRect.Bottom, rb.Height())};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return true;
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The view moved by the part's corner maps every canvas pixel to the same
  // place, less that corner: the part holds what a full render puts there.
  TViewRec v = MainView();
  v.ViewCenterX -= r.Left;
  v.ViewCenterY -= r.Top;
  v.ViewWidth = w;
  v.ViewHeight = h;
  thread_local Bitmap part;
  part.SetSize(w, h);
  // The same steps as pbRas1Render.
  painter_->FillColor(part, box->BackGroundColor());
  if (display_.WorkCanvasOn) {
    const TRect wr = ViewController().CanvasRectToView(v, 0, 0, (WorkCanvas().wWidth / 2) * 2,
                                                       (WorkCanvas().wHeight / 2) * 2);
    painter_->DrawRectangle(part, wr, PenMode::Copy, true, display_.CanvasFillColor);
  }
  PaintActiveLayerTab(*painter_, v, *layer, tab, previewMask_, font(), part);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(rb.ScanLine(r.Top + y) + 3 * static_cast<size_t>(r.Left), part.ScanLine(y),
                3 * static_cast<size_t>(w));
  return true;
}

void TRasFrame::DrawCanvasFrame(Bitmap& canvas, const TViewRec& v) {
  const TRect w =
      ViewController().CanvasRectToView(v, 0, 0, WorkCanvas().wWidth, WorkCanvas().wHeight);
  painter_->DrawRectangle(canvas, w, PenMode::Copy, false, display_.CanvasFillColor);
  painter_->DrawCornerMarks(canvas, w, false, PenMode::Copy, display_.CanvasFillColor);
}

void TRasFrame::pbRasPaint(TBasePaintboxRender* sender, Bitmap& canvas) {
  DrawMainOverlays(canvas, sender != pbRasSmall);
}

void TRasFrame::DrawMainOverlays(Bitmap& canvas, bool repaintNavigator) {
  if (tools_) tools_->ForgetOutline();
  if (Layers().empty()) {
    painter_->FillBackground(canvas);
    return;
  }
  if (display_.CanvasFrameOn) DrawCanvasFrame(canvas, MainView());
  if (display_.ShowActLyrFrame) {
    if (const PRasImage layer = ActiveLayer()) {
      const TRect r = ViewController().CanvasRectToView(MainView(), ImageRect(*layer));
      constexpr TColor kRed = 0x0000FF;
      painter_->DrawRectangle(canvas, r, PenMode::Copy, false, kRed);
      painter_->DrawCornerMarks(canvas, r, 4, false, PenMode::Copy, kRed);
      PaintText(canvas, r.Left + 20, r.Bottom - 20, QString::fromStdString(layer->Name), kRed,
                font());
    }
  }
  if (repaintNavigator && !(tools_ && tools_->PaintingStroke())) pbRasSmall->PaintNow();
  // The original fills each part with two characters of code 8, which have
  // no glyph here; two spaces keep the same spacing.
  const char filler[2] = {' ', 0};
  QString state;
  if (display_.ActLyrDisplay & adAlpha) state += TrFormat("[ Alpha On ]%1%2", filler, filler);
  if (display_.ActLyrDisplay & adMask) state += TrFormat("[ Mask On ]%1%2", filler, filler);
  // Outlined, so that it reads over a white canvas as well as over black.
  PaintOutlinedText(canvas, 20, 20, state, painter_->FBackgroundColor ^ 0xFFFFFF, font());
}

void TRasFrame::pbRasSmallRender(TBasePaintboxRender*, Bitmap& b) {
  painter_->FillBackground(b);
  // Hidden (full view, right panel off): the box renders again when shown.
  if (!pbRasSmall->isVisible()) return;
  const PRasImage layer = ActiveLayer();
  if (Locked() || Layers().empty() || !layer) return;
  const TRasViewControler& vc = ViewController();
  if (display_.AutoZoomSmall) {
    const TRect r = ImageRect(*layer);
    const int32_t m = HomeMargin(r.Right - r.Left, r.Bottom - r.Top);
    vc.SetViewWindow(NavView(), r.Left - m, r.Top - m, r.Right + m, r.Bottom + m, b.Width(),
                     b.Height());
  } else {
    vc.SetViewWindow(NavView(), 0, 0, WorkCanvas().wWidth, WorkCanvas().wHeight, b.Width(),
                     b.Height());
  }
  const TRect w = vc.CanvasRectToView(NavView(), 0, 0, (WorkCanvas().wWidth / 2) * 2,
                                      (WorkCanvas().wHeight / 2) * 2);
  painter_->DrawRectangle(b, w, PenMode::Copy, true, display_.CanvasFillColor);
  const bool useMask = display_.ActLyrDisplay & adMask;
  const bool useAlpha = display_.ActLyrDisplay & adAlpha;
  if (display_.AutoZoomSmall) {
    std::optional<uint8_t> opacity;
    if (useAlpha) opacity = layer->Alpha;
    painter_->PaintBitmap_AlphaBlend(NavView(), layer->Image.get(), nullptr, layer->Top,
                                     layer->Left, opacity, layer->TransparentColor,
                                     useMask ? layer->Mask.get() : nullptr, b);
  } else {
    painter_->PaintRasImage(NavView(), *layer, useMask, useAlpha, nullptr, b);
  }
}

void TRasFrame::pbRasSmallPaint(TBasePaintboxRender*, Bitmap& canvas) {
  if (!pbRasSmall->isVisible()) return;
  if (Layers().empty()) {
    painter_->FillBackground(canvas);
    return;
  }
  if (display_.CanvasFrameOn) DrawCanvasFrame(canvas, NavView());
  const TRect r = ViewController().CanvasRectToView(NavView(), MainView().VisibleRect);
  painter_->DrawRectangle(canvas, r, PenMode::Xor, false, 0x808080);
}

}  // namespace tv::app
