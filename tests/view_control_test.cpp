// The view transform: fits, zoom, pan, centring and the mappings.
#include "engine/view_control.h"

#include <gtest/gtest.h>

using namespace tv;

namespace {

// All tests share the one controller that ViewController returns and pass it a fresh record each
// time.
const TRasViewControler& vc = ViewController();

TEST(ViewControl, WindowFitsPadAndChooseTheScale) {
  TViewRec v;
  // The 10-unit window grows to 50 units, so covering the 100-pixel viewport takes 50 / 100 = 0.5
  // canvas units per pixel.
  vc.SetViewWindow(v, 0, 0, 10, 10, 100, 100);
  EXPECT_EQ(v.WindowRect, Rect(-20, -20, 30, 30));
  EXPECT_DOUBLE_EQ(v.Scale, 0.5);

  TViewRec f;
  vc.SetViewWindow(f, 0, 0, 400, 400, 100, 100);
  vc.FitWindow(f, 0, 0, 10, 10);
  EXPECT_EQ(f.WindowRect, Rect(0, 0, 50, 50));  // only the far edge moves

  TViewRec w;
  vc.SetViewWindow(w, 0, 0, 400, 100, 200, 200);
  // The width needs 400 / 200 = 2 and the height 100 / 200 = 0.5; the larger value wins, so the
  // whole window stays in view.
  EXPECT_DOUBLE_EQ(w.Scale, 2.0);
  EXPECT_EQ(w.CenterX, 200);
  EXPECT_EQ(w.CenterY, 50);
  // 200 view pixels at 2 units each cover 400 canvas units about centre 50, from -150 to 250.
  EXPECT_EQ(w.VisibleRect, Rect(0, -150, 400, 250));
  EXPECT_EQ(w.VisibleWidth, 401);
  EXPECT_EQ(w.ViewCenterX, 100);

  // Reversed corners are normalised; a zero viewport becomes 1 x 1.
  TViewRec r;
  // The corners are passed right-bottom first.
  vc.SetViewWindow(r, 400, 100, 0, 0, 0, 0);
  EXPECT_EQ(r.WindowRect, Rect(0, 0, 400, 100));
  EXPECT_EQ(r.ViewWidth, 1);
  EXPECT_EQ(r.ViewHeight, 1);
}

TEST(ViewControl, InitViewShowsTheWorldInA1024x768Viewport) {
  TViewRec v;
  vc.InitView(v);
  EXPECT_EQ(v.ViewWidth, 1024);
  EXPECT_EQ(v.ViewHeight, 768);
  // The world reaches at least 1024 or the screen width, whichever is larger.
  EXPECT_EQ(v.WorldRect.Right, std::max(1024, TRasViewControler::ScreenWidth()));
}

TEST(ViewControl, InvalidWindowsLeaveTheRecordAlone) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 100, 100, 50, 50);
  const TViewRec before = v;
  // A window INT32_MAX wide and a fit spanning 4,000,000,000 units are both ignored.
  vc.SetViewWindow(v, 0, 0, INT32_MAX, 10, 50, 50);
  vc.FitWindow(v, -2000000000, 0, 2000000000, 10);
  EXPECT_EQ(v.WindowRect, before.WindowRect);
  EXPECT_EQ(v.Scale, before.Scale);
  EXPECT_EQ(vc.CanvasRectToView(v, 0, 0, INT32_MAX, 5), Rect(0, 0, 10, 10));
  struct {
    TRect r;
    bool valid;
  } cases[] = {{{0, 0, 10, 10}, true},
               {{-1073741823, 0, 1073741823, 0}, true},
               {{-2147483647, 0, 2147483646, 0}, false},
               {{INT32_MIN, 0, 0, 0}, false},
               {{0, 0, 0, INT32_MAX}, false}};
  // A span from -1073741823 to 1073741823 is accepted, while -2147483647 to 2147483646 and any
  // edge at INT32_MIN or INT32_MAX are not.
  for (const auto& c : cases) EXPECT_EQ(TRasViewControler::IsValidRect(c.r), c.valid);
}

TEST(ViewControl, ZoomStopsAtTheLimits) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 1000, 1000, 500, 500);
  // Thirty steps are more than enough to reach the lower limit, and forty more reach the upper
  // one.
  for (int i = 0; i < 30; ++i) vc.ZoomIn(v);
  EXPECT_DOUBLE_EQ(v.Scale, 0.1);  // 50 canvas pixels across the height
  for (int i = 0; i < 40; ++i) vc.ZoomOut(v);
  EXPECT_DOUBLE_EQ(v.Scale, 100.0);
  // Each step is a factor of two around the unchanged centre.
  TViewRec z;
  vc.SetViewWindow(z, 0, 0, 1000, 1000, 500, 500);
  const double s = z.Scale;
  vc.ZoomIn(z);
  // Zooming in halves the canvas units per pixel, so the picture shows larger.
  EXPECT_DOUBLE_EQ(z.Scale, s / 2);
  EXPECT_EQ(z.CenterX, 500);
  vc.ZoomOut(z);
  EXPECT_DOUBLE_EQ(z.Scale, s);
}

