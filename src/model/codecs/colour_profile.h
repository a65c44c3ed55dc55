// Embedded ICC profiles to sRGB through Little CMS, perceptual intent.
// Pictures without a profile never come here, so their pixels stay exact.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bitmap.h"

namespace tv {

// Converts the 24-bit (blue, green, red) picture in place from the colour
// space of `icc` (an RGB or grey profile) to sRGB. False, and the picture
// untouched, when the profile is damaged or of another colour space.
bool ConvertToSrgb(Bitmap& b, const std::vector<uint8_t>& icc);

// CMYK rows to sRGB through a CMYK profile.
class CmykToSrgb {
 public:
  // `inverted`: the file stores 255 - ink (Adobe's writers). False when the
  // profile cannot be used; the caller then converts without it.
  bool Open(const std::vector<uint8_t>& icc, bool inverted);
  void Row(const uint8_t* cmyk, uint8_t* bgr, int32_t width) const;
  ~CmykToSrgb();

 private:
  void* transform_ = nullptr;
};

}  // namespace tv
