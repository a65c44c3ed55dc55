// The transform between canvas pixels and viewport pixels. Callers own their
// TViewRec; TRasViewControler only computes on the record handed to it.
// Integer arithmetic is checked: an overflow or an out-of-range rounding
// throws ArithmeticError and leaves the fields written so far.
#pragma once
#include <cstdint>

#include "engine/checked.h"
#include "engine/geometry.h"

namespace tv {

struct TViewRec {
  TRect WorldRect;
  TRect WindowRect;
  TRect VisibleRect;
  int32_t VisibleWidth = 0;
  int32_t VisibleHeight = 0;
  int32_t CenterX = 0;
  int32_t CenterY = 0;
  int32_t ViewWidth = 0;
  int32_t ViewHeight = 0;
  int32_t ViewCenterX = 0;
  int32_t ViewCenterY = 0;
  double Scale = 1.0;  // canvas pixels per viewport pixel
};

class TRasViewControler {
 public:
  // The screen size behind InitView's default (the GUI sets the real one).
  static void SetScreenSize(int32_t width, int32_t height);
  static int32_t ScreenWidth();
  static int32_t ScreenHeight();

  void InitView(TViewRec& v) const;
  void SetViewWindow(TViewRec& v, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t w, int32_t h) const;
  void SetViewWindow(TViewRec& v, const TRect& r, int32_t w, int32_t h) const {
    SetViewWindow(v, r.Left, r.Top, r.Right, r.Bottom, w, h);
  }
  void FitWindow(TViewRec& v, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
  void FitWindow(TViewRec& v, const TRect& r) const {
    FitWindow(v, r.Left, r.Top, r.Right, r.Bottom);
  }
  void SetViewSize(TViewRec& v, int32_t w, int32_t h) const;
  // A viewport of w x h that keeps the scale and the centre; the window
  // becomes the part now visible (a resized editor window).
  void ResizeView(TViewRec& v, int32_t w, int32_t h) const;
  void SetScale(TViewRec& v, double s) const;
  void ZoomIn(TViewRec& v) const;
  void ZoomOut(TViewRec& v) const;
  void PanLeft(TViewRec& v) const;
  void PanRight(TViewRec& v) const;
  void PanUp(TViewRec& v) const;
  void PanDown(TViewRec& v) const;
  void SetCenter(TViewRec& v, int32_t x, int32_t y) const;
  void SetCenter(TViewRec& v, TPoint p) const { SetCenter(v, p.X, p.Y); }
  void ClampCenter(TViewRec& v, TRect r) const;

  TPoint ViewToCanvas(const TViewRec& v, int32_t x, int32_t y) const;
  TPoint CanvasToView(const TViewRec& v, int32_t x, int32_t y) const;
  TRect ViewRectToCanvas(const TViewRec& v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  TRect CanvasRectToView(const TViewRec& v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  TRect CanvasRectToView(const TViewRec& v, const TRect& r) const {
    return CanvasRectToView(v, r.Left, r.Top, r.Right, r.Bottom);
  }
  uint32_t ViewLenToCanvas(const TViewRec& v, uint32_t n) const;
  uint32_t CanvasLenToView(const TViewRec& v, uint32_t n) const;

  static bool IsValidRect(const TRect& r);
  static void NormalizeRect(TRect& r);
  static bool RectsTouch(const TRect& r1, const TRect& r2);
};

// The process's view controller (stateless).
const TRasViewControler& ViewController();

// One coordinate of ViewToCanvas: Round((x - viewCentre) * scale) + centre,
// in extended precision. Shared with the painters' column tables.
inline int32_t ViewToCanvasAxis(int32_t x, int32_t viewCentre, double scale, int32_t centre) {
  const int32_t d = CheckedSub(x, viewCentre);
  return CheckedAdd(RoundToInt32(static_cast<long double>(d) * static_cast<long double>(scale)),
                    centre);
}
inline int32_t CanvasToViewAxis(int32_t x, int32_t centre, double scale, int32_t viewCentre) {
  const int32_t d = CheckedSub(x, centre);
  return CheckedAdd(RoundToInt32(static_cast<long double>(d) / static_cast<long double>(scale)),
                    viewCentre);
}

}  // namespace tv
