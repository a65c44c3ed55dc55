// View commands: zoom, pan, the Home family, Actual Size, the wheel,
// Free Mode navigation, the scroll bars, the navigator and the refits after
// a resize or a page change.
#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/services/process_memory.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "engine/pixel_rules.h"
#include "model/document/history.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

namespace {

// The rectangle from the layer's stored position and size, e.g. Left 10, Width 100 gives Right
// 110; the additions are checked against overflow.
TRect RecordRect(const TRasImage& l) {
  return {l.Left, l.Top, CheckedAdd(l.Left, l.Width), CheckedAdd(l.Top, l.Height)};
}

// Each edge moves outwards by m, e.g. {0,0,800,600} with m 16 gives {-16,-16,816,616}.
TRect Grow(const TRect& r, int32_t m) {
  return {CheckedSub(r.Left, m), CheckedSub(r.Top, m), CheckedAdd(r.Right, m),
          CheckedAdd(r.Bottom, m)};
}

// True when none of Shift, Ctrl or Alt is held; other modifiers do not count.
bool Alone(Qt::KeyboardModifiers m) {
  return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// Two per cent of the longer side, rounded: 800 x 600 gives 16, and 10 x 10 gives 0.
int32_t HomeMargin(int32_t width, int32_t height) {
  return RoundToInt32(static_cast<long double>(std::max(width, height)) * 0.02L);
}

// Each zoom and pan command does nothing without layers, then clamps the centre and syncs the
// scroll bars through AfterViewChange before rendering the current page's box.
void TRasFrame::ZoomIn() {
  if (Layers().empty()) return;
  ViewController().ZoomIn(MainView());
  AfterViewChange();
  RenderCurrent();
}

void TRasFrame::ZoomOut() {
  if (Layers().empty()) return;
  ViewController().ZoomOut(MainView());
  AfterViewChange();
  RenderCurrent();
}

void TRasFrame::PanLeft() {
  if (Layers().empty()) return;
  ViewController().PanLeft(MainView());
  AfterViewChange();
  RenderCurrent();
}

void TRasFrame::PanRight() {
  if (Layers().empty()) return;
  ViewController().PanRight(MainView());
  AfterViewChange();
  RenderCurrent();
}

void TRasFrame::PanUp() {
  if (Layers().empty()) return;
  ViewController().PanUp(MainView());
  AfterViewChange();
  RenderCurrent();
}

void TRasFrame::PanDown() {
  if (Layers().empty()) return;
  ViewController().PanDown(MainView());
  AfterViewChange();
  RenderCurrent();
}

// The window is remembered so that ViewportResized can fit it again; the next AfterViewChange
// clears it.
void TRasFrame::HomeTo(const TRect& window, TBasePaintboxRender* box) {
  ViewController().SetViewWindow(MainView(), window, box->width(), box->height());
  view_.HomeWindow = window;
}

// Every view change clears the remembered home window, so a later resize keeps scale and centre
// instead of refitting.
void TRasFrame::AfterViewChange() {
  view_.HomeWindow.reset();
  TRect bounds;
  // The centre is only clamped when the manager reports layer bounds; otherwise it is left as it
  // is.
  if (manager_->GetImagesBounds(&Layers(), bounds))
    ViewController().ClampCenter(MainView(), bounds);
  SyncScrollBars();
}

void TRasFrame::HomeAll() {
  if (Layers().empty()) return;
  // The scroll range is refreshed to the bounds of all layers before homing on them, so the scroll
  // bars match the new view.
  if (CurrentPage() == kPageAllLayers) {
    manager_->GetImagesBounds(&Layers(), view_.ScrollRect);
    const int32_t m = HomeMargin(view_.ScrollRect.Right - view_.ScrollRect.Left,
                                 view_.ScrollRect.Bottom - view_.ScrollRect.Top);
    HomeTo(Grow(view_.ScrollRect, m), pbRas);
    pbRas->Render();
  } else {
    // Without an active layer the view is unchanged but the box still renders.
    if (const PRasImage layer = ActiveLayer()) {
      const TRect r = RecordRect(*layer);
      const int32_t m = HomeMargin(r.Right - r.Left, r.Bottom - r.Top);
      HomeTo(Grow(r, m), pbRas1);
    }
    pbRas1->Render();
  }
}

void TRasFrame::HomeCanvas() {
  if (Layers().empty()) return;
  if (CurrentPage() == kPageAllLayers) {
    // On the all-layers page the work canvas plus its margin is fitted, e.g. 800 x 600 gives
    // {-16,-16,816,616}.
    const int32_t m = HomeMargin(WorkCanvas().wWidth, WorkCanvas().wHeight);
    HomeTo({-m, -m, CheckedAdd(WorkCanvas().wWidth, m), CheckedAdd(WorkCanvas().wHeight, m)},
           pbRas);
    pbRas->Render();
  } else {
    if (const PRasImage layer = ActiveLayer()) {
      const int32_t m = HomeMargin(layer->Width, layer->Height);
      HomeTo(Grow(RecordRect(*layer), m), pbRas1);
    }
    pbRas1->Render();
  }
}

// Uses the layer's image rectangle and whichever box is current, so it works on both pages.
void TRasFrame::HomeActiveLayer() {
  if (Layers().empty() || ActiveLayerIndex() < 0) return;
  const PRasImage layer = ActiveLayer();
  if (!layer) return;
  const TRect r = ImageRect(*layer);
  const int32_t m = HomeMargin(r.Right - r.Left, r.Bottom - r.Top);
  TBasePaintboxRender* box = CurrentBox();
  HomeTo(Grow(r, m), box);
  box->Render();
}

void TRasFrame::HomeKey() {
  if (Layers().empty()) return;
  // The scroll range becomes the all-layer bounds even on the active-layer page.
  manager_->GetImagesBounds(&Layers(), view_.ScrollRect);
  if (CurrentPage() == kPageAllLayers) {
    if (display_.WorkCanvasOn)
      HomeCanvas();
    else
      HomeAll();
  } else {
    HomeActiveLayer();
  }
}

// Without layers only the all-layers box renders again.
void TRasFrame::ActualSize() {
  if (Layers().empty()) {
    pbRas->Render();
    return;
  }
  TBasePaintboxRender* box = CurrentBox();
  const int32_t w = box->width(), h = box->height();
  // A canvas window the size of the box around the current centre, e.g. width 600 spans CenterX -
  // 300 to CenterX + 300; the halves are truncated.
  ViewController().SetViewWindow(MainView(), MainView().CenterX - w / 2, MainView().CenterY - h / 2,
                                 MainView().CenterX + w / 2, MainView().CenterY + h / 2, w, h);
  AfterViewChange();
  box->Render();
}

void TRasFrame::WheelZoom(const QPoint& globalPos, int delta) {
  TBasePaintboxRender* box = CurrentBox();
  const QPoint p = box->mapFromGlobal(globalPos);
  const TRasViewControler& vc = ViewController();
  // Over the box the zoom turns round the point under the pointer, which
  // stays there (the pointer is not moved); from elsewhere (the navigator)
  // round the view's centre.
  const bool over = box->rect().contains(p);
  // The canvas point under the pointer, taken before any change of centre or scale.
  const TPoint anchor = vc.ViewToCanvas(MainView(), p.x(), p.y());
  if (over) {
    vc.SetCenter(MainView(), anchor);
    AfterViewChange();
  }
  // A positive delta is the wheel turned up; with WheelUpZoomsIn false the direction is reversed.
  if ((delta > 0) == WheelUpZoomsIn)
    vc.ZoomIn(MainView());
  else
    vc.ZoomOut(MainView());
  if (over) {
    // The centre that maps the pointer's pixel to the anchor again.
    const TViewRec& v = MainView();
    // ViewToCanvasAxis with a zero centre gives the pointer's canvas offset from the view centre
    // at the new scale; subtracting it from the anchor gives the centre that places the anchor
    // back under the pointer.
    vc.SetCenter(MainView(),
                 CheckedSub(anchor.X, ViewToCanvasAxis(p.x(), v.ViewCenterX, v.Scale, 0)),
                 CheckedSub(anchor.Y, ViewToCanvasAxis(p.y(), v.ViewCenterY, v.Scale, 0)));
  }
  // The final clamp can move the centre, so at the edge of the layers' bounds the anchor may drift
  // from the pointer.
  AfterViewChange();
  box->Render();
}

bool TRasFrame::FrameWheel(const QPoint& globalPos, int delta) {
  QWidget* f = QApplication::focusWidget();
  // Returning false lets the event go on to the layer list when it has the focus; a delta of zero,
  // such as a purely horizontal wheel, is not taken either.
  if (delta == 0 || (f && pnlLayerList->isAncestorOf(f))) return false;
  // A view at the end of its range stays as it is.
  actions_->RunQuiet([&] { WheelZoom(globalPos, delta); });
  return true;
}

void TRasFrame::wheelEvent(QWheelEvent* e) {
  if (FrameWheel(e->globalPosition().toPoint(), e->angleDelta().y()))
    e->accept();
  else
    e->ignore();
}

void TRasFrame::CenterPointer(TBasePaintboxRender* box) {
  // Moves the system pointer to the middle of the box.
  QCursor::setPos(box->mapToGlobal(QPoint(box->width() / 2, box->height() / 2)));
}

void TRasFrame::SyncScrollBars() {
  const bool saved = Locked();
  // The lock makes ScrollBarsToView return when setValue reports a change, so setting the bars
  // does not feed back into the view; the earlier lock state is restored afterwards.
  SetLocked(true);
  // The bar value is the centre's fraction of the scroll range times the bar maximum, e.g. centre
  // 400 in 0..800 with max 100 gives 50; an empty range gives 0, and the clamp keeps the cast to
  // int defined.
  const auto position = [](int32_t centre, int32_t low, int32_t high, int max) {
    const int64_t extent = std::abs(static_cast<int64_t>(high) - low);
    if (extent == 0) return 0;
    const double v = std::nearbyint(static_cast<double>(static_cast<int64_t>(centre) - low) /
                                    static_cast<double>(extent) * max);
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
  };
  VScrollBar1->setValue(position(MainView().CenterY, view_.ScrollRect.Top, view_.ScrollRect.Bottom,
                                 std::max(VScrollBar1->maximum(), 1)));
  HScrollBar1->setValue(position(MainView().CenterX, view_.ScrollRect.Left, view_.ScrollRect.Right,
                                 std::max(HScrollBar1->maximum(), 1)));
  SetLocked(saved);
}

void TRasFrame::ScrollBarsToView() {
  if (Locked() || Layers().empty()) return;
  // The inverse of SyncScrollBars' position, e.g. value 50 of 100 over 0..800 gives 400.
  const auto centre = [](int pos, int max, int32_t low, int32_t high) {
    const double extent = std::abs(static_cast<double>(high) - low);
    return RoundToInt32(static_cast<long double>(pos) / max * extent + low);
  };
  MainView().CenterY = centre(VScrollBar1->value(), std::max(VScrollBar1->maximum(), 1),
                              view_.ScrollRect.Top, view_.ScrollRect.Bottom);
  MainView().CenterX = centre(HScrollBar1->value(), std::max(HScrollBar1->maximum(), 1),
                              view_.ScrollRect.Left, view_.ScrollRect.Right);
  // The centre is not clamped here, and the home window is dropped so that a resize no longer
  // refits it.
  ViewController().SetCenter(MainView(), MainView().CenterX, MainView().CenterY);
  view_.HomeWindow.reset();
  RenderCurrent();
}

void TRasFrame::ViewportResized(TBasePaintboxRender* box) {
  // The view's pictures of the old size were freed: they go back to the
  // system once the resizing has stopped.
  if (!freeMemoryTimer_) {
    // Created once; each resize restarts it, so memory is returned 500 ms after the last resize,
    // whichever box changed size.
    freeMemoryTimer_ = new QTimer(this);
    freeMemoryTimer_->setSingleShot(true);
    freeMemoryTimer_->setInterval(500);
    connect(freeMemoryTimer_, &QTimer::timeout, this, [] { ReturnFreedMemory(); });
  }
  freeMemoryTimer_->start();
  // Only the current page's box with a positive size refits the main view.
  if (box != CurrentBox() || box->width() < 1 || box->height() < 1) return;
  // Right after a Home command the home window is fitted again (the first
  // Home runs before the window is maximised). Otherwise the scale and the
  // centre stay and only the visible part grows or shrinks: fitting the
  // old visible part into the new size shrank the picture on every
  // maximise and restore.
  actions_->RunQuiet([&] {
    if (view_.HomeWindow) {
      const TRect home = *view_.HomeWindow;
      ViewController().SetViewWindow(MainView(), home, box->width(), box->height());
      AfterViewChange();
      // Set again because AfterViewChange cleared it; the next resize refits the same window.
      view_.HomeWindow = home;
    } else {
      ViewController().ResizeView(MainView(), box->width(), box->height());
      AfterViewChange();
    }
  });
}

void TRasFrame::RefreshClick() {
  const TRasViewControler& vc = ViewController();
  TBasePaintboxRender* box = CurrentBox();
  bool resized = false;
  // Both large boxes' bitmaps follow their sizes, but only the current one renders again.
  if (MainView().ViewWidth != box->width() || MainView().ViewHeight != box->height()) {
    for (TBasePaintboxRender* b : {pbRas, pbRas1}) {
      if (b->HasRenderBitmap()) b->RenderBitmap().SetSize(b->width(), b->height());
    }
    resized = true;
  }
  vc.SetViewSize(MainView(), box->width(), box->height());
  if (resized) box->Render();
  if (NavView().ViewWidth != pbRasSmall->width() || NavView().ViewHeight != pbRasSmall->height())
    vc.SetViewSize(NavView(), pbRasSmall->width(), pbRasSmall->height());
  AfterViewChange();
  // The navigator always renders again, whether or not its size changed.
  pbRasSmall->Render();
}

void TRasFrame::PageChange() {
  if (CurrentPage() == kPageAllLayers) {
    // The scroll range follows the page: all layer bounds here, the active layer's rectangle
    // below; with no active layer the old range stays.
    manager_->GetImagesBounds(&Layers(), view_.ScrollRect);
  } else if (const PRasImage layer = ActiveLayer()) {
    manager_->GetImageRect(&Layers(), ActiveLayerIndex(), view_.ScrollRect);
    (void)layer;
  }
  TBasePaintboxRender* box = CurrentBox();
  ViewController().SetViewSize(MainView(), box->width(), box->height());
  AfterViewChange();
  box->Render();
}

// ---- pointer on the main canvas (Free Mode; the other tool modes hook in here)

void TRasFrame::pbRasMouseDown(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                               Qt::KeyboardModifiers m, int x, int y) {
  // A click on the picture takes the keys and the wheel back from the
  // layers panel or the opacity box.
  setFocus(Qt::MouseFocusReason);
  // Kept for FreeModeMouseUp, which ignores gestures made with Shift, Ctrl or Alt.
  pointer_.Shift = m;
  actions_->RunQuiet([&] { tools_->MouseDown(s, b, bs, m, x, y); });
}

void TRasFrame::pbRasMouseMove(TBasePaintboxRender* s, Qt::MouseButton, Qt::MouseButtons bs,
                               Qt::KeyboardModifiers m, int x, int y) {
  // A click on the picture takes the keys and the wheel back from the
  // layers panel or the opacity box.
  setFocus(Qt::MouseFocusReason);
  pointer_.Shift = m;
  actions_->RunQuiet([&] { tools_->MouseMove(s, bs, m, x, y); });
  if (DebugMode()) SetStatusText(0, TrFormat("PbRas(%1,%2)", x, y));
  // Pixel read-out only when there are layers to show.
  if (!Layers().empty()) ShowPixelStatus(s, x, y);
}

void TRasFrame::pbRasMouseUp(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons,
                             Qt::KeyboardModifiers m, int x, int y) {
  // A zoom or pan past the view's range leaves the view as it was; the
  // tools' actions run on the same guarded path.
  actions_->RunQuiet([&] { tools_->MouseUp(s, b, m, x, y); });
  // The gesture's step ends with its button.
  if (History* h = Doc().GetHistory()) h->Close();
}

void TRasFrame::FreeModeMouseUp(TBasePaintboxRender* box, Qt::MouseButton button) {
  if (Layers().empty() || !ActiveLayer()) return;
  const TRasViewControler& vc = ViewController();
  // A click moves at most 5 view pixels on each axis between press and release; anything more is a
  // drag.
  const bool click = std::abs(box->UpX - box->DownX) <= 5 && std::abs(box->UpY - box->DownY) <= 5;
  const TPoint d = vc.ViewToCanvas(MainView(), box->DownX, box->DownY);
  const TPoint u = vc.ViewToCanvas(MainView(), box->UpX, box->UpY);
  if (!Alone(pointer_.Shift)) return;
  if (click) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const bool inCanvas =
        u.X >= 0 && u.Y >= 0 && u.X < WorkCanvas().wWidth && u.Y < WorkCanvas().wHeight;
    // A click inside the work canvas shows the active layer's frame in every tool mode except Free
    // Mode, and any click outside it hides the frame.
    const bool show = inCanvas && ToolMode() != kFreeMode;
    if (show != display_.ShowActLyrFrame) SetShowActLyrFrame(show);
    if (ToolMode() != kFreeMode || !inCanvas) return;
    vc.SetCenter(MainView(), u);
    AfterViewChange();
    if (button == Qt::LeftButton)
      vc.ZoomIn(MainView());
    else
      vc.ZoomOut(MainView());
    box->Render();
    // The clicked point is now at the view centre, so moving the pointer there keeps it over the
    // same canvas point.
    CenterPointer(box);
    return;
  }
  if (button == Qt::LeftButton) {
    if (Locked()) return;
    vc.FitWindow(MainView(),
                 vc.ViewRectToCanvas(MainView(), box->DownX, box->DownY, box->UpX, box->UpY));
    AfterViewChange();
    box->Render();
  } else if (button == Qt::RightButton) {
    // The centre moves against the drag in canvas units, e.g. a drag of 30 canvas pixels to the
    // right moves CenterX 30 to the left, so the picture follows the pointer.
    vc.SetCenter(MainView(), MainView().CenterX - (u.X - d.X), MainView().CenterY - (u.Y - d.Y));
    AfterViewChange();
    box->Render();
  }
}

// ---- navigator

void TRasFrame::pbRasSmallMouseMove(TBasePaintboxRender*, Qt::MouseButton, Qt::MouseButtons bs,
                                    Qt::KeyboardModifiers, int x, int y) {
  if (Layers().empty()) return;
  actions_->RunQuiet([&] {
    const TRasViewControler& vc = ViewController();
    const TPoint c = vc.ViewToCanvas(NavView(), x, y);
    SetStatusText(1, TrFormat("(%1,%2)", c.X, c.Y));
    // Holding the right button drags the main view's centre across the navigator.
    if (bs & Qt::RightButton) {
      vc.SetCenter(MainView(), c);
      AfterViewChange();
      RenderCurrent();
    }
  });
}

void TRasFrame::pbRasSmallMouseUp(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons,
                                  Qt::KeyboardModifiers, int, int) {
  setFocus();
  if (b != Qt::LeftButton || Layers().empty()) return;
  actions_->RunQuiet([&] {
    const TRasViewControler& vc = ViewController();
    // A drag needs more than 5 pixels on both axes; a thin drag counts as a click and centres the
    // main view on the release point.
    if (std::abs(s->UpX - s->DownX) > 5 && std::abs(s->UpY - s->DownY) > 5) {
      vc.FitWindow(MainView(), vc.ViewRectToCanvas(NavView(), s->DownX, s->DownY, s->UpX, s->UpY));
      AfterViewChange();
    } else {
      vc.SetCenter(MainView(), vc.ViewToCanvas(NavView(), s->UpX, s->UpY));
      AfterViewChange();
    }
    RenderCurrent();
  });
}

}  // namespace tv::app
