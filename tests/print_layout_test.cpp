// Page layouts of printing against rectangles worked out by hand from the
// rules: fit factor, page grids with overlap, the printer's source and
// destination per page, and the step-and-repeat editing arithmetic.
#include "model/shell/print_layout.h"

#include <gtest/gtest.h>

namespace {

using tv::PageGrid;
using tv::PrintLayoutInput;
using tv::PrintSize;
using tv::Rect;

// Builds a layout input from page size (pw, ph) and picture size (bw, bh) in that order; percent
// 70 and overlap 0 are used when a case gives neither, and the step-and-repeat values keep
// whatever PrintLayoutInput starts with.
PrintLayoutInput Layout(PrintSize size, int32_t pw, int32_t ph, int32_t bw, int32_t bh,
                        int32_t percent = 70, int32_t overlap = 0) {
  PrintLayoutInput in;
  in.Size = size;
  in.PW = pw;
  in.PH = ph;
  in.BW = bw;
  in.BH = bh;
  in.Percent = percent;
  in.Overlap = overlap;
  return in;
}

// The expected values match 2% of the longer side for the margin (0.02 * 6600 = 132) and 10% of it
// for the overlap limit (660). A twentieth of that limit, 33, is the overlap the grid and piece
// cases below use.
TEST(PrintLayout, PageDependentLimitsOfAnA4PortraitPage) {
  EXPECT_EQ(tv::LayoutMargin(4800, 6600), 132);
  EXPECT_EQ(tv::OverlapMaximum(4800, 6600), 660);
  EXPECT_EQ(tv::OverlapMaximum(4800, 6600) / 20, 33);
  // Ties go to even: 0.02 * 1025 = 20.5.
  EXPECT_EQ(tv::LayoutMargin(1025, 10), 20);
}

// The factor is the smaller of the two page-to-picture ratios: for a wide picture 4800 / 1000 =
// 4.8 beats 6600 / 500 = 13.2. A zero picture side gives 0 rather than a division fault.
TEST(PrintLayout, FitFactorPicksTheLimitingSide) {
  EXPECT_DOUBLE_EQ(tv::FitFactor(4800, 6600, 1000, 500), 4.8);  // wide: width limits
  EXPECT_DOUBLE_EQ(tv::FitFactor(4800, 6600, 500, 1000), 6.6);  // tall: height limits
  EXPECT_DOUBLE_EQ(tv::FitFactor(1000, 1000, 250, 250), 4.0);   // equal ratios
  EXPECT_DOUBLE_EQ(tv::FitFactor(1000, 1000, 0, 250), 0.0);
}

// One grid expectation: a label for failure messages, the layout, and the columns and rows
// expected.
struct GridCase {
  const char* name;
  PrintLayoutInput in;
  PageGrid grid;
};

// In original size an exact multiple of the page width still gets an extra, empty column, while in
// percent mode 2000 on 1000-wide pages stays at 2. The percent cases use s = Percent / 100 * F,
// with F = 2 for 500 on 1000.
TEST(PrintLayout, PageGrids) {
  const GridCase cases[] = {
      {"fit", Layout(PrintSize::FitToPage, 4800, 6600, 9000, 9000), {1, 1}},
      {"step", Layout(PrintSize::StepRepeat, 4800, 6600, 9000, 9000), {1, 1}},
      {"original, one page", Layout(PrintSize::OriginalSize, 4800, 6600, 1000, 500), {1, 1}},
      // Two page widths exactly: the third column stays, empty.
      {"original, 2 PW", Layout(PrintSize::OriginalSize, 4800, 6600, 9600, 500), {3, 1}},
      {"original, overlap",
       Layout(PrintSize::OriginalSize, 4800, 6600, 6000, 7000, 70, 33),
       {2, 2}},
      // 2 pages reach 2 * 4800 - 33 = 9567 < 9599: a third column keeps the edge.
      {"original, overlap short",
       Layout(PrintSize::OriginalSize, 4800, 6600, 9599, 10, 70, 33),
       {3, 1}},
      // F = 2, s = 0.5 F: half a page.
      {"percent 50", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 50), {1, 1}},
      // s = 3: 1500 wide on 1000-wide pages.
      {"percent 150", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 150), {2, 2}},
      {"percent 200 exact", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 200), {2, 2}},
      {"percent 250", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 250), {3, 3}},
      // Wide picture: F = 4.8, s = 7.2 -> 7200 x 3600 on 4800 x 6600 pages.
      {"percent 150 wide", Layout(PrintSize::Percent, 4800, 6600, 1000, 500, 150), {2, 1}},
      // 1950 wide; two pages with overlap 100 reach only 1900.
      {"percent overlap short", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 195, 100), {3, 3}},
      {"empty picture", Layout(PrintSize::OriginalSize, 4800, 6600, 0, 0), {1, 1}},
  };
  for (const GridCase& c : cases) EXPECT_EQ(tv::LayoutPageGrid(c.in), c.grid) << c.name;
}

