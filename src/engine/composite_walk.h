// The destination walk shared by every view-driven painting routine:
// which destination rows and columns a source placed on the canvas reaches,
// and which source pixel each of them shows. The mapping of x does not
// depend on y, so it is computed once per call as a column table.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"
#include "engine/view_control.h"

namespace tv {

struct WalkPlan {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // destination pixels, inclusive
  std::vector<int32_t> cols;                 // source column for x0..x1, clamped
  std::vector<int32_t> rows;                 // source row for y0..y1, clamped
  bool Empty() const { return y1 < y0 || x1 < x0; }
};

// Steps of the walk for a w x h source at canvas (left, top) onto a
// destination of destWidth x destHeight: the extent inside VisibleRect, the
// optional canvas clip, the destination bounds. Sources are clamped to
// limitW x limitH (the image, or the smaller of image and mask). Throws
// ArithmeticError on overflow.
void PlanWalk(const TViewRec& v, int32_t w, int32_t h, int32_t left, int32_t top, const TRect* clip,
              int32_t destWidth, int32_t destHeight, int32_t limitW, int32_t limitH,
              WalkPlan& plan);
// Only steps 2, 3 and 5 (no clip): the destination rectangle covered.
void PlanExtent(const TViewRec& v, int32_t w, int32_t h, int32_t left, int32_t top,
                const TRect* clip, int32_t destWidth, int32_t destHeight, int32_t& x0, int32_t& y0,
                int32_t& x1, int32_t& y1);

enum class BlendForm { Copy, Uniform, Mask, MaskHalf, Multiply };

struct BlendJob {
  BlendForm form = BlendForm::Copy;
  uint32_t alpha = 255;
  TColor transparent = clNone;
};

// Paints a 24-bit source (and 24-bit mask for the mask forms) into a 24-bit
// destination along the plan. Large areas run on both cores; the result is
// the same as on one.
void RunBlend(const WalkPlan& plan, const Bitmap& src, const Bitmap* mask, Bitmap& dst,
              const BlendJob& job);
// Plain copy of bytesPerPixel bytes (1, 2 or 3) per pixel.
void RunCopyBytes(const WalkPlan& plan, const Bitmap& src, Bitmap& dst, int bytesPerPixel);

}  // namespace tv
