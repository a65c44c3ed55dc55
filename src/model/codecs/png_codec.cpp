/*
 * Decodes a PNG held in memory with libpng into a 24-bit blue-green-red bitmap, optionally
 * collecting alpha, orientation and colour profile. ReadPng creates the libpng structs. Decode
 * installs the memory reader and size limits, reads the header, reserves the picture, sets the
 * colour transforms, and then either reads rows straight into the bitmap or reads four-byte pixels
 * into a buffer and splits them. Every libpng error goes through OnError, which copies the text
 * into Input and longjmps back to Decode's setjmp. The row and pixel vectors live in ReadPng, so
 * the jump never skips their destructors.
 */
#include "model/codecs/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "model/codecs/picture_extras.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

struct Input {
  MemoryCursor cursor;
  char message[256];
};

// A read callback cannot return a short count, so a truncated file can only be reported through
// png_error, which ends in OnError.
void ReadData(png_structp png, png_bytep dst, png_size_t n) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (n > in->cursor.Left()) png_error(png, "the file is truncated");
  in->cursor.Read(dst, n);
}

// The text is cut to fit the 256-byte buffer; png_longjmp lands at Decode's setjmp, which copies
// the text into why.
void OnError(png_structp png, png_const_charp msg) {
  auto* in = static_cast<Input*>(png_get_error_ptr(png));
  std::snprintf(in->message, sizeof in->message, "%s", msg);
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// The orientation and colour profile the reader reports; both are checked
// by libpng's chunk limits and again where they are used.
void CollectTags(png_structp png, png_infop info, PictureExtras& extras) {
  png_uint_32 exifSize = 0;
  png_bytep exif = nullptr;
  // The eXIf and iCCP data point into libpng's info struct, which ReadPng destroys, so the
  // orientation is parsed here and the profile is copied out.
  if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif)
    extras.orientation = ExifOrientation(exif, exifSize);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
    extras.icc.assign(profile, profile + profileSize);
}

// A picture with an alpha channel or a transparent colour, read whole as
// blue, green, red, alpha and split: colour to the bitmap (as the file has
// it, also under transparent pixels), alpha to the collector.
bool DecodeWithAlpha(png_structp png, png_infop info, png_uint_32 w, png_uint_32 h, Bitmap& out,
                     Bitmap& alpha, std::string& why, std::vector<png_bytep>& rows,
                     std::vector<uint8_t>& pixels) {
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // for a tRNS picture's opaque colours
  png_read_update_info(png, info);
  // Guards the buffer layout below, which assumes exactly four bytes per pixel after the
  // transforms.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
    why = "unexpected row layout after conversion";
    return false;
  }
  // Counts only the temporary four-byte buffer, since Decode already reserved the bitmap. Example:
  // 1000×800 needs 3,200,000 bytes.
  why = FitsDecodeBudget(uint64_t{w} * h * 4);
  if (!why.empty()) return false;
  try {
    pixels.resize(static_cast<size_t>(w) * h * 4);
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the picture";
    return false;
  }
  // With interlace handling on, png_read_image fills every pass into these full-size rows.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + size_t{y} * w * 4;
  png_read_image(png, rows.data());
  AlphaCollector collect(alpha, static_cast<int32_t>(w), static_cast<int32_t>(h));
  for (png_uint_32 y = 0; y < h; ++y) {
    const uint8_t* in = rows[y];
    uint8_t* dst = out.ScanLine(static_cast<int32_t>(y));
    // Bytes 0-2 are blue, green and red (because of png_set_bgr) and are copied even under fully
    // transparent pixels; byte 3 is alpha, passed to the collector with a step of 4.
    for (png_uint_32 x = 0; x < w; ++x) std::memcpy(dst + 3 * x, in + 4 * x, 3);
    why = collect.Row(static_cast<int32_t>(y), in + 3, 4);
    if (!why.empty()) return false;
  }
  collect.Done();
  return true;
}

bool Decode(png_structp png, png_infop info, Input& in, Bitmap& out, std::string& why,
            std::vector<png_bytep>& rows, std::vector<uint8_t>& pixels, PictureExtras* extras) {
  // Must be armed before the first libpng call that can fail.
  if (setjmp(png_jmpbuf(png))) {
    why = in.message;
    return false;
  }
  png_set_read_fn(png, &in, ReadData);
  // Width is capped at kMaxPixelWidth and height at libpng's maximum; no single chunk allocation
  // may exceed 16 MiB (16,777,216 bytes), which also bounds eXIf and iCCP.
  png_set_user_limits(png, kMaxPixelWidth, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 16u << 20);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  why = ReservePicture(w, h);
  if (!why.empty()) return false;
  if (extras) CollectTags(png, info, *extras);
  // Decided from the header as stored, before png_set_expand turns palette transparency into an
  // alpha channel.
  const bool translucent = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                           png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);  // palette, low-depth grey and tRNS to 8-bit channels
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  if (translucent && extras && extras->wantAlpha)
    return DecodeWithAlpha(png, info, w, h, out, extras->alpha, why, rows, pixels);
  // When alpha is not wanted, both a real alpha channel and one expanded from tRNS are dropped,
  // leaving the stored colours.
  png_set_strip_alpha(png);
  png_read_update_info(png, info);
  // Rows point straight into bitmap scanlines, so any other row size would make libpng write
  // outside them.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 3) {
    why = "unexpected row layout after conversion";
    return false;
  }
  try {
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the picture";
    return false;
  }
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.ScanLine(static_cast<int32_t>(y));
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

bool LooksLikePng(const uint8_t* head, size_t n) { return n >= 8 && png_sig_cmp(head, 0, 8) == 0; }

FileResult ReadPng(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                   PictureExtras* extras) {
  // The same Input serves as libpng's I/O pointer and its error pointer.
  Input in{{data, size}, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, OnError, OnWarning);
  if (!png) return FileResult::Fail(FileErrorText("Read PNG", path, "out of memory"));
  png_infop info = png_create_info_struct(png);
  // Preset so that a failed info-struct allocation reports "out of memory".
  std::string why = "out of memory";
  std::vector<png_bytep> rows;
  std::vector<uint8_t> pixels;
  const bool ok = info && Decode(png, info, in, out, why, rows, pixels, extras);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (ok) return {};
  // On failure the bitmap and the alpha are released, so the caller never receives part of a
  // picture.
  out.Release();
  if (extras) extras->alpha.Release();
  return FileResult::Fail(FileErrorText("Read PNG", path, why));
}

}  // namespace tv