// Pages advance by the page size minus the overlap (4800 - 33 = 4767, 6600 - 33 = 6567). Each
// rectangle's right and bottom are its start plus the page size minus one, so 4767 + 4799 = 9566.
TEST(PrintLayout, PageRectanglesShareTheOverlap) {
  const PrintLayoutInput in = Layout(PrintSize::OriginalSize, 4800, 6600, 6000, 7000, 70, 33);
  const std::vector<tv::TRect> rects = tv::LayoutPageRects(in, tv::LayoutPageGrid(in));
  const std::vector<tv::TRect> expected = {Rect(0, 0, 4799, 6599), Rect(4767, 0, 9566, 6599),
                                           Rect(0, 6567, 4799, 13166),
                                           Rect(4767, 6567, 9566, 13166)};
  EXPECT_EQ(rects, expected);
  // Fit to page gives exactly one rectangle, the whole page, whatever the picture size.
  EXPECT_EQ(tv::LayoutPageRects(Layout(PrintSize::FitToPage, 4800, 6600, 1, 1), {1, 1}),
            std::vector<tv::TRect>{Rect(0, 0, 4799, 6599)});
}

// Fit scales 1000 x 500 by 4.8 to 4800 x 2400 and centres it vertically: (6600 - 2400) / 2 = 2100.
// Percent 50 halves that factor and places the picture at the origin; original size keeps the
// picture's pixels.
TEST(PrintLayout, PreviewPictureRectangles) {
  EXPECT_EQ(tv::PreviewPictureRect(Layout(PrintSize::FitToPage, 4800, 6600, 1000, 500)),
            Rect(0, 2100, 4800, 4500));
  EXPECT_EQ(tv::PreviewPictureRect(Layout(PrintSize::Percent, 4800, 6600, 1000, 500, 50)),
            Rect(0, 0, 2400, 1200));
  EXPECT_EQ(tv::PreviewPictureRect(Layout(PrintSize::OriginalSize, 4800, 6600, 1000, 500)),
            Rect(0, 0, 1000, 500));
  // Odd sizes: half sizes from BW div 2 (333 * 3 = 999).
  EXPECT_EQ(tv::PreviewPictureRect(Layout(PrintSize::FitToPage, 2001, 2001, 667, 667)),
            Rect(1000 - 999, 1000 - 999, 1000 + 999, 1000 + 999));
}

// One piece expectation: the page index, the source rectangle in picture pixels and the
// destination in printer pixels.
struct PieceCase {
  const char* name;
  PrintLayoutInput in;
  int32_t page;
  tv::TRect source;
  tv::TRect dest;
};

// Source and destination are the same size in original size: page 2 starts 33 back at 4767 and
// prints 6000 - 4767 = 1233 pixels. In percent mode the page width is divided by k and truncated
// (1000 / 3 -> 333), and the overlap likewise (30 / 3 = 10).
TEST(PrintLayout, PrinterSourceAndDestinationPerPage) {
  const PieceCase cases[] = {
      {"fit", Layout(PrintSize::FitToPage, 4800, 6600, 1000, 500), 0, Rect(0, 0, 1000, 500),
       Rect(0, 2100, 4800, 4500)},
      {"percent 50", Layout(PrintSize::Percent, 4800, 6600, 1000, 500, 50), 0,
       Rect(0, 0, 1000, 500), Rect(0, 0, 2400, 1200)},
      {"original page 1", Layout(PrintSize::OriginalSize, 4800, 6600, 6000, 500, 70, 33), 0,
       Rect(0, 0, 4800, 500), Rect(0, 0, 4800, 500)},
      {"original page 2", Layout(PrintSize::OriginalSize, 4800, 6600, 6000, 500, 70, 33), 1,
       Rect(4767, 0, 6000, 500), Rect(0, 0, 1233, 500)},
      {"original page 4 of 2x2", Layout(PrintSize::OriginalSize, 4800, 6600, 6000, 7000, 70, 33), 3,
       Rect(4767, 6567, 6000, 7000), Rect(0, 0, 1233, 433)},
      // k = 3: 333 picture pixels per page, 999 printer pixels.
      {"percent 150 page 1", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 150), 0,
       Rect(0, 0, 333, 333), Rect(0, 0, 999, 999)},
      {"percent 150 page 4", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 150), 3,
       Rect(333, 333, 500, 500), Rect(0, 0, 501, 501)},
      // Overlap 30 printer pixels = 10 picture pixels: page 2 starts at 323.
      {"percent 150 overlap", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 150, 30), 1,
       Rect(323, 0, 500, 333), Rect(0, 0, 531, 999)},
      // k = 3.9, tw = 256, ov = 26: the third column takes 460..500.
      {"percent overlap third column", Layout(PrintSize::Percent, 1000, 1000, 500, 500, 195, 100),
       2, Rect(460, 0, 500, 256), Rect(0, 0, 156, 998)},
  };
  // Outside step-and-repeat every non-empty page gives one piece, and with both flags false it has
  // no cell.
  for (const PieceCase& c : cases) {
    const std::vector<tv::PrintPiece> pieces =
        tv::PrintPagePieces(c.in, tv::LayoutPageGrid(c.in), c.page, false, false);
    ASSERT_EQ(pieces.size(), 1u) << c.name;
    EXPECT_EQ(pieces[0].Source, c.source) << c.name;
    EXPECT_EQ(pieces[0].Dest, c.dest) << c.name;
    EXPECT_FALSE(pieces[0].HasCell) << c.name;
  }
}

