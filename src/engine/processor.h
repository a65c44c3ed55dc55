// Whole-bitmap colour operations: brightness, contrast, saturation, grey,
// channel extraction, per-channel offsets, multiplication, histograms and the
// colour-space conversions of the status bar.
//
// Bitmaps are passed by pointer because a layer's bitmap may be absent.
// Operations that write a destination leave it a 24-bit bitmap of the
// source's size; a source in another pixel format is converted for the call
// and gets its format back. All return true when done, false when refused
// (absent or empty input, source wider than kMaxPixelWidth, amount 0 where
// stated); a refusal changes nothing.
#pragma once
#include <array>
#include <cstdint>

#include "engine/bitmap.h"
#include "engine/colour.h"

namespace tv {

class SettingsStore;

using THistogram = std::array<int32_t, 256>;

class TRasProcessor {
 public:
  // v -> ClampByte(v - amount) when decrease is set, else ClampByte(v + amount).
  bool BrightnessBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount);
  // Values move away from (increase) or towards (decrease) their channel's
  // histogram mean by amount, never crossing it when decreasing.
  bool ContrastBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount);
  // Values move away from or towards the pixel's lightness (max + min) div 2
  // by the fraction amount / 255.
  bool SaturationBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount);

  // In place; an absent or empty bitmap is refused. The bitmap ends 24-bit.
  bool Brightness(Bitmap* bitmap, uint8_t amount, bool decrease);
  bool Contrast(Bitmap* bitmap, uint8_t amount, bool decrease);
  bool Saturation(Bitmap* bitmap, uint8_t amount, bool decrease);

  // Each channel ClampByte(v + its offset).
  bool AddRGB(Bitmap* source, Bitmap* dest, int16_t red, int16_t green, int16_t blue);
  // Grey g = max(R, G, B) when useValue, else (R + G + B) div 3.
  bool GrayScale(Bitmap* source, Bitmap* dest, bool useValue);
  // Channel 0 red, 1 green, 2 blue stays; the other two become 0.
  bool ExtractChannel(Bitmap* source, Bitmap* dest, int channel);
  // In place; refused unless the bitmap is non-empty and 24-bit.
  bool ExtractChannel(Bitmap* bitmap, int channel);
  // dest = ClampByte(Round(A * (B / 255))) over the overlap of A and B.
  bool MultiplyBitmap(Bitmap* a, Bitmap* b, Bitmap* dest);

  // Zeroes and fills the four histograms (grey = (R + G + B) div 3). Leaves
  // the bitmap 24-bit.
  bool GetHistogram(Bitmap* bitmap, THistogram& red, THistogram& green, THistogram& blue,
                    THistogram& grey);
  // Round(sum of count[i] / (width * height) * i), summed in single precision.
  bool GetHistogramMean(const Bitmap* bitmap, const THistogram& histogram, uint8_t& mean);

  // Forwarded to the layer model's average colour.
  void WindowAverageColor(Bitmap& bitmap, int32_t cx, int32_t cy, int32_t hw, int32_t hh,
                          PixelBGR& out);
  void GetAverageColor(Bitmap& bitmap, PixelBGR& out);

  // Whole bitmap in one colour, in its own pixel format.
  void FillBitmap(Bitmap* bitmap, TColor colour);

  static void RGBToHSV(uint8_t r, uint8_t g, uint8_t b, uint8_t& v, uint8_t& s, int16_t& h);
  static void RGBToCMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y,
                        uint8_t& k);
  // Round(0.299 R + 0.587 G + 0.114 B); throws ArithmeticError for a negative
  // colour (no pixel).
  static uint8_t Luminance(TColor colour);

  void LoadSettings(SettingsStore& store);
  void SaveSettings(SettingsStore& store);

  int64_t mRasProcessor = 0;
};

// a * b / c rounded to nearest, halves away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace tv
