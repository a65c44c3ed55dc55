// Colours as $00BBGGRR values (red in the low byte); -1 means "no colour".
#pragma once
#include <cstdint>

namespace tv {

using TColor = int32_t;

inline constexpr TColor clNone = -1;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// The named colours the views draw with, as 0x00BBGGRR.
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;

inline constexpr uint8_t ColorRed(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
inline constexpr uint8_t ColorGreen(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline constexpr uint8_t ColorBlue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

inline constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// A pixel triple in bitmap byte order: [0] blue, [1] green, [2] red.
struct PixelBGR {
  uint8_t B = 0, G = 0, R = 0;
  friend bool operator==(const PixelBGR&, const PixelBGR&) = default;
};

inline constexpr PixelBGR ColorToPixel(TColor c) {
  return {ColorBlue(c), ColorGreen(c), ColorRed(c)};
}
inline constexpr TColor PixelToColor(PixelBGR p) { return RGBColor(p.R, p.G, p.B); }

}  // namespace tv
