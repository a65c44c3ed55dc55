/*
 * Reads the EXIF orientation from a TIFF-structured block and turns bitmaps upright. Orientations
 * 2 to 4 are handled in place by mirroring and flipping rows, and 5 to 8 by copying into a new
 * bitmap of swapped size. FinishPicture applies a reader's extras in a fixed order: the colour
 * profile, then the orientation of the colour and of the transparency, then handing the
 * transparency to the caller. AlphaCollector allocates the transparency only once a row holds a
 * value other than 255.
 */
#include "model/codecs/picture_extras.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "model/codecs/colour_profile.h"
#include "model/io/decode_budget.h"

namespace tv {

namespace {

// Every read is checked against the block's end: the block comes from the file.
struct TiffBlock {
  const uint8_t* d;
  size_t n;
  bool little;
  bool U16(size_t at, uint32_t& v) const {
    // Testing at > n first keeps n - at from wrapping; with n 8, at 7 fails and at 6 reads bytes 6
    // and 7.
    if (at > n || n - at < 2) return false;
    v = little ? d[at] | d[at + 1] << 8 : d[at] << 8 | d[at + 1];
    return true;
  }
  bool U32(size_t at, uint32_t& v) const {
    uint32_t a = 0, b = 0;
    if (!U16(at, a) || !U16(at + 2, b)) return false;
    v = little ? a | b << 16 : a << 16 | b;
    return true;
  }
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Source of output pixel (x, y) for a w x h input: EXIF's eight cases.
inline void SourceOf(int o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& sx, int32_t& sy) {
  // For orientation 6 and a 4 x 3 input, output (0, 0) reads source (0, 2) and output (1, 0) reads
  // (0, 1), so an output row walks up source column 0.
  switch (o) {
    case 2:
      sx = w - 1 - x, sy = y;
      break;
    case 3:
      sx = w - 1 - x, sy = h - 1 - y;
      break;
    case 4:
      sx = x, sy = h - 1 - y;
      break;
    case 5:
      sx = y, sy = x;
      break;
    case 6:
      sx = y, sy = h - 1 - x;
      break;
    case 7:
      sx = w - 1 - y, sy = h - 1 - x;
      break;
    case 8:
      sx = w - 1 - y, sy = x;
      break;
    default:
      sx = x, sy = y;
      break;
  }
}

// Swaps 3-byte pixels from both ends inward; the middle pixel of an odd width stays where it is.
void MirrorRow(uint8_t* row, int32_t w) {
  for (int32_t a = 0, b = w - 1; a < b; ++a, --b)
    for (int c = 0; c < 3; ++c) std::swap(row[3 * a + c], row[3 * b + c]);
}

void MirrorRows(Bitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y) MirrorRow(b.ScanLine(y), b.Width());
}

void FlipRows(Bitmap& b) {
  const size_t bytes = static_cast<size_t>(b.Width()) * 3;
  for (int32_t a = 0, z = b.Height() - 1; a < z; ++a, --z)
    std::swap_ranges(b.ScanLine(a), b.ScanLine(a) + bytes, b.ScanLine(z));
}

}  // namespace

int ExifOrientation(const uint8_t* d, size_t n) {
  if (!d || n < 8) return 1;
  TiffBlock t{d, n, d[0] == 'I'};
  if (!((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) return 1;
  uint32_t magic = 0, ifd = 0, count = 0;
  if (!t.U16(2, magic) || magic != 42 || !t.U32(4, ifd) || !t.U16(ifd, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each and follow the 2-byte count: with the IFD at 8, entry 1 starts at
    // 8 + 2 + 12 = 22.
    const size_t entry = size_t{ifd} + 2 + size_t{i} * 12;
    uint32_t tag = 0, type = 0, values = 0, value = 0;
    // The value comes from the first two bytes of the 4-byte value field, where a single SHORT is
    // stored in either byte order.
    if (!t.U16(entry, tag) || !t.U16(entry + 2, type) || !t.U32(entry + 4, values) ||
        !t.U16(entry + 8, value))
      return 1;
    if (tag != kOrientationTag) continue;
    // The first orientation tag decides; a wrong type, a count other than 1 or a value outside 1
    // to 8 gives 1.
    if (type != kShortType || values != 1 || value < 1 || value > 8) return 1;
    return static_cast<int>(value);
  }
  return 1;
}

int App1Orientation(const uint8_t* payload, size_t n) {
  if (!payload || n < 6 || std::memcmp(payload, "Exif\0\0", 6) != 0) return 1;
  return ExifOrientation(payload + 6, n - 6);
}

std::string Orient(Bitmap& b, int o) {
  if (o < 2 || o > 8 || !b.HasPixels()) return "";
  // Forced to 24 bits so that every pixel below is exactly 3 bytes.
  b.SetPixelFormat(PixelFormat::Bit24);
  // 2 mirrors the rows, 4 flips them, and 3 does both, which makes a half turn.
  if (o == 2 || o == 3) MirrorRows(b);
  if (o == 3 || o == 4) FlipRows(b);
  if (o <= 4) return "";
  const int32_t w = b.Width(), h = b.Height();
  // The budget is checked for the turned copy before it is allocated, because the copy and the
  // original exist at the same time.
  if (std::string why = ReservePicture(h, w); !why.empty()) return why;
  Bitmap turned;
  try {
    turned.SetPixelFormat(PixelFormat::Bit24);
    turned.SetSize(h, w);
  } catch (const std::bad_alloc&) {
    return "not enough memory to turn the picture";
  }
  // Along an output row the source walks down or up a column: one fixed
  // step in bytes from the row's first source pixel.
  const auto offset = [&](int32_t x, int32_t y) {
    int32_t sx = 0, sy = 0;
    SourceOf(o, x, y, w, h, sx, sy);
    return static_cast<ptrdiff_t>(b.Stride()) * sy + 3 * static_cast<ptrdiff_t>(sx);
  };
  // Orientation 6 gives minus one stride and orientation 5 one stride; a one-pixel-high input
  // gives one-pixel output rows, which need no step.
  const ptrdiff_t step = h > 1 ? offset(1, 0) - offset(0, 0) : 0;
  for (int32_t y = 0; y < w; ++y) {
    uint8_t* dst = turned.ScanLine(y);
    const uint8_t* src = b.Data() + offset(0, y);
    for (int32_t x = 0; x < h; ++x, dst += 3, src += step) std::memcpy(dst, src, 3);
  }
  b.Swap(turned);
  return "";
}

FileResult FinishPicture(PictureExtras& e, Bitmap& out, Bitmap* alphaMask,
                         const std::string& path) {
  // A profile that cannot be used leaves the pixels as the file has them.
  if (!e.icc.empty()) ConvertToSrgb(out, e.icc);
  std::string why = Orient(out, e.orientation);
  // The transparency is turned only when the caller takes it, and with the same orientation as the
  // colour.
  if (why.empty() && alphaMask && e.alpha.HasPixels()) why = Orient(e.alpha, e.orientation);
  if (!why.empty()) {
    // On failure the colour is released too, so the caller is not left with an unturned picture.
    out.Release();
    return FileResult::Fail(FileErrorText("Load picture", path, why));
  }
  if (alphaMask) {
    if (e.alpha.HasPixels())
      alphaMask->Swap(e.alpha);
    else
      alphaMask->Release();
  }
  // Emptied on every successful path, so the extras keep no picture once the caller has its own.
  e.alpha.Release();
  return {};
}

std::string AlphaCollector::Row(int32_t y, const uint8_t* v, size_t step) {
  // Example: rows 0 to 2 that are all 255 allocate nothing; a 128 in row 3 allocates the mask,
  // fills rows 0 to 2 with 255 and copies row 3.
  if (!seen_) {
    bool opaque = true;
    // Values are step bytes apart, so with step 4 they are read from bytes 0, 4, 8 and onward.
    for (int32_t x = 0; x < w_ && opaque; ++x) opaque = v[x * step] == 255;
    if (opaque) return "";
    if (std::string why = ReservePicture(w_, h_); !why.empty()) return why;
    try {
      a_.SetPixelFormat(PixelFormat::Bit24);
      a_.SetSize(w_, h_);
    } catch (const std::bad_alloc&) {
      return "not enough memory for the picture's transparency";
    }
    for (int32_t r = 0; r < y; ++r) std::memset(a_.ScanLine(r), 255, static_cast<size_t>(w_) * 3);
    seen_ = true;
  }
  uint8_t* dst = a_.ScanLine(y);
  // Each value goes into all three channels of the 24-bit mask.
  for (int32_t x = 0; x < w_; ++x, dst += 3) dst[0] = dst[1] = dst[2] = v[x * step];
  return "";
}

}  // namespace tv
