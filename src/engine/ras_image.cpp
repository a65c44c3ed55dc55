#include "engine/ras_image.h"

#include "engine/checked.h"

namespace tv {

TRect ImageRect(const TRasImage& layer) {
  const int32_t w = layer.Image ? layer.Image->Width() : 0;
  const int32_t h = layer.Image ? layer.Image->Height() : 0;
  return {layer.Left, layer.Top, CheckedAdd(layer.Left, w), CheckedAdd(layer.Top, h)};
}

TRasImage::TRasImage() : Image(std::make_unique<Bitmap>()), Mask(std::make_unique<Bitmap>()) {}

}  // namespace tv