// The 9600-wide picture gets a 3 x 1 grid, and page index 2 is the empty third column, so it
// yields no pieces.
TEST(PrintLayout, EmptyLastPageHasNothingToPrint) {
  const PrintLayoutInput in = Layout(PrintSize::OriginalSize, 4800, 6600, 9600, 500);
  EXPECT_TRUE(tv::PrintPagePieces(in, tv::LayoutPageGrid(in), 2, false, false).empty());
}

// Cells step by ThumbW + SpaceX = 2050 and ThumbH + SpaceY = 2060 from Left and Top. A 2000 x 1000
// copy sits (2000 - 1000) / 2 = 500 down in its cell. Pieces come row by row.
TEST(PrintLayout, StepRepeatCopiesAreCentredInTheirCells) {
  PrintLayoutInput in = Layout(PrintSize::StepRepeat, 4800, 6600, 1000, 500);
  in.StepRepeat = {/*ThumbW*/ 2000, /*ThumbH*/ 2000, /*Left*/ 100, /*Top*/ 200,
                   /*SpaceX*/ 50,   /*SpaceY*/ 60,   /*XNum*/ 3,   /*YNum*/ 2};
  const std::vector<tv::PrintPiece> pieces = tv::PrintPagePieces(in, {1, 1}, 0, true, true);
  ASSERT_EQ(pieces.size(), 6u);
  // e = ThumbW / BW = 2: copies 2000 x 1000, centred in 2000 x 2000 cells.
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t i = 0; i < 3; ++i) {
      const tv::PrintPiece& p = pieces[j * 3 + i];
      const int32_t x0 = 100 + 2050 * i, y0 = 200 + 2060 * j;
      EXPECT_EQ(p.Cell, Rect(x0, y0, x0 + 2000, y0 + 2000));
      EXPECT_TRUE(p.HasCell);
      EXPECT_EQ(p.Dest, Rect(x0, y0 + 500, x0 + 2000, y0 + 1500));
      EXPECT_EQ(p.Source, Rect(0, 0, 1000, 500));
    }
  }
  // A cell is reported only when both boolean arguments are true.
  EXPECT_FALSE(tv::PrintPagePieces(in, {1, 1}, 0, false, true)[0].HasCell);
  EXPECT_FALSE(tv::PrintPagePieces(in, {1, 1}, 0, true, false)[0].HasCell);
}

// Zero thumbnail sizes give a zero scale, so the one copy has an empty destination rather than a
// failure.
TEST(PrintLayout, StepRepeatZeroCellsGiveEmptyCopies) {
  PrintLayoutInput in = Layout(PrintSize::StepRepeat, 4800, 6600, 1000, 500);
  in.StepRepeat = {0, 0, 0, 0, 0, 0, 1, 1};
  const std::vector<tv::PrintPiece> pieces = tv::PrintPagePieces(in, {1, 1}, 0, false, false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].Dest, Rect(0, 0, 0, 0));
}

// Counts are page length div (thumb + spacing), 4800 div 1010 = 4. Zero thumb and spacing give a
// count of 1 rather than a division by zero.
TEST(PrintLayout, StepRepeatEditing) {
  tv::StepRepeatValues sr{1000, 800, 0, 0, 10, 10, 2, 2};
  tv::StepRepeatCountsFromLengths(sr, 4800, 6600);
  EXPECT_EQ(sr.XNum, 4);  // 4800 div 1010
  EXPECT_EQ(sr.YNum, 8);  // 6600 div 810
  sr = {0, 0, 0, 0, 0, 0, 5, 5};
  tv::StepRepeatCountsFromLengths(sr, 4800, 6600);
  EXPECT_EQ(sr.XNum, 1);
  EXPECT_EQ(sr.YNum, 1);

  // Auto-align derives the thumb size from the counts: (page - 2 * margin - (count - 1) * spacing)
  // div count.
  sr = {0, 0, 100, 100, 10, 10, 3, 2};
  tv::StepRepeatAutoAlign(sr, 4800, 6600);
  EXPECT_EQ(sr.ThumbW, 1526);  // (4800 - 200 - 20) div 3
  EXPECT_EQ(sr.ThumbH, 3195);  // (6600 - 200 - 10) div 2
  // With a left margin of 3000 twice over, nothing fits on a 4800 page: the count becomes 1 and
  // the width 0 rather than negative.
  sr = {0, 0, 3000, 0, 10, 10, 0, 0};
  tv::StepRepeatAutoAlign(sr, 4800, 6600);
  EXPECT_EQ(sr.XNum, 1);
  EXPECT_EQ(sr.ThumbW, 0);  // margins wider than the page
}

}  // namespace
