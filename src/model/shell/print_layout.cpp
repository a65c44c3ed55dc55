/*
 * Pure integer and floating arithmetic for the print preview and the printer, all in printer
 * pixels. FitFactor gives the scale at which the picture fills one page, and the percent size
 * multiplies it by Percent / 100. LayoutPageGrid picks the grid from the input. LayoutPageRects
 * and PrintPagePieces then take that grid with the same input, so the grid is computed first and
 * passed to both. Wide intermediate values are held in 64 bits and brought back to int32 by Sat or
 * RoundToInt, which clamp instead of wrapping. The step-and-repeat helpers rewrite a
 * StepRepeatValues in place.
 */
#include "model/shell/print_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {

namespace {

// Clamps to the int32 range, so a product such as (PW - OV) c that does not fit ends at the
// nearest bound instead of wrapping around.
int32_t Sat(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Fewest pages of `page` units, neighbours sharing `overlap`, that reach
// `length`: n page + ... with (page - overlap)(n - 1) + page >= length.
int32_t PagesToCover(int64_t length, int64_t page, int64_t overlap) {
  // Example: length 250, page 100, overlap 10 gives step 90 and 1 + (150 + 89) / 90 = 3 pages,
  // since 90 * 2 + 100 = 280 >= 250. The step is at least 1, so an overlap as large as the page
  // cannot divide by zero.
  if (page <= 0 || length <= page) return 1;
  const int64_t step = std::max<int64_t>(1, page - overlap);
  return Sat(1 + (length - page + step - 1) / step);
}

// The described count for a size of g pages: 1 up to one page, otherwise g
// rounded up. A hair above a whole number (floating noise, far below one
// printer pixel) is not a page of its own.
int32_t PercentPagesFor(double g) {
  // The negated test also sends NaN to 1. For example, 2.3 gives 3, while 2.0000000001 gives
  // ceil(1.9999999991) = 2.
  if (!(g > 1.0 + 1e-9)) return 1;
  return RoundToInt(std::ceil(g - 1e-9));
}

// The scale for the percent size: Percent 100 is the fit scale and 200 is twice it. It is 0 when
// any size is not positive.
double PercentScale(const PrintLayoutInput& in) {
  return in.Percent * FitFactor(in.PW, in.PH, in.BW, in.BH) / 100.0;
}

}  // namespace

int32_t RoundToInt(double v) {
  // std::nearbyint rounds in the current mode, which is to-nearest-even by default (2.5 gives 2,
  // 3.5 gives 4). The bounds are checked on the rounded double before the cast, because converting
  // an out-of-range double to int32 is undefined.
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

double FitFactor(int32_t pw, int32_t ph, int32_t bw, int32_t bh) {
  // Example: on a 1000 x 1500 page, a 2000 x 1000 picture fails 1000 * 1000 >= 2000 * 1500, so the
  // factor is 1000 / 2000 = 0.5. The products are 64-bit, so large sizes do not overflow.
  if (bw <= 0 || bh <= 0 || pw <= 0 || ph <= 0) return 0.0;
  // PW / PH >= BW / BH  <=>  PW BH >= BW PH for positive sizes.
  if (static_cast<int64_t>(pw) * bh >= static_cast<int64_t>(bw) * ph)
    return static_cast<double>(ph) / bh;
  return static_cast<double>(pw) / bw;
}

// Example: for PH 7016, 0.02 * 7016 = 140.32, which rounds to 140.
int32_t LayoutMargin(int32_t pw, int32_t ph) { return RoundToInt(0.02 * std::max(pw, ph)); }

int32_t OverlapMaximum(int32_t pw, int32_t ph) { return std::max(pw, ph) / 10; }

PageGrid LayoutPageGrid(const PrintLayoutInput& in) {
  PageGrid grid;
  // The default 1 x 1 grid is returned for any size that is not positive. It is also kept for fit
  // and step-and-repeat. A negative overlap counts as 0 here.
  if (in.PW <= 0 || in.PH <= 0 || in.BW <= 0 || in.BH <= 0) return grid;
  const int32_t ov = std::max(0, in.Overlap);
  switch (in.Size) {
    case PrintSize::FitToPage:
    case PrintSize::StepRepeat:
      break;
    case PrintSize::OriginalSize:
      // Example: BW 2000 and PW 1000 give 2000 / 1000 + 1 = 3, and with overlap 100 PagesToCover
      // also gives 1 + 1899 / 900 = 3. With BW 1900, both counts give 2.
      grid.Across = std::max(in.BW / in.PW + 1, PagesToCover(in.BW, in.PW, ov));
      grid.Down = std::max(in.BH / in.PH + 1, PagesToCover(in.BH, in.PH, ov));
      break;
    case PrintSize::Percent: {
      const double s = PercentScale(in);
      // Here g is the scaled picture in page widths. A picture that fits one page both ways keeps
      // 1 x 1 and ignores the overlap.
      grid.Across = PercentPagesFor(in.BW * s / in.PW);
      grid.Down = PercentPagesFor(in.BH * s / in.PH);
      if (grid.Across > 1 || grid.Down > 1) {
        // The preview's pages must hold the scaled picture ...
        grid.Across = std::max(grid.Across, PagesToCover(RoundToInt(in.BW * s), in.PW, ov));
        grid.Down = std::max(grid.Down, PagesToCover(RoundToInt(in.BH * s), in.PH, ov));
        // ... and the printer's tiles, counted in picture pixels, the picture.
        const int32_t tw = std::max(1, RoundToInt(in.PW / s));
        const int32_t th = std::max(1, RoundToInt(in.PH / s));
        const int32_t o = RoundToInt(ov / s);
        if (grid.Across > 1) grid.Across = std::max(grid.Across, PagesToCover(in.BW, tw, o));
        if (grid.Down > 1) grid.Down = std::max(grid.Down, PagesToCover(in.BH, th, o));
      }
      break;
    }
  }
  return grid;
}

std::vector<TRect> LayoutPageRects(const PrintLayoutInput& in, PageGrid grid) {
  std::vector<TRect> rects;
  // Fit and step-and-repeat print everything on one page.
  if (in.Size == PrintSize::FitToPage || in.Size == PrintSize::StepRepeat) {
    rects.push_back(Rect(0, 0, in.PW - 1, in.PH - 1));
    return rects;
  }
  // The overlap is used as given, unlike the grid's clamped copy.
  const int64_t ov = in.Overlap;
  // Taking max(0, ...) makes a negative count reserve nothing, and the loops then add no
  // rectangle.
  rects.reserve(static_cast<size_t>(std::max(0, grid.Across)) * std::max(0, grid.Down));
  for (int32_t r = 0; r < grid.Down; ++r) {
    for (int32_t c = 0; c < grid.Across; ++c) {
      // Example: PW 1000 and overlap 100 put column 2 at 1800..2799.
      const int64_t l = (in.PW - ov) * c;
      const int64_t t = (in.PH - ov) * r;
      rects.push_back(Rect(Sat(l), Sat(t), Sat(l + in.PW - 1), Sat(t + in.PH - 1)));
    }
  }
  return rects;
}

TRect StepRepeatCell(const StepRepeatValues& sr, int32_t i, int32_t j) {
  // Example: Left 0, ThumbW 800, SpaceX 10: cell 1 spans 810 to 1610 (exclusive).
  const int64_t l = sr.Left + (static_cast<int64_t>(sr.ThumbW) + sr.SpaceX) * i;
  const int64_t t = sr.Top + (static_cast<int64_t>(sr.ThumbH) + sr.SpaceY) * j;
  return Rect(Sat(l), Sat(t), Sat(l + sr.ThumbW), Sat(t + sr.ThumbH));
}

TRect PreviewPictureRect(const PrintLayoutInput& in) {
  const double f = FitFactor(in.PW, in.PH, in.BW, in.BH);
  switch (in.Size) {
    case PrintSize::FitToPage: {
      // The half size is taken before scaling, so an odd width loses one pixel. For example, BW
      // 2001 with f 0.5 gives round(1000 * 0.5) = 500. When f is 0, the rectangle collapses to the
      // page centre.
      const int32_t hw = RoundToInt((in.BW / 2) * f);
      const int32_t hh = RoundToInt((in.BH / 2) * f);
      const int32_t cx = in.PW / 2, cy = in.PH / 2;
      return Rect(cx - hw, cy - hh, cx + hw, cy + hh);
    }
    case PrintSize::Percent: {
      const double s = PercentScale(in);
      return Rect(0, 0, RoundToInt(in.BW * s), RoundToInt(in.BH * s));
    }
    case PrintSize::OriginalSize:
    case PrintSize::StepRepeat:
      break;
  }
  return Rect(0, 0, in.BW, in.BH);
}

void StepRepeatCountsFromLengths(StepRepeatValues& sr, int32_t pw, int32_t ph) {
  const int64_t dx = static_cast<int64_t>(sr.ThumbW) + sr.SpaceX;
  const int64_t dy = static_cast<int64_t>(sr.ThumbH) + sr.SpaceY;
  // Example: PW 4960, Left 100, ThumbW 800, SpaceX 10 give 4860 / 810 = 6. Each result is at least
  // 1, even when Left lies beyond the page.
  sr.XNum = dx > 0 ? Sat(std::max<int64_t>(1, (pw - static_cast<int64_t>(sr.Left)) / dx)) : 1;
  sr.YNum = dy > 0 ? Sat(std::max<int64_t>(1, (ph - static_cast<int64_t>(sr.Top)) / dy)) : 1;
}

void StepRepeatAutoAlign(StepRepeatValues& sr, int32_t pw, int32_t ph) {
  // The counts are raised to 1 and stored before they are used as divisors.
  sr.XNum = std::max(1, sr.XNum);
  sr.YNum = std::max(1, sr.YNum);
  // Example: PW 4960, Left 100, XNum 6, SpaceX 10 give (4960 - 200 - 50) / 6 = 785.
  const int64_t w =
      pw - 2 * static_cast<int64_t>(sr.Left) - (sr.XNum - 1) * static_cast<int64_t>(sr.SpaceX);
  const int64_t h =
      ph - 2 * static_cast<int64_t>(sr.Top) - (sr.YNum - 1) * static_cast<int64_t>(sr.SpaceY);
  sr.ThumbW = Sat(std::max<int64_t>(0, w / sr.XNum));
  sr.ThumbH = Sat(std::max<int64_t>(0, h / sr.YNum));
}

std::vector<PrintPiece> PrintPagePieces(const PrintLayoutInput& in, PageGrid grid, int32_t page,
                                        bool test_mode, bool show_outline) {
  std::vector<PrintPiece> pieces;
  const int32_t bw = in.BW, bh = in.BH;
  // Across < 1 returns early, before it could be a divisor. The page number is split row by row
  // into column c and row r.
  if (bw <= 0 || bh <= 0 || in.PW <= 0 || in.PH <= 0 || grid.Across < 1) return pieces;
  const int32_t c = page % grid.Across;
  const int32_t r = page / grid.Across;
  const double f = FitFactor(in.PW, in.PH, bw, bh);
  const TRect whole = Rect(0, 0, bw, bh);
  switch (in.Size) {
    case PrintSize::FitToPage:
      // Fit draws the whole picture into the preview's rectangle.
      pieces.push_back({whole, PreviewPictureRect(in), false, {}});
      break;
    case PrintSize::OriginalSize: {
      // One picture pixel per printer pixel, with the same page origins as LayoutPageRects. The
      // source is clipped to the picture, so a page past its edge gets no piece.
      const int64_t x0 = static_cast<int64_t>(in.PW - in.Overlap) * c;
      const int64_t y0 = static_cast<int64_t>(in.PH - in.Overlap) * r;
      const int64_t x1 = std::min<int64_t>(x0 + in.PW, bw);
      const int64_t y1 = std::min<int64_t>(y0 + in.PH, bh);
      if (x1 > x0 && y1 > y0)
        pieces.push_back({Rect(Sat(x0), Sat(y0), Sat(x1), Sat(y1)),
                          Rect(0, 0, Sat(x1 - x0), Sat(y1 - y0)),
                          false,
                          {}});
      break;
    }
    case PrintSize::Percent: {
      const double k = in.Percent * f / 100.0;
      // At up to 100 percent, the picture is drawn whole at the top left, scaled by f P / 100.
      if (in.Percent <= 100) {
        pieces.push_back({whole,
                          Rect(0, 0, RoundToInt(bw * f * in.Percent / 100.0),
                               RoundToInt(bh * f * in.Percent / 100.0)),
                          false,
                          {}});
        break;
      }
      // Picture pixels per page, and the overlap in picture pixels.
      const int64_t tw = std::max(1, RoundToInt(in.PW / k));
      const int64_t th = std::max(1, RoundToInt(in.PH / k));
      const int64_t ov = RoundToInt(in.Overlap / k);
      const int64_t x0 = std::max<int64_t>(1, tw - ov) * c;
      const int64_t y0 = std::max<int64_t>(1, th - ov) * r;
      const int64_t x1 = std::min<int64_t>(x0 + tw, bw);
      const int64_t y1 = std::min<int64_t>(y0 + th, bh);
      if (x1 > x0 && y1 > y0)
        pieces.push_back({Rect(Sat(x0), Sat(y0), Sat(x1), Sat(y1)),
                          Rect(0, 0, RoundToInt((x1 - x0) * k), RoundToInt((y1 - y0) * k)),
                          false,
                          {}});
      break;
    }
    case PrintSize::StepRepeat: {
      const StepRepeatValues& sr = in.StepRepeat;
      // e = ThumbH / BH when BW / BH <= ThumbW / ThumbH, else ThumbW / BW.
      const double e = static_cast<int64_t>(bw) * sr.ThumbH <= static_cast<int64_t>(sr.ThumbW) * bh
                           ? static_cast<double>(sr.ThumbH) / bh
                           : static_cast<double>(sr.ThumbW) / bw;
      const int32_t hw = RoundToInt(bw / 2.0 * e);
      const int32_t hh = RoundToInt(bh / 2.0 * e);
      for (int32_t j = 0; j < sr.YNum; ++j) {
        for (int32_t i = 0; i < sr.XNum; ++i) {
          const TRect cell = StepRepeatCell(sr, i, j);
          const int32_t cx = Sat((static_cast<int64_t>(cell.Left) + cell.Right) / 2);
          const int32_t cy = Sat((static_cast<int64_t>(cell.Top) + cell.Bottom) / 2);
          pieces.push_back(
              {whole, Rect(cx - hw, cy - hh, cx + hw, cy + hh), test_mode && show_outline, cell});
        }
      }
      break;
    }
  }
  return pieces;
}

}  // namespace tv
