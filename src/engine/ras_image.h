// The layer record and the layer list. A layer owns its image and its mask;
// a list owns its layers. Index 0 is the top of the stack: every compositing
// pass paints from the last index down to 0.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"

namespace tv {

struct TRasImage {
  TRasImage();  // initialised as InitRasImage leaves a record
  TRasImage(const TRasImage&) = delete;
  TRasImage& operator=(const TRasImage&) = delete;

  std::string Name;      // source file name without folder and extension
  std::string FileName;  // full path of the source file; at most 255 bytes when stored
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int16_t Angle = 0;  // accumulated rotation, -359..359
  uint8_t Alpha = 255;
  uint8_t Reserved = 0;  // kept only so that a record round-trips unchanged
  TColor TransparentColor = clNone;
  PixelBGR AverageColor{};
  bool Visible = true;
  std::unique_ptr<Bitmap> Image;
  std::unique_ptr<Bitmap> Mask;
  int32_t FileSize = 0;
  // Which record this is, for as long as the program runs: never stored,
  // never copied (CopyImage gives the pixels, not the identity). Undo finds
  // its layer by it, since names repeat.
  const uint64_t Uid = NextRasImageUid();

 private:
  static uint64_t NextRasImageUid();
};

using PRasImage = TRasImage*;
using TRasImageList = std::vector<std::unique_ptr<TRasImage>>;

// The canvas rectangle a layer covers: (Left, Top) to (Left + image width,
// Top + image height); sizes come from the image bitmap, not the stored
// fields. Throws ArithmeticError when a far edge overflows.
TRect ImageRect(const TRasImage& layer);
// The union of the layers' rectangles; false when the list holds no layer.
bool LayersBounds(const TRasImageList& list, TRect& rect);

}  // namespace tv
