// What a reader finds beside the colour pixels: the transparency, the
// orientation tag and the embedded colour profile. Readers only collect
// them; FinishPicture applies them in one place, so that the editor's import
// and the batch mode make the same layer from a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv {

struct PictureExtras {
  bool wantAlpha = false;    // in: keep the transparency (else it is dropped)
  Bitmap alpha;              // out: 24-bit, alpha on all three channels; empty when opaque
  int orientation = 1;       // out: EXIF / TIFF orientation, 1 (as stored) to 8
  std::vector<uint8_t> icc;  // out: an embedded profile of the pixels' colour space
};

// The orientation (1..8) in an EXIF block: a TIFF header and its first IFD,
// as after "Exif\0\0" in a JPEG's APP1 segment or in a PNG's eXIf chunk.
// 1 when the tag is absent, out of range or the block is damaged.
int ExifOrientation(const uint8_t* tiff, size_t n);
// The same from a JPEG APP1 payload ("Exif\0\0" and the block); 1 for others.
int App1Orientation(const uint8_t* payload, size_t n);

// Turns and mirrors `b` so that a picture tagged with `orientation` shows
// upright (orientations 5 to 8 swap width and height). "" or the reason it
// could not (the turned copy does not fit the decode budget).
std::string Orient(Bitmap& b, int orientation);

// Applies what the reader found: the profile (to sRGB), the orientation, and
// hands the transparency to `alphaMask` (emptied when the file is opaque or
// the caller wants none). A profile that cannot be used is ignored.
FileResult FinishPicture(PictureExtras& extras, Bitmap& out, Bitmap* alphaMask,
                         const std::string& path);

// Splits 8-bit alpha values into `alpha` (allocated on the first translucent
// value met): rows are handed over in order; Done() leaves `alpha` empty when
// every value was 255.
class AlphaCollector {
 public:
  AlphaCollector(Bitmap& alpha, int32_t width, int32_t height) : a_(alpha), w_(width), h_(height) {}
  // One row of alpha values (`step` bytes apart). "" or the failure.
  std::string Row(int32_t y, const uint8_t* values, size_t step);
  void Done() {
    if (!seen_) a_.Release();
  }

 private:
  Bitmap& a_;
  int32_t w_, h_;
  bool seen_ = false;
};

}  // namespace tv
