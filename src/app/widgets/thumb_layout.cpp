/*
 * Computes the geometry of the thumbnail list without touching any widget. It picks a reference
 * image and one of three modes (a grid of thumb-sized cells, natural image sizes, or fixed cells
 * fitted to the panel), sets the view's scale and window, places each cell in layout units while
 * counting rows and columns, and centres the view for the scroll position. The helpers after it
 * take the view and cells stored in the result and turn them into pixel rectangles, visibility
 * tests and hit tests. An ArithmeticError from the view controller leaves Placed false rather than
 * passing the exception on.
 */
#include "app/widgets/thumb_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/checked.h"

namespace tv::app {

namespace {

constexpr int32_t kCellGap = 10;  // pixels between cells in every mode

const TRasViewControler& VC() { return ViewController(); }

int32_t RoundHalfEven(double v) { return RoundToInt32(static_cast<long double>(v)); }

// Negative pixel counts become 0 before the conversion to unsigned.
int32_t Len(const TViewRec& v, int32_t pixels) {
  return static_cast<int32_t>(VC().ViewLenToCanvas(v, static_cast<uint32_t>(std::max(pixels, 0))));
}

}  // namespace

ThumbLayout LayoutThumbs(const ThumbLayoutInput& in) {
  ThumbLayout out;
  const int32_t W = in.PanelWidth, H = in.PanelHeight, I = in.InnerSpace;
  const int32_t TW = in.ThumbWidth, TH = in.ThumbHeight;
  if (W <= 0 || H <= 0 || in.Images.empty()) return out;
  const bool vertical = !in.Strip;

  // Reference: the first item with the widest (vertical) or tallest (strip) image.
  size_t ref = 0;
  int32_t M = 0;
  for (size_t i = 0; i < in.Images.size(); ++i) {
    const int32_t m = vertical ? in.Images[i].Width : in.Images[i].Height;
    if (m > M) M = m, ref = i;
  }
  // Every image without a size: the result stays not placed.
  if (M <= 0) return out;
  const int32_t refW = in.Images[ref].Width, refH = in.Images[ref].Height;

  try {
    TViewRec& v = out.View;
    VC().InitView(v);
    VC().SetViewSize(v, W, H);
    int32_t cellW = 0, cellH = 0;  // grid cell in layout units
    int32_t cw = 0, ch = 0;        // fixed cell in pixels
    if (in.MultiRows) {
      out.Mode = ThumbMode::Grid;
      // The ratio of the reference image's extent to the thumb extent, e.g. M = 300 with TW = 30
      // gives 10.
      VC().SetScale(v, static_cast<double>(M) / (vertical ? TW : TH));
      cellW = Len(v, TW);
      cellH = Len(v, TH);
    } else if (in.DifferentSize) {
      out.Mode = ThumbMode::NaturalSize;
      // max(1, ...) keeps the divisor positive when the panel is no wider than twice the inner
      // space.
      VC().SetScale(v, static_cast<double>(M) / std::max(1, vertical ? W - 2 * I : H - 2 * I));
    } else {
      out.Mode = ThumbMode::Fixed;
      VC().SetScale(v, 1.0);
      if (vertical) {
        cw = std::max(1, W - 2 * I);
        // refW is M here, so it is positive. Example: W = 200, I = 10 gives cw = 180, and a 400 x
        // 300 reference gives ch = 300 / 400 * 180 = 135.
        ch = RoundHalfEven(static_cast<double>(refH) / refW * cw);
      } else {
        ch = std::max(1, H - 2 * I);
        cw = RoundHalfEven(static_cast<double>(refW) / std::max(1, refH) * ch);
      }
      cw = std::max(cw, 1);
      ch = std::max(ch, 1);
    }
    out.CellPixelWidth = cw;
    out.CellPixelHeight = ch;

    const int32_t g = Len(v, I);
    out.Gap = g;
    // The window starts at -g in both directions; ScrollMinX and ScrollMinY record that origin.
    VC().SetViewWindow(v, -g, -g, Len(v, W) - g - 1, Len(v, H) - g - 1, W, H);
    out.ScrollMinX = -g;
    out.ScrollMinY = -g;

    // x and y walk in panel pixels; each cell's position is the canvas point they map to.
    int32_t x = I, y = I;
    out.Cells.resize(in.Images.size());
    for (size_t n = 0; n < in.Images.size(); ++n) {
      const int32_t i = static_cast<int32_t>(n);
      TThumbCell& c = out.Cells[n];
      TPoint p = VC().ViewToCanvas(v, x, y);
      switch (out.Mode) {
        case ThumbMode::Grid:
          c.Width = cellW;
          c.Height = cellH;
          if (vertical) {
            // Wraps when the next thumb would reach the edge. Example: W = 200, I = 10, TW = 30:
            // items sit at x = 10, 50, 90, 130, 170; at i = 4, 170 + 30 >= 200, so a new row
            // starts and ColCount becomes 4, the size of the first row.
            if (i > 0 && x + TW >= W) {
              ++out.RowCount;
              if (out.ColCount == 1) out.ColCount = i;
              x = I;
              y += TH + kCellGap;
              // The point was mapped before the wrap, so it is mapped again at the new row's
              // start.
              p = VC().ViewToCanvas(v, x, y);
            }
            x += TW + kCellGap;
          } else {
            if (i > 0 && y + TH >= H) {
              ++out.ColCount;
              if (out.RowCount == 1) out.RowCount = i;
              y = I;
              x += TW + kCellGap;
              p = VC().ViewToCanvas(v, x, y);
            }
            y += TH + kCellGap;
          }
          break;
        case ThumbMode::NaturalSize:
          // One item per row, so RowCount ends as the item count; cells are never smaller than the
          // thumb size.
          ++out.RowCount;
          c.Width = std::max(in.Images[n].Width, TW);
          c.Height = std::max(in.Images[n].Height, TH);
          if (vertical)
            y += static_cast<int32_t>(VC().CanvasLenToView(v, static_cast<uint32_t>(c.Height))) +
                 kCellGap;
          else
            x += static_cast<int32_t>(VC().CanvasLenToView(v, static_cast<uint32_t>(c.Width))) +
                 kCellGap;
          break;
        case ThumbMode::Fixed:
          ++out.RowCount;
          c.Width = cw;
          c.Height = ch;
          if (vertical)
            y += ch + kCellGap;
          else
            x += cw + kCellGap;
          break;
      }
      c.Left = p.X;
      c.Top = p.Y;
      // The largest leading edge seen becomes the scroll extent's end.
      if (vertical)
        out.ScrollMaxY = std::max(out.ScrollMaxY, c.Top);
      else
        out.ScrollMaxX = std::max(out.ScrollMaxX, c.Left);
    }

    // Scroll: position 0 shows the start, Max brings the last row's leading edge to the start.
    const double pos = in.ScrollPosition;
    // At least 1, so the division below never divides by zero.
    const double mx = std::max(in.ScrollMax, 1);
    if (vertical) {
      // Example: ScrollMaxY = 990, ScrollMinY = -10, pos = 25, mx = 50, VisibleHeight = 400, g =
      // 10: 1000 * 25 / 50 + 200 - 10 = 690.
      const int32_t cy =
          RoundHalfEven((static_cast<double>(out.ScrollMaxY) - out.ScrollMinY) * pos / mx +
                        v.VisibleHeight / 2.0) -
          g;
      VC().SetCenter(v, v.CenterX, cy);
    } else {
      const int32_t cx =
          RoundHalfEven((static_cast<double>(out.ScrollMaxX) - out.ScrollMinX) * pos / mx +
                        v.VisibleWidth / 2.0) -
          g;
      VC().SetCenter(v, cx, v.CenterY);
    }
    out.Placed = true;
  } catch (const ArithmeticError&) {
    out.Placed = false;
  }
  return out;
}

TRect CellRect(const TThumbCell& c) { return {c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}; }

TRect CellPixelRect(const TViewRec& view, const TThumbCell& c) {
  return VC().CanvasRectToView(view, CellRect(c));
}

bool IsCellVisible(const TViewRec& view, const TThumbCell& c) {
  // Touching the visible rectangle counts as visible.
  return TRasViewControler::RectsTouch(view.VisibleRect, CellRect(c));
}

int CellAt(const TViewRec& view, const std::vector<TThumbCell>& cells, int32_t x, int32_t y) {
  try {
    const TPoint p = VC().ViewToCanvas(view, x, y);
    for (size_t i = 0; i < cells.size(); ++i) {
      const TThumbCell& c = cells[i];
      // Right and bottom edges excluded; the first cell that matches wins, and a failed conversion
      // also gives -1.
      if (p.X >= c.Left && p.X < c.Left + c.Width && p.Y >= c.Top && p.Y < c.Top + c.Height)
        return static_cast<int>(i);
    }
  } catch (const ArithmeticError&) {
  }
  return -1;
}

TRect CheckPixelRect(const TViewRec& view, const TThumbCell& c) {
  // Sixteen pixels turned into layout units at the view's scale, then mapped back to pixels with
  // the cell's position.
  const int32_t s = Len(view, 16);
  return VC().CanvasRectToView(view, c.Left, c.Top, c.Left + s, c.Top + s);
}

TRect MaskPixelRect(const TViewRec& view, const TThumbCell& c) {
  const int32_t s = Len(view, 30);
  // s / 2 rounds down, so an odd s gives a square one unit shorter than it is wide.
  const int32_t cy = c.Top + c.Height / 2;
  const int32_t left = c.Left + 5;
  return VC().CanvasRectToView(view, left, cy - s / 2, left + s, cy + s / 2);
}

bool InPictureCentre(const TViewRec& view, const TThumbCell& c, int32_t x, int32_t y) {
  const TPoint centre = VC().CanvasToView(view, c.Left + c.Width / 2, c.Top + c.Height / 2);
  // A third of the cell's shorter side in pixels: a 90 x 60 pixel cell gives a radius of 20.
  const double radius =
      VC().CanvasLenToView(view, static_cast<uint32_t>(std::max(0, std::min(c.Width, c.Height)))) /
      3.0;
  return std::hypot(static_cast<double>(x - centre.X), static_cast<double>(y - centre.Y)) < radius;
}

int32_t ScrollPositionFor(const ThumbLayout& layout, int index, bool strip, int32_t scrollMax) {
  if (index < 0 || static_cast<size_t>(index) >= layout.Cells.size()) return 0;
  const int32_t extent = strip ? layout.ScrollMaxX : layout.ScrollMaxY;
  // A zero extent (everything at the start) always gives position 0.
  if (extent == 0) return 0;
  const TThumbCell& c = layout.Cells[static_cast<size_t>(index)];
  const double start = (strip ? c.Left : c.Top) + layout.Gap;
  // Example: Top = 490, Gap = 10, extent = 990, scrollMax = 50: 500 / 990 * 50 = 25.25, rounded to
  // 25, then clamped to 0..scrollMax.
  const int32_t p = RoundHalfEven(start / extent * scrollMax);
  return std::clamp(p, 0, scrollMax);
}

int32_t WheelStep(int32_t scrollMax, int32_t rowCount) {
  // Example: Max 50 with 7 rows gives 7; with 100 rows, 50 div 100 = 0, raised to 1.
  return std::max(scrollMax / std::max(rowCount, 1), 1);
}

}  // namespace tv::app