TEST(ViewControl, PanStepIsTheSmallerOfHalfWindowAndThreeFifths) {
  TViewRec v;
  // Half of the 100-unit window is 50 and three fifths of the 101 visible units is about 60, so a
  // pan moves by 50.
  vc.SetViewWindow(v, 0, 0, 100, 100, 101, 101);
  ASSERT_EQ(v.VisibleWidth, 101);
  ASSERT_EQ(v.WindowRect.Right - v.WindowRect.Left, 100);
  const int32_t left = v.VisibleRect.Left;
  vc.PanRight(v);
  EXPECT_EQ(v.VisibleRect.Left, left + 50);
  vc.PanLeft(v);
  EXPECT_EQ(v.VisibleRect.Left, left);
  const int32_t top = v.VisibleRect.Top;
  vc.PanDown(v);  // shows canvas further down
  EXPECT_GT(v.VisibleRect.Top, top);
  vc.PanUp(v);
  EXPECT_EQ(v.VisibleRect.Top, top);
}

TEST(ViewControl, CentreAndClamp) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 200, 100, 200, 100);
  const double s = v.Scale;
  // At scale 1 the 200 x 100 viewport shows 200 x 100 canvas units about the new centre, and the
  // window follows.
  vc.SetCenter(v, 1000, 2000);
  EXPECT_EQ(v.CenterX, 1000);
  EXPECT_EQ(v.VisibleRect, Rect(900, 1950, 1100, 2050));
  EXPECT_EQ(v.WindowRect, v.VisibleRect);
  EXPECT_EQ(v.Scale, s);
  vc.ClampCenter(v, Rect(50, 60, 0, 0));
  EXPECT_EQ(v.CenterX, 50);
  EXPECT_EQ(v.CenterY, 60);
}

TEST(ViewControl, SizeAndScaleChangesKeepTheCentre) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 400, 300, 400, 300);
  // The narrower viewport needs 400 / 200 = 2 units per pixel to keep the 400-unit window in view.
  vc.SetViewSize(v, 200, 300);
  EXPECT_EQ(v.CenterX, 200);
  EXPECT_DOUBLE_EQ(v.Scale, 2.0);  // the window stays fully in view
  vc.SetViewSize(v, 0, 10);        // ignored
  EXPECT_EQ(v.ViewWidth, 200);
  vc.SetScale(v, 1.0);
  EXPECT_DOUBLE_EQ(v.Scale, 1.0);
  EXPECT_EQ(v.CenterX, 200);
}

TEST(ViewControl, MappingsRoundHalfToEvenAndRoundTripAtScaleOne) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 100, 100, 100, 100);
  ASSERT_DOUBLE_EQ(v.Scale, 1.0);
  for (int32_t x = -300; x <= 300; x += 7) {
    const TPoint c = vc.ViewToCanvas(v, x, -x);
    EXPECT_EQ(vc.CanvasToView(v, c.X, c.Y), Point(x, -x));
  }
  TViewRec s4 = v;
  s4.Scale = 4;
  // At scale 4, one canvas unit is 0.25 view pixels, yet the result is 1.
  EXPECT_EQ(vc.CanvasLenToView(s4, 1), 1u);
  TViewRec h = v;
  h.Scale = 0.5;
  EXPECT_EQ(vc.ViewLenToCanvas(h, 3), 2u);  // 1.5 rounds to even
  EXPECT_EQ(vc.ViewLenToCanvas(h, 5), 2u);  // 2.5 rounds to even
  // The corners are given in reverse and come back normalised.
  EXPECT_EQ(vc.ViewRectToCanvas(v, 10, 20, 0, 5), Rect(0, 5, 10, 20));
}

TEST(ViewControl, OverflowStopsWithAnError) {
  TViewRec v;
  vc.SetViewWindow(v, 0, 0, 100, 100, 100, 100);
  // At this scale, 100000 pixels exceed the coordinate range, so the mapping throws instead of
  // wrapping.
  v.Scale = 1e12;
  EXPECT_THROW(vc.ViewToCanvas(v, 100000, 0), ArithmeticError);
  EXPECT_THROW(vc.ViewLenToCanvas(v, 100000), ArithmeticError);
  v.Scale = 1;
  v.CenterX = INT32_MAX - 5;
  EXPECT_THROW(vc.ViewToCanvas(v, 1000, 0), ArithmeticError);
  // Window centres that do not fit stop the fit.
  TViewRec w;
  EXPECT_THROW(vc.SetViewWindow(w, 2000000000, 0, 2000000010, 10, 10, 10), ArithmeticError);
}

TEST(ViewControl, RectsTouch) {
  struct {
    TRect a, b;
    bool touch;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, true},
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true},  // corners meet, edges included
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {-5, -5, 20, 20}, true},  // a inside b
      {{0, 10, 10, 20},
       {0, 0, 10, 10},
       true},  // b's bottom-left on a's top edge: other corners count
      {{0, 0, 10, 10}, {0, 20, 10, 30}, false},
  };
  // Edges count as touching, so rectangles that only meet at a corner or along an edge touch.
  for (const auto& c : cases) EXPECT_EQ(TRasViewControler::RectsTouch(c.a, c.b), c.touch);
}

}  // namespace
