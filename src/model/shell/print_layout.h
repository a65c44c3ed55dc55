// Page layout of a printed picture, in printer pixels ("layout units"):
// the page grid, the page rectangles, where the picture lands in the preview,
// and which part of the picture goes where on each printed page. Pure
// arithmetic shared by the print preview and the printer, so both always
// agree on the page count and the rectangles.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/geometry.h"

namespace tv {

enum class PrintSize : int32_t { FitToPage = 0, OriginalSize = 1, Percent = 2, StepRepeat = 3 };

// The step-and-repeat grid in its stored order (printer pixels but the counts).
struct StepRepeatValues {
  int32_t ThumbW = 0;
  int32_t ThumbH = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t SpaceX = 0;
  int32_t SpaceY = 0;
  int32_t XNum = 0;
  int32_t YNum = 0;
  friend bool operator==(const StepRepeatValues&, const StepRepeatValues&) = default;
};

struct PageGrid {
  int32_t Across = 1;
  int32_t Down = 1;
  int32_t Count() const { return Across * Down; }
  friend bool operator==(const PageGrid&, const PageGrid&) = default;
};

// Everything a layout depends on. PW, PH: printable page; BW, BH: picture.
struct PrintLayoutInput {
  PrintSize Size = PrintSize::FitToPage;
  int32_t PW = 0, PH = 0;
  int32_t BW = 0, BH = 0;
  int32_t Percent = 70;
  int32_t Overlap = 0;
  StepRepeatValues StepRepeat;
};

// Ties to even, saturated to int32 (the layout never needs more).
int32_t RoundToInt(double v);

// The largest scale at which the whole picture fits one page: PH / BH when
// PW / PH >= BW / BH, else PW / BW (compared by cross products, so a square
// picture on a square page is decided exactly).
double FitFactor(int32_t pw, int32_t ph, int32_t bw, int32_t bh);

// round(0.02 * max(PW, PH)): the grey border around the pages in the preview.
int32_t LayoutMargin(int32_t pw, int32_t ph);
// The overlap edit's maximum, max(PW, PH) div 10; its starting value is this div 20.
int32_t OverlapMaximum(int32_t pw, int32_t ph);

// The page grid of a layout. "Original Size" takes BW div PW + 1 pages across
// (so a picture of exactly two page widths gets an empty third page) and
// "Percent" above one page width rounds up to whole pages; either way the
// grid grows further when the overlap would otherwise leave the picture's
// far edge off the last page (both for the preview's layout units and the
// printer's picture pixels).
PageGrid LayoutPageGrid(const PrintLayoutInput& in);

// The page rectangles row by row, inclusive corners: one page (0, 0, PW-1,
// PH-1) for fit and step-and-repeat; for the tiled sizes page (c, r) starts
// at ((PW - OV) c, (PH - OV) r), so neighbours share OV printer pixels.
std::vector<TRect> LayoutPageRects(const PrintLayoutInput& in, PageGrid grid);

// Cell (i, j) of the grid: left Left + (ThumbW + SpaceX) i, top Top +
// (ThumbH + SpaceY) j, ThumbW x ThumbH; right and bottom exclusive.
TRect StepRepeatCell(const StepRepeatValues& sr, int32_t i, int32_t j);

// The rectangle the preview paints the picture into (fit-in, aspect kept),
// right and bottom exclusive: centred with half sizes round((BW div 2) F) for
// fit, (0, 0, round(BW s), round(BH s)) with s = P F / 100 for percent, the
// picture itself for original size. Not used for step-and-repeat (cells).
TRect PreviewPictureRect(const PrintLayoutInput& in);

// "X Num" and "Y Num" after a change of a length: max(1, (PW - Left) div
// (ThumbW + SpaceX)), likewise down; 1 when the divisor is not positive.
void StepRepeatCountsFromLengths(StepRepeatValues& sr, int32_t pw, int32_t ph);
// Auto align: ThumbW := (PW - 2 Left - (XNum - 1) SpaceX) div XNum, ThumbH
// likewise (counts taken as at least 1); a page too small for the margins and
// spaces gives 0, as the edit's minimum would.
void StepRepeatAutoAlign(StepRepeatValues& sr, int32_t pw, int32_t ph);

// One stretch of the picture onto the page. Source and Dest have exclusive
// right and bottom edges. In Test mode Outline marks a rectangle to outline
// instead of a picture to draw.
struct PrintPiece {
  TRect Source;
  TRect Dest;
  bool HasCell = false;  // step-and-repeat in Test mode with outlines: the cell
  TRect Cell;
};

// The pieces of printed page `page` (0-based, row by row). Parts of the grid
// the picture does not reach give no piece (an empty last page prints blank).
std::vector<PrintPiece> PrintPagePieces(const PrintLayoutInput& in, PageGrid grid, int32_t page,
                                        bool test_mode, bool show_outline);

}  // namespace tv
