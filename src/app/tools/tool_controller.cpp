// The pointer handlers of the main canvas: button down arms a tool, moves
// drive its outline or its stamps, button up runs its click or drag action.
#include "app/tools/tool_controller.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "app/context/editor_context.h"
#include "app/i18n/tr.h"
#include "app/tools/canvas_part_render.h"
#include "app/tools/tool_registry.h"
#include "app/widgets/paintbox_render.h"
#include "engine/polygon_math.h"
#include "engine/raster.h"
#include "engine/reduced_levels.h"
#include "engine/shape_decoder.h"
#include "engine/view_control.h"
#include "model/document/layer_geometry.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

namespace {

// With a tool chosen the plain left button uses it; Shift means the same
// and Ctrl the other colour or direction.
bool IsToolButton(ShiftKind k) {
  // Right and Shift+Right do not arm tools; MouseUp uses them for picking, panning and layer
  // dragging.
  return k == ShiftKind::Left || k == ShiftKind::ShiftLeft || k == ShiftKind::CtrlLeft;
}

// These outlines are built from the layer's rectangle at button down and redrawn by MoveOutline.
bool IsLayerRect(OutlineKind o) {
  return o == OutlineKind::LayerRect || o == OutlineKind::TurnedLayerRect ||
         o == OutlineKind::ScaledLayerRect;
}

// The test is half-open, so the right and bottom edges are outside: a 100-wide rectangle at 0
// holds x from 0 to 99.
bool Inside(const TRect& r, TPoint p) {
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

// Asks the shape decoder for the corners of an unturned rectangle centred on r. The buffer is
// sized to 4 and trimmed to the count it reports.
std::vector<TPoint> RectOutline(const TRect& r) {
  int32_t count = 0;
  std::vector<TPoint> pts(4);
  TShapeDecoder().RectPoints({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, r.Right - r.Left,
                             r.Bottom - r.Top, 0, count, pts.data());
  pts.resize(static_cast<size_t>(count));
  return pts;
}

}  // namespace

ShiftKind ClassifyShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Alt is kept in the mask so that Alt+Left classifies as Other; all other modifier bits are
  // dropped.
  const auto mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // The button set must match exactly, so left and right pressed together classify as Other.
  if (buttons == Qt::LeftButton) {
    if (mods == Qt::NoModifier) return ShiftKind::Left;
    if (mods == Qt::ShiftModifier) return ShiftKind::ShiftLeft;
    if (mods == Qt::ControlModifier) return ShiftKind::CtrlLeft;
  } else if (buttons == Qt::RightButton) {
    if (mods == Qt::NoModifier) return ShiftKind::Right;
    if (mods == Qt::ShiftModifier) return ShiftKind::ShiftRight;
  }
  return ShiftKind::Other;
}

TToolController::TToolController(EditorContext& ctx, ToolHost& host)
    : ctx_(ctx), host_(host), all_(MakeTools(*this)) {
  // byMode_ maps each mode number to its tool. It grows on demand with null holes, so ToolOf is a
  // bounds-checked index; a later tool with the same Id replaces an earlier one.
  for (const auto& t : all_) {
    const auto id = static_cast<size_t>(t->Info().Id);
    if (byMode_.size() <= id) byMode_.resize(id + 1, nullptr);
    byMode_[id] = t.get();
  }
  // The built-in brush is the source until PreparePainting takes a library brush.
  Settings().Brush.SetSource(*TBrushSettings::BuiltInBrush());
}

TToolController::~TToolController() = default;

TTool* TToolController::ToolOf(int mode) const {
  return mode >= 0 && static_cast<size_t>(mode) < byMode_.size()
             ? byMode_[static_cast<size_t>(mode)]
             : nullptr;
}

// Free Mode has no gesture tool, even though a tool is registered for mode 0.
TTool* TToolController::GestureTool() const { return Mode() == tmFree ? nullptr : ToolOf(Mode()); }

void TToolController::SetToolMode(int mode) {
  ToolHost& h = host_;
  // Each switch first resets to Free Mode: frames on, settings page 0, no override cursor. A
  // refused switch therefore leaves a plain Free Mode.
  mode_ = tmFree;
  h.MainBox()->SetDrawMode(TDrawMode::dmFrame);
  h.ActiveLayerBox()->SetDrawMode(TDrawMode::dmFrame);
  if (OnShowSettings) OnShowSettings(0);
  // Qt stacks override cursors, so popping until none remains clears every one left behind.
  QApplication::restoreOverrideCursor();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  const TTool* tool = ToolOf(mode);
  // With no layers, or a mode with no tool, the mode stays Free and the hint panel is cleared.
  if (ctx_.Layers().empty() || !tool) {
    ctx_.SetStatusText(2, QString());
    return;
  }
  const ToolInfo& info = tool->Info();
  // mode_ is set before PreparePainting, which reads it to keep the eraser's mask on show.
  mode_ = mode;
  if (info.Cursor) QApplication::setOverrideCursor(tool->Cursor());
  if (!info.LayerFrame) h.SetShowActLyrFrame(false);
  // The layer may move or grow past the work canvas.
  if (info.LeavesWorkCanvas && h.Display().WorkCanvasOn) h.SetWorkCanvasOn(false);
  if (info.Paint) PreparePainting();
  if (info.Page == ToolPage::ActiveLayer) h.ShowActiveLayerPage();
  // Only rubber-band tools keep dmFrame; every other tool turns the boxes' drawing off.
  const TDrawMode dm = info.RubberBand ? TDrawMode::dmFrame : TDrawMode::dmNone;
  h.MainBox()->SetDrawMode(dm);
  h.ActiveLayerBox()->SetDrawMode(dm);
  if (info.LayerFrame) h.SetShowActLyrFrame(true);
  // An empty Hint clears panel 2 without calling Tr.
  ctx_.SetStatusText(2, *info.Hint ? Tr(info.Hint) : QString());
}

void TToolController::PreparePainting() {
  ToolHost& h = host_;
  // Paint modes clear the mask and alpha bits of the active layer's display and keep the other
  // bits.
  uint8_t display = h.Display().ActLyrDisplay & static_cast<uint8_t>(~(adMask | adAlpha));
  // The eraser's holes are in the mask: it stays on show.
  if (mode_ == tmEraser) display |= adMask;
  h.SetActLyrDisplay(display);
  TToolSettings& s = Settings();
  // A library brush is taken at most once per controller, and never over a brush already chosen.
  // While the library is empty, each paint mode tries again.
  if (!libraryBrushTaken_ && !s.Brush.Chosen()) {
    // The library's start brush, once it has brushes.
    if (const TRasImage* b = ChooseStartBrush(h.BrushList())) {
      s.Brush.SetSource(*b);
      s.Brush.Build(s.Size, s.Strength, s.ForeColor);
      libraryBrushTaken_ = true;
    }
  }
  // Paint modes open settings page 1.
  if (OnShowSettings) OnShowSettings(1);
}

Bitmap* TToolController::TargetBitmap() const {
  const PRasImage layer = ctx_.ActiveLayer();
  if (!layer) return nullptr;
  // With PaintOnMask set, the result is the mask, which is null when the layer has none.
  return ctx_.PaintOnMask() ? layer->Mask.get() : layer->Image.get();
}

// Maps one viewport point into all three spaces. For example, canvas (200, 150) with the layer at
// (50, 30) gives layer (150, 120); without an active layer, Layer equals Canvas.
ToolEvent TToolController::MakeEvent(TPoint view) const {
  ToolEvent e;
  e.View = view;
  e.Canvas = ViewController().ViewToCanvas(host_.MainView(), view.X, view.Y);
  e.Layer = e.Canvas;
  if (const PRasImage layer = ctx_.ActiveLayer())
    e.Layer = {e.Canvas.X - layer->Left, e.Canvas.Y - layer->Top};
  // Increase follows shift_ as set by the last down or move.
  e.Increase = shift_ != ShiftKind::CtrlLeft;
  return e;
}

// ---- outlines

void TToolController::XorPolygon(const std::vector<TPoint>& points, int dx, int dy) {
  // At least two points and a canvas with pixels are needed. Otherwise nothing is drawn and
  // outlineRect_ keeps its last value.
  if (!box_ || points.size() < 2 || !box_->Canvas().HasPixels()) return;
  Bitmap& canvas = box_->Canvas();
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (size_t i = 0; i < points.size(); ++i) {
    const TPoint a{points[i].X + dx, points[i].Y + dy};
    // The modulo closes the polygon by joining the last point to the first.
    const TPoint& n = points[(i + 1) % points.size()];
    DrawLine(canvas, a, {n.X + dx, n.Y + dy}, clLime, PenMode::Xor);
    l = std::min(l, a.X), t = std::min(t, a.Y), r = std::max(r, a.X), b = std::max(b, a.Y);
  }
  // The shifted bounds, grown by one pixel, are kept so that RenderCanvasRect can add them to its
  // repaint.
  outlineRect_ = QRect(QPoint(l - 1, t - 1), QPoint(r + 1, b + 1));
  box_->CanvasChanged(outlineRect_);
}

void TToolController::XorRect(TPoint a, TPoint b) {
  if (!box_ || !box_->Canvas().HasPixels()) return;
  // The corners are normalised and the rectangle includes both: (5, 5) to (2, 8) frames (2, 5, 6,
  // 9).
  const TRect r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                std::max(a.Y, b.Y) + 1};
  FrameRect(box_->Canvas(), r, clYellow, PenMode::Xor);
  box_->CanvasChanged(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

// The outline is kept in view pixels and drawn at its down position. downView_ is recorded as its
// place, so the first MoveOutline erases it there.
void TToolController::ShowOutline(std::vector<TPoint> points) {
  outline_ = std::move(points);
  outlineShown_ = !outline_.empty();
  if (outlineShown_) {
    XorPolygon(outline_, 0, 0);
    outlineAt_ = downView_;
  }
}

std::vector<TPoint> TToolController::RotatedOutline(int, int y, int* degrees) const {
  if (!outlineShown_) return {};
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  TPolygonOperate::PolygonBounds(outline_, l, t, r, b);
  // Integer division truncates toward zero, so 2 pixels give 0 degrees. The turn is about the
  // centre of the outline's bounds.
  const int a = (y - downView_.Y) / 3;
  // With Angle 30 and 90 pixels of downward travel, a is 30 and the reported angle is 0.
  if (degrees) {
    const PRasImage layer = ctx_.ActiveLayer();
    *degrees = ((layer ? layer->Angle : 0) - a) % 360;
  }
  std::vector<TPoint> pts = outline_;
  TPolygonOperate::RotatePolygon(pts, (l + r) / 2, (t + b) / 2, static_cast<int16_t>(a % 360));
  return pts;
}

std::vector<TPoint> TToolController::ResizedOutline(int, int y, double* factor) const {
  if (!outlineShown_) return {};
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  TPolygonOperate::PolygonBounds(outline_, l, t, r, b);
  const int32_t h = b - t;
  // The factor compares the outline's height plus the pointer's travel with the height. Height 200
  // and 50 pixels down give 250 / 200 = 1.25. Moving 200 or more pixels up gives zero or less, and
  // a flat outline gives -1.
  const double f = h > 0 ? static_cast<double>(h + (y - downView_.Y)) / h : -1;
  if (factor) *factor = f;
  if (f <= 0) return {};
  std::vector<TPoint> pts = outline_;
  for (TPoint& p : pts) {
    // Scaling is about the top-left corner (l, t), which stays in place.
    p.X = static_cast<int32_t>(std::nearbyint((p.X - l) * f)) + l;
    p.Y = static_cast<int32_t>(std::nearbyint((p.Y - t) * f)) + t;
  }
  return pts;
}

void TToolController::MoveOutline(int x, int y) {
  // A repaint of the box wipes the outline and forgets its position.
  TPoint& last = outlineAt_;
  // kNoOutline, set at button down, means there is nothing on screen to erase yet.
  const bool drawn = last.X != kNoOutline.X || last.Y != kNoOutline.Y;
  const TTool* tool = GestureTool();
  // A Shift+Right layer drag always moves the plain rectangle, whatever tool is chosen.
  const OutlineKind kind = layerDrag_ || !tool ? OutlineKind::LayerRect : tool->Info().Outline;
  switch (kind) {
    case OutlineKind::TurnedLayerRect: {
      int deg = 0;
      // The previous turned outline is erased by drawing it again from the last pointer position,
      // before the new one is drawn.
      if (drawn) XorPolygon(RotatedOutline(last.X, last.Y, nullptr), 0, 0);
      XorPolygon(RotatedOutline(x, y, &deg), 0, 0);
      ctx_.SetStatusText(3, TrFormat("Degree:%1", deg));
      break;
    }
    case OutlineKind::ScaledLayerRect: {
      double f = 0;
      if (drawn) XorPolygon(ResizedOutline(last.X, last.Y, nullptr), 0, 0);
      const std::vector<TPoint> pts = ResizedOutline(x, y, &f);
      // -1 marks an unusable factor, which the resize tool treats as no gesture.
      resizeFactor_ = f > 0 ? f : -1;
      XorPolygon(pts, 0, 0);
      if (f > 0) {
        int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        TPolygonOperate::PolygonBounds(outline_, l, t, r, b);
        // The status shows the unscaled outline's canvas size times f: 400 x 300 at 1.25 reads
        // (500 x 375).
        const TRect c = ViewController().ViewRectToCanvas(host_.MainView(), l, t, r, b);
        ctx_.SetStatusText(
            3, TrFormat("(%1 x %2)", static_cast<int>(std::nearbyint((c.Right - c.Left) * f)),
                        static_cast<int>(std::nearbyint((c.Bottom - c.Top) * f))));
      }
      break;
    }
    default:
      // The plain rectangle is redrawn shifted by the pointer's travel from the down point.
      if (drawn) XorPolygon(outline_, last.X - downView_.X, last.Y - downView_.Y);
      XorPolygon(outline_, x - downView_.X, y - downView_.Y);
      break;
  }
  // The position is remembered so the next move can erase exactly what was drawn.
  last = {x, y};
}

// ---- pointer

void TToolController::MouseDown(TBasePaintboxRender* box, Qt::MouseButton button,
                                Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x,
                                int y) {
  // The gesture state is reset before any early return, so an aborted press leaves nothing armed.
  EditorContext& ctx = ctx_;
  ToolHost& h = host_;
  box_ = box;
  outlineShown_ = false;
  outline_.clear();
  dragging_ = false;
  layerDrag_ = false;
  resizeFactor_ = 0;
  StampsInGesture = 0;
  outlineAt_ = kNoOutline;
  if (ctx.Layers().empty()) return;
  // If layers exist but none is active, the first layer becomes active.
  if (!ctx.ActiveLayer()) ctx.SetActiveLayer(0);
  const PRasImage layer = ctx.ActiveLayer();
  if (!layer) return;
  downView_ = {x, y};
  stampPoint_ = {x, y};
  firstMove_ = true;
  // The pressed button is added to the set being classified.
  shift_ = ClassifyShift(buttons | button, mods);
  const TPoint p = ViewController().ViewToCanvas(h.MainView(), x, y);
  if (Mode() != tmFree) {
    // A tool gesture on a hidden layer makes the layer visible first.
    if (!layer->Visible) {
      layer->Visible = true;
      ctx.LayersChanged();
    }
    dragging_ = IsToolButton(shift_);
  }
  layerHit_ = Inside(ImageRect(*layer), p);
  layerDrag_ = shift_ == ShiftKind::ShiftRight && layerHit_;
  if (layerDrag_ || dragging_) {
    // The undo copy is saved before the tool's Down runs, even when Down then disarms the gesture.
    ctx.SaveUndo(layer);
    if (!h.Display().ShowActLyrFrame) h.SetShowActLyrFrame(true);
    box->Paint();
  }
  const auto layerOutline = [&] {
    const TRect r = ViewController().CanvasRectToView(h.MainView(), ImageRect(*layer));
    return RectOutline(r);
  };
  // On the active-layer page a paint stroke takes the foreground colour
  // (plain or with Shift) and the background colour with Ctrl (a mono brush changes),
  // and every paint mode needs the layer under the pointer.
  const bool layerPage = box == h.ActiveLayerBox();
  // The layer page counts only when the press is on the active-layer box.
  TTool* tool = GestureTool();
  const OutlineKind outline = tool ? tool->Info().Outline : OutlineKind::None;
  if (dragging_ && layerPage && tool && tool->Info().Paint) {
    const TToolSettings& s = Settings();
    // Recolour returns true when the brush changed, and the host is then told.
    if (Settings().Brush.Recolour(shift_ == ShiftKind::CtrlLeft ? s.BackColor : s.ForeColor))
      h.BrushRecoloured();
    if (!layerHit_) dragging_ = false;
  }
  if (dragging_) {
    // Down has the last say; a false result disarms the gesture.
    if (tool && !tool->Down(MakeEvent({x, y}), layerHit_)) dragging_ = false;
    if (dragging_ && IsLayerRect(outline)) {
      ShowOutline(layerOutline());
    } else if (dragging_ && (outline == OutlineKind::BrushCircle ||
                             (outline == OutlineKind::BrushCircleOnLayerPage && layerPage))) {
      // The radius is half the brush size converted to view pixels, truncated.
      const int32_t radius = static_cast<int32_t>(
          ViewController().CanvasLenToView(h.MainView(), static_cast<uint32_t>(Settings().Size)) /
          2);
      int32_t count = 0;
      // The buffer is sized to kShapePointCapacity and trimmed to the decoder's count.
      std::vector<TPoint> pts(static_cast<size_t>(kShapePointCapacity));
      TShapeDecoder().CirclePoints({x, y}, radius, count, pts.data());
      pts.resize(static_cast<size_t>(count));
      ShowOutline(std::move(pts));
    }
  }
  // A layer drag wins over any tool: the tool is disarmed and the layer's rectangle follows the
  // pointer.
  if (layerDrag_) {
    dragging_ = false;
    ShowOutline(layerOutline());
  }
}

void TToolController::MouseMove(TBasePaintboxRender* box, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers mods, int x, int y) {
  // Moves over another box, or with no button held, are ignored.
  if (box != box_ || !buttons) return;
  shift_ = ClassifyShift(buttons, mods);
  // Re-evaluated on each move, so a modifier change mid-drag can arm or disarm the tool, and an
  // open dialog disarms it.
  dragging_ = IsToolButton(shift_) && Mode() != tmFree && !InDialog;
  bool stamp = false;
  if (!ctx_.Layers().empty()) {
    if (firstMove_) {
      // The first move always stamps and sets the spacing anchor.
      firstMove_ = false;
      stamp = true;
      stampPoint_ = {x, y};
    } else {
      // Stamps are spaced by Smooth view pixels. With Smooth 10, a move of (6, 8), distance 10,
      // stamps and moves the anchor; a move of (3, 4), distance 5, does not.
      const double d = std::hypot(static_cast<double>(x - stampPoint_.X),
                                  static_cast<double>(y - stampPoint_.Y));
      stamp = d >= Settings().Smooth;
      if (stamp) stampPoint_ = {x, y};
    }
  }
  if (layerDrag_ && outlineShown_) {
    MoveOutline(x, y);
  } else if (dragging_) {
    TTool* tool = GestureTool();
    if (!tool) return;
    // Layer-rectangle tools only move their outline, stroke tools act only when a stamp is due,
    // and other tools get every move.
    if (IsLayerRect(tool->Info().Outline)) {
      if (outlineShown_) MoveOutline(x, y);
    } else if (tool->Info().Stroke) {
      if (stamp) {
        ++StampsInGesture;
        tool->Move(MakeEvent({x, y}));
        // The brush circle follows the pointer (a re-render has wiped it).
        if (outlineShown_) MoveOutline(x, y);
      }
    } else {
      tool->Move(MakeEvent({x, y}));
    }
  }
}

void TToolController::PickLayer(TPoint canvas) {
  bool found = false;
  // A hit selects the layer under the point. A miss hides the frame and leaves the active layer as
  // it was.
  const int index = ctx_.Manager().FindImageAt(&ctx_.Layers(), canvas, found);
  if (found && index >= 0) {
    ctx_.SetActiveLayer(index);
    host_.SetShowActLyrFrame(true);
  } else {
    host_.SetShowActLyrFrame(false);
  }
}

void TToolController::MouseUp(TBasePaintboxRender* box, Qt::MouseButton button,
                              Qt::KeyboardModifiers mods, int x, int y) {
  EditorContext& ctx = ctx_;
  ToolHost& h = host_;
  // Releases are ignored while a dialog is open, with no layers, or with no active layer.
  if (InDialog || ctx.Layers().empty() || !ctx.ActiveLayer()) return;
  box_ = box;
  const bool hadOutline = outlineShown_;
  outlineShown_ = false;
  // The repaint wipes the XOR outline before the action runs.
  if (hadOutline) box->Paint();
  // The modifiers of the release decide, as they did for the last move.
  (void)mods;
  const TPoint downV = downView_;
  // A click is a release within 5 view pixels of the down point on each axis: (100, 100) to (104,
  // 96) is a click, and (106, 100) is a drag.
  const bool click = std::abs(x - downV.X) <= 5 && std::abs(y - downV.Y) <= 5;
  const ToolEvent d = MakeEvent(downV);
  const ToolEvent u = MakeEvent({x, y});
  TTool* tool = GestureTool();
  switch (shift_) {
    case ShiftKind::Right:
      h.FreeModeMouseUp(box, button);
      break;
    case ShiftKind::Left:
      // Free Mode keeps the plain button's click-zoom and drag-zoom.
      if (!tool) {
        h.FreeModeMouseUp(box, button);
        break;
      }
      [[fallthrough]];
    case ShiftKind::ShiftLeft:
    case ShiftKind::CtrlLeft:
      // Only an armed gesture runs the tool, and a true result triggers LayersChanged.
      if (!dragging_ || !tool) break;
      if (click ? tool->Click(u) : tool->Drag(d, u)) ctx.LayersChanged();
      break;
    case ShiftKind::ShiftRight:
      if (click) {
        // The active-layer page shows one layer: there is nothing to pick.
        if (box != h.ActiveLayerBox()) PickLayer(u.Canvas);
      } else if (layerDrag_) {
        // The layer moves by the canvas travel; the outline was only feedback.
        if (const PRasImage layer = ctx.ActiveLayer())
          TranslateLayer(*layer, u.Canvas.X - d.Canvas.X, u.Canvas.Y - d.Canvas.Y);
        layerDrag_ = false;
        ctx.LayersChanged();
      } else {
        const TRasViewControler& vc = ViewController();
        TViewRec& v = h.MainView();
        // Any other Shift+Right drag pans. The centre moves against the pointer's canvas travel,
        // so the picture follows the hand.
        vc.SetCenter(v, v.CenterX - (u.Canvas.X - d.Canvas.X),
                     v.CenterY - (u.Canvas.Y - d.Canvas.Y));
        h.AfterViewChange();
        box->Render();
      }
      break;
    case ShiftKind::Other:
      break;
  }
  // The gesture ends disarmed in every case.
  dragging_ = false;
}

}  // namespace tv::app

namespace tv::app {

void TToolController::RenderCanvasRect(const TRect& canvasRect) {
  ToolHost& h = host_;
  // The screen's reduced copies of the painted layer follow the stamp.
  if (ReducedLevels* levels = h.ScreenLevels()) {
    // In layer pixels, canvas (290, 140, 311, 161) with the layer at (200, 100) becomes (89, 39,
    // 113, 63).
    if (const PRasImage layer = ctx_.ActiveLayer()) {
      // One pixel more on every side, whichever edges the rectangle includes.
      const TRect own{canvasRect.Left - layer->Left - 1, canvasRect.Top - layer->Top - 1,
                      canvasRect.Right - layer->Left + 2, canvasRect.Bottom - layer->Top + 2};
      // Both the image and, where present, the mask are pushed to the reduced levels.
      for (const Bitmap* b : {layer->Image.get(), layer->Mask.get()})
        if (b) levels->Update(*b, own);
    }
  }
  // Both pages re-render only the part the stamp touched.
  const bool allLayers = h.CurrentPage() == kPageAllLayers;
  // The box follows the current page: the main box for all layers, otherwise the active-layer box.
  TBasePaintboxRender* box = allLayers ? h.MainBox() : h.ActiveLayerBox();
  // A canvas pixel shows as 1 / Scale viewport pixels around its mapped
  // point; one canvas pixel more on every side covers the rounding.
  const TViewRec& v = h.MainView();
  TRect r = ViewController().CanvasRectToView(v, canvasRect);
  const double perPixel = v.Scale > 0 ? 1.0 / v.Scale : 1.0;
  // Scale 0.25 gives 4 view pixels per canvas pixel and a margin of 6; Scale 2 gives a margin of
  // 3. The 1e6 cap keeps the int conversion in range.
  const int32_t m = static_cast<int32_t>(std::min(std::ceil(perPixel), 1e6)) + 2;
  r = {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
  // If the partial render fails, the whole box re-renders and the stroke flag stays unset.
  if (!(allLayers ? RenderMainPart(ctx_, h, r) : h.RenderActiveLayerPart(r))) {
    box->Render();
    return;
  }
  // The copy wipes the brush circle too: its last place is repainted.
  const QRect changed = QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)) | outlineRect_;
  // paintingStroke_ is true only for the length of this Paint call.
  paintingStroke_ = true;
  box->Paint(changed);
  paintingStroke_ = false;
}

}  // namespace tv::app
