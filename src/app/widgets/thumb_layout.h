// The layout arithmetic of the thumbnail list, kept apart from the widget so
// that it can be checked cell by cell: where each thumbnail sits in layout
// units, the view that maps layout units to panel pixels, the scroll extent,
// the hit test and the small rectangles (check box, mask thumbnail) of a cell.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/view_control.h"

namespace tv::app {

// One cell per item; Checked mirrors the layer's Visible flag.
struct TThumbCell {
  bool Checked = true;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};
using TThumbArray = std::vector<TThumbCell>;

enum class ThumbMode { Grid, NaturalSize, Fixed };

struct ThumbLayoutInput {
  int32_t PanelWidth = 0;   // W, pixels
  int32_t PanelHeight = 0;  // H, pixels
  int32_t InnerSpace = 10;
  int32_t ThumbWidth = 30;
  int32_t ThumbHeight = 30;
  bool MultiRows = true;
  bool DifferentSize = false;
  bool Strip = false;  // horizontal strip (aligned top or bottom), else a vertical list
  int32_t ScrollPosition = 0;
  int32_t ScrollMax = 50;
  struct Size {
    int32_t Width = 0;
    int32_t Height = 0;
  };
  std::vector<Size> Images;  // the items' image sizes in list order
};

struct ThumbLayout {
  bool Placed = false;  // false: nothing to lay out (empty list, no picture with a size, no panel)
  ThumbMode Mode = ThumbMode::Grid;
  TViewRec View;
  std::vector<TThumbCell> Cells;  // layout units; Checked is left to the caller
  int32_t ColCount = 1;
  int32_t RowCount = 1;
  int32_t ScrollMinX = 0, ScrollMinY = 0, ScrollMaxX = 0, ScrollMaxY = 0;
  int32_t CellPixelWidth = 0, CellPixelHeight = 0;  // the fixed layout's cell (cw x ch)
  int32_t Gap = 0;                                  // g: the margin in layout units
};

// The layout pass: mode, scale, cells and scroll (steps 4 to 8 of the pass).
ThumbLayout LayoutThumbs(const ThumbLayoutInput& in);

// The cell rectangle in layout units (right and bottom edges excluded).
TRect CellRect(const TThumbCell& c);
// The cell in panel pixels.
TRect CellPixelRect(const TViewRec& view, const TThumbCell& c);
bool IsCellVisible(const TViewRec& view, const TThumbCell& c);
// First cell containing the pixel, -1 for none.
int CellAt(const TViewRec& view, const std::vector<TThumbCell>& cells, int32_t x, int32_t y);
// The check box: a square of 16 pixels' worth of layout units at the cell's
// top-left corner, in pixels.
TRect CheckPixelRect(const TViewRec& view, const TThumbCell& c);
// The mask thumbnail: a square of 30 pixels' worth of layout units, 5 units in
// from the cell's left edge, centred vertically on the cell, in pixels.
TRect MaskPixelRect(const TViewRec& view, const TThumbCell& c);
// The circle round the cell's centre in which a click is a picture click.
bool InPictureCentre(const TViewRec& view, const TThumbCell& c, int32_t x, int32_t y);

// Scroll position that brings an item's cell to the start of the panel.
int32_t ScrollPositionFor(const ThumbLayout& layout, int index, bool strip, int32_t scrollMax);
// The wheel's step: max(Max div RowCount, 1).
int32_t WheelStep(int32_t scrollMax, int32_t rowCount);

}  // namespace tv::app
