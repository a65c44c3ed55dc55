// TRasPainter puts bitmaps onto bitmaps through a view: it walks the
// destination pixels the source can reach, maps each back to the canvas and
// reads the source pixel found there (nearest neighbour). Every picture of
// layers on screen or in a file is made here.
#pragma once
#include <cstdint>
#include <optional>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "engine/raster.h"
#include "engine/settings_store.h"
#include "engine/view_control.h"

namespace tv {

// A view that maps viewport pixel (x, y) to canvas pixel (x, y) for a
// width x height bitmap: used wherever a bitmap must show the canvas 1:1
// (flattening, brush stamps) instead of a fitted window.
void MakeIdentityView(TViewRec& v, int32_t width, int32_t height);

class TRasPainter {
 public:
  // Settings: FPenColor and FBackgroundColor are read from the "TRasPainter"
  // section; all three are written back when the program ends.
  TColor FPenColor = clBlack;
  TColor FBackgroundColor = clBlack;
  int32_t FPenWidth = 1;

  void LoadSettings(SettingsStore& store);
  void SaveSettings(SettingsStore& store);

  // One layer: its image at (Left, Top), its Alpha when useAlpha, its mask
  // when useMask, its transparent colour. Sources are only read: several
  // threads may paint bands of one layer at once.
  void PaintRasImage(const TViewRec& view, const TRasImage& layer, bool useMask, bool useAlpha,
                     const TRect* clip, Bitmap& dest) const;
  // Chooses copy, uniform blend or mask blend (a = 0.5 without opacity). An
  // image or mask in another format than 24 bits is read through a 24-bit
  // copy; layers are made 24-bit when they are made, so that painting never
  // pays for it.
  void PaintBitmap_AlphaBlend(const TViewRec& view, const Bitmap* image, const TRect* clip,
                              int32_t top, int32_t left, std::optional<uint8_t> opacity,
                              TColor transparent, const Bitmap* mask, Bitmap& dest) const;
  // The three forms: copy; uniform blend; mask blend.
  void PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                          const TRect* clip, int32_t top, int32_t left,
                                          TColor transparent, Bitmap& dest) const;
  void PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                          const TRect* clip, int32_t top, int32_t left,
                                          uint8_t opacity, TColor transparent, Bitmap& dest) const;
  void PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                          const TRect* clip, int32_t top, int32_t left,
                                          std::optional<uint8_t> opacity, TColor transparent,
                                          const Bitmap& mask, Bitmap& dest) const;
  // Image multiplied by the mask, over nothing.
  void PaintBitmap_AlphaBitmap(const TViewRec& view, const Bitmap& image, const TRect* clip,
                               int32_t top, int32_t left, const Bitmap& mask, Bitmap& dest) const;
  // Plain copy in the destination's pixel format.
  void PaintBitmap(const TViewRec& view, Bitmap& source, Bitmap& dest) {
    PaintBitmap(view, source, 0, 0, dest);
  }
  void PaintBitmap(const TViewRec& view, Bitmap& source, int32_t top, int32_t left, Bitmap& dest);
  void PaintBitmap_24bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                         Bitmap& dest);
  void PaintBitmap_16bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                         Bitmap& dest);
  void PaintBitmap_8bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                        Bitmap& dest);
  // Image-brush stamp centred on the point (by the mask's size), 1:1 on dest.
  bool PaintBitmap_Brush(const TRasImage& brush, TPoint point, const TRect* clip, Bitmap& dest);
  // Image scaled to fit the rect, centred in it; the view keeps the mapping.
  void PaintBitmap_FitIn(TViewRec& view, Bitmap& image, TColor transparent, const TRect& rect,
                         Bitmap& dest);
  void PaintBitmap_FitIn(TViewRec& view, Bitmap& image, const TRect& rect, Bitmap& dest) {
    PaintBitmap_FitIn(view, image, clNone, rect, dest);
  }
  // The destination pixels PaintBitmap_FitIn would cover (inclusive corners).
  bool GetFitInRect(TViewRec& view, Bitmap& image, TRect& result, const TRect& rect, Bitmap& dest);
  void BmpResize(Bitmap& source, Bitmap& dest);
  void BmpResizeKeepRatio(Bitmap& bmp, int32_t width, int32_t height);

  // Canvas helpers.
  void FillBackground(Bitmap& bmp);
  void FillColor(Bitmap& bmp, TColor colour);
  void FillCanvas(Bitmap& canvas, int32_t width, int32_t height, TColor colour);
  void DrawRectangle(Bitmap& canvas, const TRect& r, PenMode mode, bool filled, TColor colour);
  void DrawEllipse(Bitmap& canvas, const TRect& r, PenMode mode, bool filled, TColor colour);
  void DrawCross(Bitmap& canvas, const TRect& r, PenMode mode, TColor colour);
  void DrawCheckBox(Bitmap& canvas, const TRect& r, bool checked, TColor colour);
  // Corner bits: 1 bottom-left, 2 bottom-right, 4 top-right, 8 top-left.
  void DrawCornerMarks(Bitmap& canvas, TRect r, uint8_t corners, bool outward, PenMode mode,
                       TColor colour);
  void DrawCornerMarks(Bitmap& canvas, const TRect& r, bool outward, PenMode mode, TColor colour) {
    DrawCornerMarks(canvas, r, 15, outward, mode, colour);
  }
};

}  // namespace tv
