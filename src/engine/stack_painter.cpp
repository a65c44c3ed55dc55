#include "engine/stack_painter.h"

#include <algorithm>
#include <vector>

#include "engine/checked.h"
#include "engine/composite_walk.h"
#include "engine/painter.h"
#include "engine/reduced_levels.h"

namespace tv {

namespace {

bool Is24(const Bitmap* b) { return b && b->GetPixelFormat() == PixelFormat::Bit24; }

// The viewport rectangle (inclusive) the layer's walk paints, when the layer
// paints it with a plain copy: nothing under it shows there afterwards.
bool OpaqueExtent(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                  const Bitmap& dest, TRect& extent) {
  const Bitmap* image = layer.Image.get();
  if (IsEmptyBitmap(image) || !Is24(image) || !IsEmptyBitmap(layer.Mask.get())) return false;
  if (options.useAlpha && layer.Alpha != 255) return false;
  if (layer.TransparentColor != clNone) return false;
  // The walk itself, so that a view the walk cannot map (which then paints
  // nothing) hides nothing either.
  try {
    thread_local WalkPlan plan;
    PlanWalk(view, image->Width(), image->Height(), layer.Left, layer.Top,
             options.clip ? &*options.clip : nullptr, dest.Width(), dest.Height(), image->Width(),
             image->Height(), plan);
    if (plan.Empty()) return false;
    extent = {plan.x0, plan.y0, plan.x1, plan.y1};
    return true;
  } catch (const ArithmeticError&) {
    return false;
  }
}

// A zoomed-out layer painted from its reduced copies: the same walk as the
// layer painter's (the same destination pixels, the same source pixel
// chosen), reading the level that holds that pixel. False when the layer
// has no usable level; the caller then paints it exactly.
bool PaintReduced(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                  Bitmap& dest) {
  const int level = LevelForScale(view.Scale);
  const Bitmap* image = layer.Image.get();
  const Bitmap* mask = IsEmptyBitmap(layer.Mask.get()) ? nullptr : layer.Mask.get();
  if (level < 1 || IsEmptyBitmap(image) || !Is24(image) || (mask && !Is24(mask))) return false;
  if (dest.GetPixelFormat() != PixelFormat::Bit24 || dest.Width() != view.ViewWidth ||
      dest.Height() != view.ViewHeight)
    return false;
  const ReduceRule rule = layer.TransparentColor == clNone ? ReduceRule::Mean : ReduceRule::TopLeft;
  const Bitmap* small = options.levels->Level(*image, level, rule);
  const Bitmap* smallMask = mask ? options.levels->Level(*mask, level, ReduceRule::Mean) : nullptr;
  if (!small || (mask && !smallMask)) return false;
  int32_t limitW = image->Width(), limitH = image->Height();
  if (mask) {
    limitW = std::min(limitW, mask->Width());
    limitH = std::min(limitH, mask->Height());
  }
  try {
    thread_local WalkPlan plan;
    PlanWalk(view, image->Width(), image->Height(), layer.Left, layer.Top,
             options.clip ? &*options.clip : nullptr, dest.Width(), dest.Height(), limitW, limitH,
             plan);
    int32_t maxX = small->Width() - 1, maxY = small->Height() - 1;
    if (smallMask) {
      maxX = std::min(maxX, smallMask->Width() - 1);
      maxY = std::min(maxY, smallMask->Height() - 1);
    }
    for (int32_t& c : plan.cols) c = std::min(c >> level, maxX);
    for (int32_t& r : plan.rows) r = std::min(r >> level, maxY);
    BlendJob job;
    job.transparent = layer.TransparentColor;
    if (smallMask) {
      job.form = options.useAlpha ? BlendForm::Mask : BlendForm::MaskHalf;
      job.alpha = options.useAlpha ? layer.Alpha : 0;
    } else if (options.useAlpha) {
      job.form = BlendForm::Uniform;
      job.alpha = layer.Alpha;
    }
    RunBlend(plan, *small, smallMask, dest, job);
  } catch (const ArithmeticError&) {
  }
  return true;
}

}  // namespace

bool LayerExtent(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                 const Bitmap& dest, TRect& extent) {
  if (IsEmptyBitmap(layer.Image.get())) return false;
  try {
    int32_t x0, y0, x1, y1;
    PlanExtent(view, layer.Image->Width(), layer.Image->Height(), layer.Left, layer.Top,
               options.clip ? &*options.clip : nullptr, dest.Width(), dest.Height(), x0, y0, x1,
               y1);
    if (x1 < x0 || y1 < y0) return false;
    extent = {x0, y0, x1, y1};
    return true;
  } catch (const ArithmeticError&) {
    return false;
  }
}

bool StackPaintsLayer(const TRasImage* layer, const StackPaintOptions& options) {
  return layer && (!options.visibleOnly || layer->Visible);
}

void PaintStackLayer(const TViewRec& view, const TRasImage& layer, const StackPaintOptions& options,
                     Bitmap& dest) {
  if (!StackPaintsLayer(&layer, options)) return;
  if (options.levels && PaintReduced(view, layer, options, dest)) return;
  // The layer painter keeps no state that painting reads.
  const TRasPainter painter;
  painter.PaintRasImage(view, layer, true, options.useAlpha,
                        options.clip ? &*options.clip : nullptr, dest);
}

bool PaintLayerStack(const TViewRec& view, const TRasImageList& layers,
                     const StackPaintOptions& options, Bitmap& dest) {
  // On the screen, layers wholly under an opaque layer above them are left
  // out: that layer's copy would overwrite every pixel they paint.
  std::vector<bool> covered(layers.size(), false);
  if (options.levels && dest.Width() == view.ViewWidth && dest.Height() == view.ViewHeight) {
    std::vector<TRect> cover;
    for (size_t i = 0; i < layers.size(); ++i) {
      const TRasImage* layer = layers[i].get();
      if (!StackPaintsLayer(layer, options)) continue;
      TRect e;
      if (!LayerExtent(view, *layer, options, dest, e)) continue;
      for (const TRect& c : cover) {
        if (e.Left >= c.Left && e.Top >= c.Top && e.Right <= c.Right && e.Bottom <= c.Bottom) {
          covered[i] = true;
          break;
        }
      }
      if (!covered[i] && OpaqueExtent(view, *layer, options, dest, e)) cover.push_back(e);
    }
  }
  for (size_t i = layers.size(); i-- > 0;) {
    const TRasImage* layer = layers[i].get();
    if (!StackPaintsLayer(layer, options) || covered[i]) continue;
    if (options.cancel && options.cancel()) return false;
    PaintStackLayer(view, *layer, options, dest);
  }
  return true;
}

}  // namespace tv
