/*
 * Keeps a caller's TViewRec consistent as its canvas window, viewport size, scale and centre
 * change, and maps points, rectangles and lengths between canvas and viewport. Most setters end in
 * SetVisibleByInvariant, which derives VisibleRect and its size from the centre, the viewport
 * centre and Scale. SetViewWindow and FitWindow first derive Scale from a window rectangle through
 * ChooseScale. Zoom and pan steps compute a new canvas rectangle and hand it to FitWindow, so the
 * scale they set is refitted from that rectangle. The only shared state is the screen size that
 * InitView reads.
 */
#include "engine/view_control.h"

#include <algorithm>
#include <utility>

namespace tv {

namespace {

// These defaults hold until SetScreenSize passes positive values; InitView reads them for the
// world rectangle.
int32_t g_screenWidth = 1024;
int32_t g_screenHeight = 768;

// Step 5 of the window fit: fit the height when the viewport is relatively
// wider than the window, else the width; a scale of 0 becomes 1.
double ChooseScale(int32_t w, int32_t h, int32_t viewW, int32_t viewH) {
  // A 200 x 100 window in a 400 x 100 viewport gives 4 > 2, so the scale is 100 / 100 = 1 and the
  // viewport shows 400 canvas columns around the 200-wide window. A zero h skips the ratio test
  // and uses the width.
  double scale;
  if (h != 0 && static_cast<double>(viewW) / viewH > static_cast<double>(w) / h)
    scale = static_cast<double>(h) / viewH;
  else
    scale = static_cast<double>(w) / viewW;
  // A zero scale would make CanvasToView and CanvasLenToView divide by zero.
  if (scale == 0) scale = 1.0;
  return scale;
}

void SetVisibleByInvariant(TViewRec& v) {
  // Visible edges are the centre plus or minus the half viewport times Scale, with sizes counted
  // inclusively: CenterX 500, ViewCenterX 400 and Scale 1.5 give Left -100, Right 1100 and
  // VisibleWidth 1201.
  const long double s = v.Scale;
  v.VisibleRect.Left = RoundToInt32(v.CenterX - v.ViewCenterX * s);
  v.VisibleRect.Top = RoundToInt32(v.CenterY - v.ViewCenterY * s);
  v.VisibleRect.Right = RoundToInt32(v.CenterX + v.ViewCenterX * s);
  v.VisibleRect.Bottom = RoundToInt32(v.CenterY + v.ViewCenterY * s);
  v.VisibleWidth = CheckedAdd(CheckedSub(v.VisibleRect.Right, v.VisibleRect.Left), 1);
  v.VisibleHeight = CheckedAdd(CheckedSub(v.VisibleRect.Bottom, v.VisibleRect.Top), 1);
}

}  // namespace

void TRasViewControler::SetScreenSize(int32_t width, int32_t height) {
  if (width > 0) g_screenWidth = width;
  if (height > 0) g_screenHeight = height;
}
int32_t TRasViewControler::ScreenWidth() { return g_screenWidth; }
int32_t TRasViewControler::ScreenHeight() { return g_screenHeight; }

const TRasViewControler& ViewController() {
  static const TRasViewControler controller;
  return controller;
}

void TRasViewControler::InitView(TViewRec& v) const {
  // SetViewWindow then sets the viewport to 1024 x 768 with its centre at (512, 384), replacing
  // the screen-sized values written here whenever the world rectangle is valid.
  v.WorldRect = {0, 0, std::max(1024, g_screenWidth), std::max(768, g_screenHeight)};
  v.ViewWidth = g_screenWidth;
  v.ViewHeight = g_screenHeight;
  v.ViewCenterX = v.ViewWidth / 2;
  v.ViewCenterY = v.ViewHeight / 2;
  SetViewWindow(v, v.WorldRect, 1024, 768);
}

void TRasViewControler::SetViewWindow(TViewRec& v, int32_t l, int32_t t, int32_t r, int32_t b,
                                      int32_t w, int32_t h) const {
  TRect rect{l, t, r, b};
  // An invalid rectangle leaves the record untouched.
  if (!IsValidRect(rect)) return;
  NormalizeRect(rect);
  l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // The window grows on both sides to at least 50 canvas pixels.
  if (CheckedSub(r, l) < 50) {
    // Each side gets half the shortfall, rounded down: a width of 10 grows by 20 per side to 50, a
    // width of 11 by 19 per side to 49.
    const int32_t d = CheckedSub(50, CheckedSub(r, l)) / 2;
    l = CheckedSub(l, d);
    r = CheckedAdd(r, d);
  }
  if (CheckedSub(b, t) < 50) {
    const int32_t d = CheckedSub(50, CheckedSub(b, t)) / 2;
    t = CheckedSub(t, d);
    b = CheckedAdd(b, d);
  }
  v.WindowRect = {l, t, r, b};
  const int32_t ww = CheckedAbs(CheckedSub(r, l));
  const int32_t wh = CheckedAbs(CheckedSub(b, t));
  // A zero viewport size becomes 1 so that ChooseScale never divides by zero.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  v.ViewWidth = w;
  v.ViewHeight = h;
  v.Scale = ChooseScale(ww, wh, w, h);
  // The centre is the integer midpoint, truncated toward zero.
  v.CenterX = CheckedAdd(l, r) / 2;
  v.CenterY = CheckedAdd(t, b) / 2;
  v.ViewCenterX = w / 2;
  v.ViewCenterY = h / 2;
  SetVisibleByInvariant(v);
}

void TRasViewControler::FitWindow(TViewRec& v, int32_t l, int32_t t, int32_t r, int32_t b) const {
  TRect rect{l, t, r, b};
  if (!IsValidRect(rect)) return;
  NormalizeRect(rect);
  l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // Only the far edge moves.
  if (CheckedSub(r, l) < 50) r = CheckedAdd(l, 50);
  if (CheckedSub(b, t) < 50) b = CheckedAdd(t, 50);
  v.WindowRect = {l, t, r, b};
  const int32_t ww = CheckedAbs(CheckedSub(r, l));
  const int32_t wh = CheckedAbs(CheckedSub(b, t));
  // Unlike SetViewWindow, the viewport size and its centre are kept, so the window is refitted
  // into the current viewport.
  if (v.ViewWidth == 0) v.ViewWidth = 1;
  if (v.ViewHeight == 0) v.ViewHeight = 1;
  v.Scale = ChooseScale(ww, wh, v.ViewWidth, v.ViewHeight);
  v.CenterX = CheckedAdd(l, r) / 2;
  v.CenterY = CheckedAdd(t, b) / 2;
  SetVisibleByInvariant(v);
}

void TRasViewControler::SetViewSize(TViewRec& v, int32_t w, int32_t h) const {
  if (w < 1 || h < 1) return;
  // The window and the centre are kept; only the scale changes so that the window fits the new
  // viewport.
  const int32_t ww = CheckedAbs(CheckedSub(v.WindowRect.Right, v.WindowRect.Left));
  const int32_t wh = CheckedAbs(CheckedSub(v.WindowRect.Bottom, v.WindowRect.Top));
  v.ViewWidth = w;
  v.ViewHeight = h;
  v.Scale = ChooseScale(ww, wh, w, h);
  v.ViewCenterX = w / 2;
  v.ViewCenterY = h / 2;
  SetVisibleByInvariant(v);
}

void TRasViewControler::ResizeView(TViewRec& v, int32_t w, int32_t h) const {
  if (w < 1 || h < 1) return;
  v.ViewWidth = w;
  v.ViewHeight = h;
  v.ViewCenterX = w / 2;
  v.ViewCenterY = h / 2;
  SetVisibleByInvariant(v);
  v.WindowRect = v.VisibleRect;
}

void TRasViewControler::SetScale(TViewRec& v, double s) const {
  v.Scale = s;
  // The requested scale only sizes a window around the centre; SetViewWindow derives Scale from
  // that window again, so the 50-pixel minimum can override it: 0.01 in a 1000 x 800 viewport
  // gives a 10 x 8 window, grown to 50 x 50, and a stored scale of 50 / 800 = 0.0625.
  const double hw = s * v.ViewWidth / 2;
  const double hh = s * v.ViewHeight / 2;
  const TRect r{CheckedAdd(RoundToInt32(-hw), v.CenterX), CheckedAdd(RoundToInt32(-hh), v.CenterY),
                CheckedAdd(RoundToInt32(hw), v.CenterX), CheckedAdd(RoundToInt32(hh), v.CenterY)};
  SetViewWindow(v, r, v.ViewWidth, v.ViewHeight);
}

void TRasViewControler::ZoomIn(TViewRec& v) const {
  // Halving stops at 50 / ViewHeight, so the viewport still spans about 50 canvas rows, in line
  // with the window minimum.
  v.Scale = std::max(50.0 / v.ViewHeight, v.Scale / 2);
  // The whole viewport, bottom edge passed first, is mapped at the new scale; ViewRectToCanvas
  // orders the corners, and FitWindow then refits Scale from that rectangle.
  const TRect r = ViewRectToCanvas(v, 0, v.ViewHeight, v.ViewWidth, 0);
  v.VisibleRect = r;
  v.VisibleWidth = CheckedAbs(CheckedSub(r.Right, r.Left));
  v.VisibleHeight = CheckedAbs(CheckedSub(r.Bottom, r.Top));
  v.WindowRect = r;
  FitWindow(v, v.WindowRect);
}

void TRasViewControler::ZoomOut(TViewRec& v) const {
  v.Scale = std::min(100.0, v.Scale * 2);
  const TRect r = ViewRectToCanvas(v, 0, v.ViewHeight, v.ViewWidth, 0);
  v.VisibleRect = r;
  v.VisibleWidth = CheckedAbs(CheckedSub(r.Right, r.Left));
  v.VisibleHeight = CheckedAbs(CheckedSub(r.Bottom, r.Top));
  // A degenerate visible rectangle keeps the previous window, so FitWindow refits that one
  // instead.
  if (v.VisibleWidth > 0 && v.VisibleHeight > 0) v.WindowRect = r;
  FitWindow(v, v.WindowRect);
}

namespace {

// Moves the visible rectangle along one axis by `delta` (the step, signed)
// and refits the view around it.
void Shift(int32_t& low, int32_t& high, int32_t& centre, int32_t delta) {
  low = CheckedAdd(low, delta);
  high = CheckedAdd(high, delta);
  // Only the edges and the centre move here; each caller copies the result to WindowRect and calls
  // FitWindow, which recomputes Scale and VisibleRect.
  centre = CheckedAdd(low, high) / 2;
}

// The smaller of half the window and three fifths of the visible extent.
int32_t PanStep(int32_t windowLow, int32_t windowHigh, int32_t visibleExtent) {
  // The fifth is taken before multiplying: a window 0..1000 and a visible width of 1201 give
  // min(500, 240 * 3 = 720) = 500.
  return std::min(CheckedSub(windowHigh, windowLow) / 2, CheckedMul(visibleExtent / 5, 3));
}

int32_t HorizontalStep(const TViewRec& v) {
  return PanStep(v.WindowRect.Left, v.WindowRect.Right, v.VisibleWidth);
}
int32_t VerticalStep(const TViewRec& v) {
  return PanStep(v.WindowRect.Top, v.WindowRect.Bottom, v.VisibleHeight);
}

}  // namespace

void TRasViewControler::PanLeft(TViewRec& v) const {
  Shift(v.VisibleRect.Left, v.VisibleRect.Right, v.CenterX, CheckedNeg(HorizontalStep(v)));
  v.WindowRect = v.VisibleRect;
  FitWindow(v, v.WindowRect);
}

void TRasViewControler::PanRight(TViewRec& v) const {
  Shift(v.VisibleRect.Left, v.VisibleRect.Right, v.CenterX, HorizontalStep(v));
  v.WindowRect = v.VisibleRect;
  FitWindow(v, v.WindowRect);
}

void TRasViewControler::PanUp(TViewRec& v) const {
  Shift(v.VisibleRect.Top, v.VisibleRect.Bottom, v.CenterY, CheckedNeg(VerticalStep(v)));
  v.WindowRect = v.VisibleRect;
  FitWindow(v, v.WindowRect);
}

void TRasViewControler::PanDown(TViewRec& v) const {
  Shift(v.VisibleRect.Top, v.VisibleRect.Bottom, v.CenterY, VerticalStep(v));
  v.WindowRect = v.VisibleRect;
  FitWindow(v, v.WindowRect);
}

void TRasViewControler::SetCenter(TViewRec& v, int32_t x, int32_t y) const {
  // Half extents are truncated, so an odd extent shrinks by one: 0..1201 recentred keeps 600 on
  // each side, extent 1200. Scale, VisibleWidth and VisibleHeight are not updated here.
  const int32_t hw = CheckedSub(v.VisibleRect.Right, v.VisibleRect.Left) / 2;
  const int32_t hh = CheckedSub(v.VisibleRect.Bottom, v.VisibleRect.Top) / 2;
  v.CenterX = x;
  v.CenterY = y;
  v.VisibleRect = {CheckedSub(x, hw), CheckedSub(y, hh), CheckedAdd(x, hw), CheckedAdd(y, hh)};
  v.WindowRect = v.VisibleRect;
}

void TRasViewControler::ClampCenter(TViewRec& v, TRect r) const {
  // Normalizing first keeps each lower bound at or below its upper bound, as std::clamp requires.
  NormalizeRect(r);
  v.CenterX = std::clamp(v.CenterX, r.Left, r.Right);
  v.CenterY = std::clamp(v.CenterY, r.Top, r.Bottom);
  SetCenter(v, v.CenterX, v.CenterY);
}

TPoint TRasViewControler::ViewToCanvas(const TViewRec& v, int32_t x, int32_t y) const {
  return {ViewToCanvasAxis(x, v.ViewCenterX, v.Scale, v.CenterX),
          ViewToCanvasAxis(y, v.ViewCenterY, v.Scale, v.CenterY)};
}

TPoint TRasViewControler::CanvasToView(const TViewRec& v, int32_t x, int32_t y) const {
  return {CanvasToViewAxis(x, v.CenterX, v.Scale, v.ViewCenterX),
          CanvasToViewAxis(y, v.CenterY, v.Scale, v.ViewCenterY)};
}

TRect TRasViewControler::ViewRectToCanvas(const TViewRec& v, int32_t x1, int32_t y1, int32_t x2,
                                          int32_t y2) const {
  const TPoint a = ViewToCanvas(v, x1, y1);
  const TPoint b = ViewToCanvas(v, x2, y2);
  // The corners may come in any order and the result is normalized, which ZoomIn and ZoomOut rely
  // on when they pass the bottom edge first.
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TRect TRasViewControler::CanvasRectToView(const TViewRec& v, int32_t x1, int32_t y1, int32_t x2,
                                          int32_t y2) const {
  // An invalid rectangle maps to a fixed 10 x 10 rectangle at the viewport origin instead of being
  // converted.
  if (!IsValidRect({x1, y1, x2, y2})) return {0, 0, 10, 10};
  const TPoint a = CanvasToView(v, x1, y1);
  const TPoint b = CanvasToView(v, x2, y2);
  TRect r{a.X, a.Y, b.X, b.Y};
  NormalizeRect(r);
  return r;
}

uint32_t TRasViewControler::ViewLenToCanvas(const TViewRec& v, uint32_t n) const {
  return RoundToUInt32(static_cast<long double>(n) * static_cast<long double>(v.Scale));
}

uint32_t TRasViewControler::CanvasLenToView(const TViewRec& v, uint32_t n) const {
  const uint32_t r = RoundToUInt32(static_cast<long double>(n) / static_cast<long double>(v.Scale));
  // Never 0, even for n = 0, so a mapped length covers at least one viewport pixel.
  return r == 0 ? 1 : r;
}

bool TRasViewControler::IsValidRect(const TRect& r) {
  // Each coordinate is halved before subtracting: Left -2000000000 and Right 2000000000 halve to a
  // difference of 2000000000, beyond the limit, so that rectangle is refused.
  const int64_t dx = int64_t{r.Right / 2} - r.Left / 2;
  const int64_t dy = int64_t{r.Bottom / 2} - r.Top / 2;
  if (dx > 1073741823 || dx < -1073741823 || dy > 1073741823 || dy < -1073741823) return false;
  for (int32_t c : {r.Left, r.Top, r.Right, r.Bottom})
    if (c == INT32_MIN || c == INT32_MAX) return false;
  return true;
}

void TRasViewControler::NormalizeRect(TRect& r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
}

bool TRasViewControler::RectsTouch(const TRect& r1, const TRect& r2) {
  const auto in = [](const TRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
  };
  // R2's bottom-left corner must lie strictly below R1's top edge.
  if (r2.Left >= r1.Left && r2.Left <= r1.Right && r2.Bottom > r1.Top && r2.Bottom <= r1.Bottom)
    return true;
  // The other three corners of r2 are tested with inclusive bounds on every side.
  if (in(r1, r2.Left, r2.Top) || in(r1, r2.Right, r2.Top) || in(r1, r2.Right, r2.Bottom))
    return true;
  // Failing that, any corner of r1 inside r2 counts, which covers r2 enclosing r1.
  return in(r2, r1.Left, r1.Top) || in(r2, r1.Right, r1.Top) || in(r2, r1.Left, r1.Bottom) ||
         in(r2, r1.Right, r1.Bottom);
}

}  // namespace tv
