// Effect stamps of the paint tools: they change the pixels under a brush,
// weighted per pixel by the brush mask's red byte (w = 0..255), instead of
// adding colour. A stamp lands 1:1 on the destination: destination pixel
// (x, y) uses brush pixel (x - X, y - Y), over the brush rectangle clipped to
// the destination. Each returns true when it painted.
//
// Refused (false): empty destination or brush, or either not 24-bit.
#pragma once
#include <cstdint>

#include "engine/bitmap.h"

namespace tv {

// kind 0 contrast, 1 brightness, 2 saturation; any other kind returns false.
bool PaintBitmap_Effect(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                        int kind, uint8_t strength);
// x = strength / 255 * 1 / 255 * w; towards (decrease) or away from the
// pixel's lightness (max + min) div 2 by the fraction x.
bool PaintBitmap_Saturation(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                            uint8_t strength);
// f = max(strength / 255 * 5, 1) * 2 / 255; each channel moves by
// ClampByte(Round(w * f)) levels (2 to 10 at full weight).
bool PaintBitmap_Brightness(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                            uint8_t strength);
// As brightness, but towards (decrease) or away from the level 125.
bool PaintBitmap_Contrast(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, bool decrease,
                          uint8_t strength);
// Each pixel blends with the mean of its eight neighbours as they were
// before the stamp, by w / 255 * strength / 255, over the brush area shrunk
// by 2 on every side; false when that leaves less than 3 x 3.
bool PaintBitmap_Blur(Bitmap& dest, const Bitmap& brush, int32_t Y, int32_t X, uint8_t strength);

// The per-pixel rules of the stamps as stated (doubles, round half to even);
// the stamps' scalar kernels apply them and the fast kernels are tested
// against those.
namespace effect_rules {
uint8_t BrushLevels(uint8_t weight, uint8_t strength);  // ClampByte(Round(w * f))
uint8_t SaturationReference(uint8_t v, uint8_t lightness, uint8_t weight, uint8_t strength,
                            bool decrease);
uint8_t ContrastPixel(uint8_t v, uint8_t levels, bool decrease);
uint8_t BlurPixel(uint8_t v, int sum8, uint8_t weight, uint8_t strength);
}  // namespace effect_rules

}  // namespace tv
