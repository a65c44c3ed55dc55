/*
 * Gives each layer a unique id from a process-wide counter and measures layers: a layer's
 * rectangle is its bitmap's size placed at Left, Top, and LayersBounds unites the rectangles of
 * all non-null layers.
 */
#include "engine/ras_image.h"

#include <algorithm>
#include <atomic>

#include "engine/checked.h"

namespace tv {

uint64_t TRasImage::NextRasImageUid() {
  static std::atomic<uint64_t> next{1};
  // Ids start at 1; relaxed ordering is enough, since only uniqueness is needed.
  return next.fetch_add(1, std::memory_order_relaxed);
}

TRect ImageRect(const TRasImage& layer) {
  // A layer without an Image counts as 0x0 at its origin.
  const int32_t w = layer.Image ? layer.Image->Width() : 0;
  const int32_t h = layer.Image ? layer.Image->Height() : 0;
  return {layer.Left, layer.Top, CheckedAdd(layer.Left, w), CheckedAdd(layer.Top, h)};
}

TRasImage::TRasImage() : Image(std::make_unique<Bitmap>()), Mask(std::make_unique<Bitmap>()) {}

bool LayersBounds(const TRasImageList& list, TRect& rect) {
  bool first = true;
  for (const auto& rec : list) {
    if (!rec) continue;
    const TRect r = ImageRect(*rec);
    if (first) {
      rect = r;
      first = false;
      continue;
    }
    rect.Left = std::min(rect.Left, r.Left);
    rect.Top = std::min(rect.Top, r.Top);
    rect.Right = std::max(rect.Right, r.Right);
    rect.Bottom = std::max(rect.Bottom, r.Bottom);
  }
  // False when no non-null layer was found; rect is then left untouched.
  return !first;
}

}  // namespace tv
