// Geometry of bitmaps: nearest-neighbour resizing, rotation by whole
// degrees, cropping and enlarging the canvas around an image.
//
// Bitmaps are passed by pointer because a layer's bitmap may be absent.
#pragma once
#include <array>
#include <cstdint>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"

namespace tv {

class SettingsStore;

class TRasTransformer {
 public:
  // Source resampled into the destination's current size: destination pixel
  // (x, y) takes source pixel (Round(x * sw / dw), Round(y * sh / dh)),
  // clamped. False only when either bitmap is absent or empty.
  bool StretchBitmap(Bitmap* source, Bitmap* dest);
  bool ResizeTo(Bitmap* source, Bitmap* dest, int32_t width, int32_t height);
  bool ResizeInPlace(Bitmap* bitmap, int32_t width, int32_t height);
  // Destination Round(factor * w) x Round(factor * h).
  bool ScaleTo(Bitmap* source, Bitmap* dest, double factor);
  bool ScaleInPlace(Bitmap* bitmap, double factor);

  // Turns the picture by angle degrees (counter-clockwise on screen for a
  // positive angle) into a destination that holds the union of the unturned
  // and the turned rectangle; uncovered pixels get RotateBackColor. Angle 0
  // or 360 copies the source and returns false.
  bool RotateBitmap(Bitmap* source, Bitmap* dest, int32_t angle);
  bool RotateInPlace(Bitmap* bitmap, int32_t angle);

  // Keeps the width x height pixels from (x, y), cut at the bitmap's right
  // and bottom edges. Refused (false, unchanged) for no image, a negative
  // origin or an empty result.
  bool CropBitmap(Bitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);

  // Destination width x height filled with fill, the source copied 1:1 at the
  // anchor (0 centre, 1 left middle, 2 top middle, 3 right middle, 4 bottom
  // middle, 5 top-left, 6 top-right, 7 bottom-left, 8 bottom-right).
  bool CanvasResize(Bitmap* source, Bitmap* dest, TColor fill, int anchor, int32_t width,
                    int32_t height);

  // (x, y) turned about (cx, cy): exact for quarter turns, else rounded
  // products with the whole-degree tables.
  static TPoint RotatePoint(int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t angle);
  // Turns the corners (Left, Top), (Right, Top), (Right, Bottom), (Left,
  // Bottom); bounds is their bounding box united with the rect itself.
  static void RotateRect(TPoint centre, int32_t angle, const TRect& rect,
                         std::array<TPoint, 4>& corners, TRect& bounds);

  void LoadSettings(SettingsStore& store);
  void SaveSettings(SettingsStore& store);

  TColor RotateBackColor = clBlack;
  int64_t mRasTransformer = 0;
};

}  // namespace tv
